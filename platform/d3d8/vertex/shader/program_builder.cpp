// CreateProgram: checks a function and turns its instructions into the interpreter's operations,
// resolving every register, swizzle and negation to register-file offsets once.
#include <map>
#include <new>
#include <utility>

#include "platform/d3d8/vertex/shader/function_checker.h"
#include "platform/d3d8/vertex/shader/program.h"

namespace d3d8::shader {

namespace {

// The function's length is not passed in; the checker stops at the end token well before this.
constexpr size_t kMaxFunctionTokens = size_t{1} << 20;

// Registers get a slot the first time an instruction names them, and the written components of
// each temporary are tracked to find reads that come before a write. Add must therefore see the
// instructions in program order, and Finish runs once after the last one, when the output masks
// are complete.
class Builder {
 public:
  explicit Builder(Program& program) : program_(program) {}

  void Add(const DecodedInstruction& instruction) {
    const OpcodeInfo& info = *instruction.info;
    if (info.opcode == kOpNop) return;
    if (info.matrixRows != 0) {
      AddMatrix(instruction);
      return;
    }
    Op op;
    op.kind = KindOf(info.opcode);
    for (int s = 0; s < info.sources; ++s) op.src[s] = Source(instruction.sources[s]);
    const DestinationOperand& d = instruction.destination;
    if (d.type == kRegAddr) {
      op.kind = OpKind::kLoadAddress;
      program_.usesAddress = true;
      program_.ops.push_back(op);
      return;
    }
    const uint32_t slot = Destination(d);
    op.mask = static_cast<uint8_t>(d.mask);
    // With mask 0b0101 and slot 3, x and z go to offsets 768 and 896, while y and w go to 64 and
    // 192 in the junk slot.
    for (int c = 0; c < 4; ++c) op.dst[c] = RowOffset((d.mask >> c) & 1 ? slot : kJunkSlot, c);
    if (IsPerComponent(op.kind) && OverwritesPendingRead(op, slot, info.sources)) {
      // A later component would read a row this op has already written: compute into the
      // result slot, then copy.
      for (int c = 0; c < 4; ++c) op.dst[c] = RowOffset((d.mask >> c) & 1 ? kResultSlot : kJunkSlot, c);
      program_.ops.push_back(op);
      Op copy;
      copy.kind = OpKind::kCopy;
      // The copy's dst names the real slot for all four components, so the mask is what keeps the
      // disabled ones unchanged.
      copy.mask = op.mask;
      for (int c = 0; c < 4; ++c) {
        copy.src[0].offset[c] = RowOffset(kResultSlot, c);
        copy.dst[c] = RowOffset(slot, c);
      }
      program_.ops.push_back(copy);
    } else {
      program_.ops.push_back(op);
    }
    // Comes after the sources are resolved: in add r0, r0, c0 the read of r0 must be judged by
    // what earlier instructions wrote.
    MarkWritten(d);
  }

  void Finish() {
    for (const auto& [key, slot] : slots_) {
      // The type test comes first because readBeforeWritten_ has just kTempRegisters entries, and
      // constant numbers can go beyond that.
      if (key.first == kRegTemp && readBeforeWritten_[key.second]) program_.clearedSlots.push_back(slot);
    }
    raster::ShadedVertex& defaults = program_.defaults;
    for (int c = 0; c < 4; ++c) {
      const float value = c == 3 ? 1.0f : 0.0f;
      defaults.position[c] = defaults.specular[c] = value;
      for (float(&set)[4] : defaults.texcoord) set[c] = value;
      defaults.diffuse[c] = 1.0f;  // an oD0 the shader leaves alone is white
    }
    defaults.fog = 1.0f;
    defaults.pointSize = 1.0f;
    AddCopies(program_.position, OutputCopy::kPosition, 0, 0xF);
    AddCopies(program_.colour[0], OutputCopy::kDiffuse, 0, 0xF);
    AddCopies(program_.colour[1], OutputCopy::kSpecular, 0, 0xF);
    for (int t = 0; t < raster::kMaxTexCoordSets; ++t) {
      AddCopies(program_.texcoord[t], OutputCopy::kTexCoord, static_cast<uint8_t>(t), 0xF);
    }
    AddCopies(program_.fog, OutputCopy::kFog, 0, 0x1);  // only x of oFog and oPts counts
    AddCopies(program_.pointSize, OutputCopy::kPointSize, 0, 0x1);
  }

 private:
  // Add handles nop and the matrix macros before calling this, which leaves logp as the one table
  // opcode for the default; a new opcode without a case would become kLogp too.
  static OpKind KindOf(uint32_t opcode) {
    switch (opcode) {
      case kOpMov: return OpKind::kMov;
      case kOpAdd: return OpKind::kAdd;
      case kOpSub: return OpKind::kSub;
      case kOpMad: return OpKind::kMad;
      case kOpMul: return OpKind::kMul;
      case kOpMin: return OpKind::kMin;
      case kOpMax: return OpKind::kMax;
      case kOpSlt: return OpKind::kSlt;
      case kOpSge: return OpKind::kSge;
      case kOpFrc: return OpKind::kFrc;
      case kOpRcp: return OpKind::kRcp;
      case kOpRsq: return OpKind::kRsq;
      case kOpExp: return OpKind::kExp;
      case kOpLog: return OpKind::kLog;
      case kOpDp3: return OpKind::kDp3;
      case kOpDp4: return OpKind::kDp4;
      case kOpLit: return OpKind::kLit;
      case kOpDst: return OpKind::kDst;
      case kOpExpp: return OpKind::kExpp;
      default: return OpKind::kLogp;
    }
  }

  // The binding's mask is the union of the writes, so a component written several times is still
  // copied once. Mask 0x7 in slot 5 gives rows 1280, 1344 and 1408.
  void AddCopies(const OutputBinding& binding, OutputCopy::Target target, uint8_t set, uint8_t components) {
    if (binding.slot < 0) return;
    for (uint8_t c = 0; c < 4; ++c) {
      if (((binding.mask & components) >> c) & 1) {
        program_.outputCopies.push_back({target, set, c, RowOffset(static_cast<uint32_t>(binding.slot), c)});
      }
    }
  }

  // Relies on OpKind listing the per-component kinds first, with kFrc the last of them.
  static bool IsPerComponent(OpKind kind) { return kind <= OpKind::kFrc; }

  // Per-component ops write component rows in order x, y, z, w; a source row equal to a row
  // already written for an earlier component would read the new value.
  static bool OverwritesPendingRead(const Op& op, uint32_t slot, int sources) {
    // In mov r0, r0.yxzw the y component reads the row of r0.x, which x has just overwritten, so
    // this returns true; mov r0.y, r0.x returns false because x is not in the mask.
    for (int c = 1; c < 4; ++c) {
      if (((op.mask >> c) & 1) == 0) continue;
      for (int s = 0; s < sources; ++s) {
        for (int earlier = 0; earlier < c; ++earlier) {
          if (((op.mask >> earlier) & 1) && op.src[s].offset[c] == RowOffset(slot, earlier)) return true;
        }
      }
    }
    return false;
  }

  uint32_t SlotFor(uint32_t type, uint32_t number) {
    // slotCount is the next free slot and moves on only when the register is new, so the first
    // register gets slot 3, and inputs and constants list a register once however often it is
    // used.
    auto [it, inserted] = slots_.try_emplace({type, number}, program_.slotCount);
    if (!inserted) return it->second;
    const uint32_t slot = program_.slotCount++;
    if (type == kRegInput) program_.inputs.push_back({slot, number});
    if (type == kRegConst) program_.constants.push_back({slot, number});
    return slot;
  }

  Operand Source(const SourceOperand& s, uint32_t rowOffset = 0) {
    uint32_t slot;
    if (s.relative) {
      Op gather;
      gather.kind = OpKind::kGather;
      // The gather op must precede the op that reads its slot, so it is pushed here. A matrix row
      // is folded into the number: row 2 of c[a0.x + 4] gathers c[a0.x + 6].
      gather.number = s.number + rowOffset;
      program_.ops.push_back(gather);
      slot = kGatherSlot;
    } else {
      slot = SlotFor(s.type, s.number + rowOffset);
    }
    Operand operand;
    operand.sign = s.negate ? -1.0f : 1.0f;
    for (int c = 0; c < 4; ++c) {
      operand.offset[c] = RowOffset(slot, s.swizzle[c]);
      // The four swizzled components are tested whatever the destination mask, so a temporary may
      // be flagged for a component the op does not use; the cost is one extra cleared slot.
      if (s.type == kRegTemp && (written_[s.number + rowOffset] & (1u << s.swizzle[c])) == 0) {
        readBeforeWritten_[s.number + rowOffset] = true;
      }
    }
    return operand;
  }

  // Null for a temporary. The numbers index the arrays directly, so they must already have passed
  // the checker's range test.
  OutputBinding* OutputFor(const DestinationOperand& d) {
    switch (d.type) {
      case kRegRastOut:
        return d.number == 0 ? &program_.position : d.number == 1 ? &program_.fog : &program_.pointSize;
      case kRegAttrOut:
        return &program_.colour[d.number];
      case kRegTexCrdOut:
        return &program_.texcoord[d.number];
      default:
        return nullptr;
    }
  }

  uint32_t Destination(const DestinationOperand& d) {
    const uint32_t slot = SlotFor(d.type, d.number);
    if (OutputBinding* output = OutputFor(d)) {
      output->slot = static_cast<int>(slot);
      // Masks add up over instructions: oPos.xy followed by oPos.zw ends as 0xF.
      output->mask = static_cast<uint8_t>(output->mask | d.mask);
    }
    return slot;
  }

  void MarkWritten(const DestinationOperand& d) {
    if (d.type == kRegTemp) written_[d.number] |= d.mask;
  }

  // m4x4 and friends: one dot product per row, each writing one component. The checker has
  // made sure the destination is neither the vector nor a matrix row.
  void AddMatrix(const DecodedInstruction& instruction) {
    const OpcodeInfo& info = *instruction.info;
    const uint32_t slot = Destination(instruction.destination);
    // m4x4 oPos, v0, c0 becomes four kDp4 ops: v0 with c0 into x, with c1 into y, with c2 into z
    // and with c3 into w.
    for (uint32_t row = 0; row < info.matrixRows; ++row) {
      Op op;
      op.kind = info.matrixDot == 4 ? OpKind::kDp4 : OpKind::kDp3;
      op.src[0] = Source(instruction.sources[0]);
      op.src[1] = Source(instruction.sources[1], row);
      op.mask = static_cast<uint8_t>(1u << row);
      for (int c = 0; c < 4; ++c) op.dst[c] = RowOffset(c == static_cast<int>(row) ? slot : kJunkSlot, c);
      program_.ops.push_back(op);
    }
    MarkWritten(instruction.destination);
  }

  Program& program_;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> slots_;
  // Bit c is set once component c of the temporary has been written by an instruction already
  // added.
  uint32_t written_[kTempRegisters] = {};
  bool readBeforeWritten_[kTempRegisters] = {};
};

}  // namespace

void ProgramDeleter::operator()(Program* program) const { delete program; }

size_t FunctionTokenCount(const Program& program) { return program.tokenCount; }

HRESULT ValidateFunction(const DWORD* function, size_t maxTokens, int* instruction, const char** message) {
  DecodedFunction decoded;
  CheckFailure failure;
  // The null declared mask lifts the check on input registers. Both out values are stored on
  // success as well, straight from failure.
  const HRESULT hr = CheckFunction(function, maxTokens, nullptr, &decoded, &failure);
  if (instruction != nullptr) *instruction = failure.instruction;
  if (message != nullptr) *message = failure.message;
  return hr;
}

HRESULT CreateProgram(const DWORD* function, const Declaration& declaration, ProgramPtr* program) {
  if (program == nullptr) return D3DERR_INVALIDCALL;
  // A failure below leaves the caller with an empty pointer, since the result is moved in only at
  // the end.
  program->reset();
  uint32_t declared = 0;
  for (const StreamElement& element : declaration.elements) {
    // Elements for v0 and v3 give 0x9. The bound also keeps the shift within the 32-bit mask.
    if (element.reg < static_cast<UINT>(kInputRegisters)) declared |= 1u << element.reg;
  }
  DecodedFunction decoded;
  CheckFailure failure;
  HRESULT hr = CheckFunction(function, kMaxFunctionTokens, &declared, &decoded, &failure);
  if (FAILED(hr)) return hr;
  ProgramPtr result(new (std::nothrow) Program);
  if (!result) return E_OUTOFMEMORY;
  Builder builder(*result);
  for (const DecodedInstruction& instruction : decoded.instructions) builder.Add(instruction);
  builder.Finish();
  result->tokenCount = decoded.tokenCount;
  *program = std::move(result);
  return D3D_OK;
}

}  // namespace d3d8::shader
