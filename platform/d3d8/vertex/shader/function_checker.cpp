/*
 * Checks a shader function in two passes. Decode turns tokens into instructions, testing token
 * bits, stream bounds and the slot total; Rules then walks those instructions in program order,
 * testing registers, read ports and matrix operands. Both passes share a Reader, whose Fail blames
 * the newest instruction in the decoded list, so each pass appends an instruction before testing
 * it. After a failure the list therefore ends at the instruction being tested.
 */
#include "platform/d3d8/vertex/shader/function_checker.h"

namespace d3d8::shader {

namespace {

struct Reader {
  const DWORD* tokens;
  size_t maxTokens;
  DecodedFunction* decoded;
  CheckFailure* failure;

  HRESULT Fail(const char* message) const {
    // An empty list gives -1, the value that stands for the stream as a whole.
    failure->instruction = static_cast<int>(decoded->instructions.size()) - 1;
    failure->message = message;
    return D3DERR_INVALIDCALL;
  }
};

// Splits the token into fields and refuses bits that vertex shaders do not use. Whether the
// register type and number are valid is left to CheckDestination, which also knows the version and
// the opcode.
HRESULT ReadDestination(const Reader& reader, DWORD token, DestinationOperand* operand) {
  if ((token & kParamBit) == 0) return reader.Fail("missing destination parameter");
  if ((token & 0x0000E000u) != 0) return reader.Fail("relative addressing of a destination is not allowed");
  if ((token & 0x0FF00000u) != 0) return reader.Fail("result modifiers are not allowed in vertex shaders");
  operand->type = (token & kRegTypeMask) >> kRegTypeShift;
  operand->number = token & kRegNumberMask;
  operand->mask = (token & kWriteMaskBits) >> kWriteMaskShift;
  if (operand->mask == 0) return reader.Fail("empty write mask");
  return D3D_OK;
}

// Only the token's form is tested here; CheckSource later judges the register, since its range
// depends on how many rows the instruction reads.
HRESULT ReadSource(const Reader& reader, DWORD token, SourceOperand* operand) {
  if ((token & kParamBit) == 0) return reader.Fail("missing source parameter");
  if ((token & 0x0000C000u) != 0) return reader.Fail("reserved source parameter bits set");
  const uint32_t modifier = (token & kSourceModBits) >> kSourceModShift;
  if (modifier > kSourceModNegate) return reader.Fail("only negation may modify a vertex shader source");
  operand->type = (token & kRegTypeMask) >> kRegTypeShift;
  operand->number = token & kRegNumberMask;
  operand->relative = (token & kRelativeBit) != 0;
  operand->negate = modifier == kSourceModNegate;
  const uint32_t swizzle = (token & kSwizzleBits) >> kSwizzleShift;
  // Each component takes two bits, lowest first. The value 0xE4 unpacks to 0, 1, 2, 3, which is
  // the identity, and 0 selects x four times.
  for (int c = 0; c < 4; ++c) operand->swizzle[c] = (swizzle >> (2 * c)) & 3;
  return D3D_OK;
}

HRESULT Decode(Reader& reader) {
  DecodedFunction& decoded = *reader.decoded;
  // The shortest stream is a version token and an end token.
  if (reader.maxTokens < 2) return reader.Fail("function too short");
  decoded.version = reader.tokens[0];
  if (decoded.version != kVersion10 && decoded.version != kVersion11) {
    return reader.Fail("unsupported shader version (vs.1.0 and vs.1.1 only)");
  }
  int slots = 0;
  size_t index = 1;
  while (index < reader.maxTokens) {
    const DWORD token = reader.tokens[index];
    if (token == kEndToken) {
      decoded.tokenCount = index + 1;
      return D3D_OK;
    }
    if ((token & 0xFFFFu) == kOpComment && (token & kParamBit) == 0) {
      // A comment of size 3 advances the index by 4. It adds no instruction and no slot. A size
      // that runs past the limit ends the loop, and the missing end token is then reported.
      const size_t size = (token >> 16) & 0x7FFFu;
      index += 1 + size;
      continue;
    }
    DecodedInstruction instruction;
    instruction.tokenIndex = index;
    decoded.instructions.push_back(instruction);
    // The reference stays valid only until the next push_back, so it must not be kept across
    // rounds.
    DecodedInstruction& current = decoded.instructions.back();
    if (token & kParamBit) return reader.Fail("parameter token where an instruction was expected");
    if (token & kCoissueBit) return reader.Fail("co-issue is not allowed in vertex shaders");
    current.info = FindOpcode(token & 0xFFFFu);
    if ((token & 0x3FFF0000u) != 0 || current.info == nullptr) {
      return reader.Fail("unknown or unsupported instruction");
    }
    // The limit applies to the table's slot costs and not to the number of instructions.
    slots += current.info->slots;
    if (slots > kMaxInstructionSlots) return reader.Fail("too many instruction slots (128 at most)");
    // A nop has no parameters; anything else has one destination and its sources. With two sources
    // at index 10, the parameters occupy 11 to 13, so maxTokens must be at least 14, and the next
    // instruction starts at 14.
    const size_t params = current.info->opcode == kOpNop ? 0 : 1 + current.info->sources;
    // The parameters must lie inside the stream (the end token after them is checked next round).
    if (index + params >= reader.maxTokens) {
      return reader.Fail("function ends inside an instruction");
    }
    if (params > 0) {
      HRESULT hr = ReadDestination(reader, reader.tokens[index + 1], &current.destination);
      if (FAILED(hr)) return hr;
      for (int s = 0; s < current.info->sources; ++s) {
        hr = ReadSource(reader, reader.tokens[index + 2 + s], &current.sources[s]);
        if (FAILED(hr)) return hr;
      }
    }
    index += 1 + params;
  }
  return reader.Fail("no end token");
}

// addressWritten and positionMask build up over successive calls to Check, so one Rules object
// must see the instructions in program order.
struct Rules {
  const Reader& reader;
  const uint32_t* declaredInputs;
  bool version11;
  bool addressWritten = false;
  uint32_t positionMask = 0;

  HRESULT CheckDestination(const DecodedInstruction& instruction) {
    const DestinationOperand& d = instruction.destination;
    switch (d.type) {
      case kRegTemp:
        if (d.number >= kTempRegisters) return reader.Fail("temporary register out of range (r0-r11)");
        break;
      case kRegAddr:
        if (!version11) return reader.Fail("a0 requires vs.1.1");
        if (d.number != 0) return reader.Fail("address register out of range (a0 only)");
        if (instruction.info->opcode != kOpMov) return reader.Fail("a0 can only be loaded by mov");
        if (d.mask != 0x1) return reader.Fail("a0 must be written as a0.x");
        // Set only after the tests on a0 have passed, and after this instruction's sources were
        // checked, so a mov cannot make its own relative read legal.
        addressWritten = true;
        break;
      case kRegRastOut:
        if (d.number > 2) return reader.Fail("rasteriser output out of range (oPos, oFog, oPts)");
        // The position may be written in pieces: .xy gives 0x3 and .zw gives 0xC, which together
        // make the 0xF required at the end.
        if (d.number == 0) positionMask |= d.mask;
        break;
      case kRegAttrOut:
        if (d.number > 1) return reader.Fail("colour output out of range (oD0-oD1)");
        break;
      case kRegTexCrdOut:
        if (d.number >= kTexCoordOutputs) return reader.Fail("texture coordinate output out of range (oT0-oT7)");
        break;
      case kRegInput:
      case kRegConst:
        return reader.Fail("input and constant registers are read-only");
      default:
        return reader.Fail("invalid destination register type");
    }
    const uint8_t required = instruction.info->requiredMask;
    // A requiredMask of 0 means the opcode leaves the mask free. The frc rule is separate because
    // it allows two masks.
    if (required != 0 && d.mask != required) return reader.Fail("write mask not allowed for this matrix instruction");
    if (instruction.info->opcode == kOpFrc && d.mask != 0x2 && d.mask != 0x3) {
      return reader.Fail("frc may only write .y or .xy");
    }
    return D3D_OK;
  }

  // rows > 1 for the matrix operand of a macro: registers number .. number + rows - 1 are read.
  HRESULT CheckSource(const SourceOperand& s, uint32_t rows) {
    if (s.relative && s.type != kRegConst) return reader.Fail("only constant registers can be addressed relatively");
    // The last row must be in range as well. Four rows from c92 end at c95 and pass; from c93 they
    // end at c96 and fail.
    const uint32_t last = s.number + rows - 1;
    switch (s.type) {
      case kRegTemp:
        if (last >= kTempRegisters) return reader.Fail("temporary register out of range (r0-r11)");
        return D3D_OK;
      case kRegInput:
        if (last >= kInputRegisters) return reader.Fail("input register out of range (v0-v15)");
        if (declaredInputs != nullptr) {
          for (uint32_t r = s.number; r <= last; ++r) {
            // The range test above keeps r below 16, so the shift is valid.
            if ((*declaredInputs & (1u << r)) == 0) return reader.Fail("input register not provided by the declaration");
          }
        }
        return D3D_OK;
      case kRegConst:
        if (last >= static_cast<uint32_t>(kConstantRegisters)) return reader.Fail("constant register out of range (c0-c95)");
        // Only the fixed offset of a relative read can be range-checked here. The final index
        // depends on a0 and is tested for each vertex when the program runs.
        if (s.relative) {
          if (!version11) return reader.Fail("relative addressing requires vs.1.1");
          if (!addressWritten) return reader.Fail("a0 read before it is written");
        }
        return D3D_OK;
      case kRegAddr:
        return reader.Fail("a0 can only be used for relative addressing");
      case kRegRastOut:
      case kRegAttrOut:
      case kRegTexCrdOut:
        return reader.Fail("output registers are write-only");
      default:
        return reader.Fail("invalid source register type");
    }
  }

  HRESULT Check(const DecodedInstruction& instruction) {
    const OpcodeInfo& info = *instruction.info;
    if (info.opcode == kOpNop) return D3D_OK;
    // Sources first: a relative read in the instruction that loads a0 sees the old a0.
    const bool matrix = info.matrixRows != 0;
    for (int s = 0; s < info.sources; ++s) {
      // Only the second source of a matrix instruction spans several registers.
      const uint32_t rows = matrix && s == 1 ? info.matrixRows : 1;
      HRESULT hr = CheckSource(instruction.sources[s], rows);
      if (FAILED(hr)) return hr;
    }
    // Read ports: one distinct constant and one distinct input register per instruction.
    for (int a = 0; a < info.sources; ++a) {
      for (int b = a + 1; b < info.sources; ++b) {
        const SourceOperand& x = instruction.sources[a];
        const SourceOperand& y = instruction.sources[b];
        if (x.type != y.type) continue;
        // Reading one register twice with different swizzles or signs uses a single port. c5 and
        // c[a0.x + 5] count as two, and so does a matrix operand paired with the first source,
        // because it covers several rows. Temporaries pass both tests below and have no such
        // limit.
        const bool same = x.number == y.number && x.relative == y.relative && !(matrix && b == 1);
        if (same) continue;
        if (x.type == kRegConst) return reader.Fail("more than one constant register read by one instruction");
        if (x.type == kRegInput) return reader.Fail("more than one input register read by one instruction");
      }
    }
    if (matrix) {
      const SourceOperand& m = instruction.sources[1];
      if (m.negate) return reader.Fail("the matrix operand cannot be negated");
      for (int c = 0; c < 4; ++c) {
        if (m.swizzle[c] != c) return reader.Fail("the matrix operand cannot be swizzled");
      }
    }
    HRESULT hr = CheckDestination(instruction);
    if (FAILED(hr)) return hr;
    if (matrix) {
      const DestinationOperand& d = instruction.destination;
      const SourceOperand& v = instruction.sources[0];
      const SourceOperand& m = instruction.sources[1];
      if (d.type == v.type && d.number == v.number) return reader.Fail("matrix destination must differ from its source");
      // The range is half open: a four-row matrix in r4 to r7 rules out those four destinations
      // but allows r8.
      if (d.type == m.type && d.number >= m.number && d.number < m.number + info.matrixRows) {
        return reader.Fail("matrix destination must differ from the matrix rows");
      }
    }
    return D3D_OK;
  }
};

}  // namespace

HRESULT CheckFunction(const DWORD* function, size_t maxTokens, const uint32_t* declaredInputs,
                      DecodedFunction* decoded, CheckFailure* failure) {
  *decoded = DecodedFunction{};
  *failure = CheckFailure{};
  // Tested before any Reader exists, as Decode would dereference the pointer.
  if (function == nullptr) {
    failure->message = "no function";
    return D3DERR_INVALIDCALL;
  }
  Reader reader{function, maxTokens, decoded, failure};
  HRESULT hr = Decode(reader);
  if (FAILED(hr)) return hr;
  // Built after Decode because the version comes from the first token. It keeps a reference to
  // reader, which must outlive it.
  Rules rules{reader, declaredInputs, decoded->version == kVersion11};
  // Fail() names the last instruction read; trim the list while checking so that it names the
  // one at fault.
  std::vector<DecodedInstruction> all = std::move(decoded->instructions);
  // A moved-from vector has unspecified contents, so it is emptied explicitly before being
  // refilled.
  decoded->instructions.clear();
  for (DecodedInstruction& instruction : all) {
    decoded->instructions.push_back(instruction);
    hr = rules.Check(instruction);
    if (FAILED(hr)) return hr;
  }
  // This can only be judged after the last instruction. No single instruction is to blame, so the
  // failure index stays at -1.
  if (rules.positionMask != 0xF) {
    failure->message = "oPos must be written in all four components";
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

}  // namespace d3d8::shader
