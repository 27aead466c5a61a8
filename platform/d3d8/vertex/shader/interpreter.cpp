// RunProgram: runs the decoded operations over batches of kBatch vertices. Inputs are transposed
// into the structure-of-arrays register file, every operation loops over the batch, and the
// output registers are gathered back into shaded vertices.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/d3d8/vertex/shader/program.h"

namespace d3d8::shader {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The low 8 mantissa bits cleared: the reduced precision of expp and logp.
float Reduced(float value) { return std::bit_cast<float>(std::bit_cast<uint32_t>(value) & 0xFFFFFF00u); }

// NaN fails the first comparison and becomes 0.
float Clamp01(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }

// a0.x = floor(value), kept far from integer overflow; NaN lands out of range (reads give 0).
int32_t AddressOf(float value) {
  constexpr float kLimit = 1 << 20;
  // Flooring differs from a cast for negative values: -0.5 gives -1, where truncation would give
  // 0.
  const float f = std::floor(value);
  if (f >= -kLimit && f <= kLimit) return static_cast<int32_t>(f);
  return f < 0.0f ? -(1 << 20) : (1 << 20);
}

// The state an operation works on: the register file, one address per vertex of the batch, and the
// original constant array, which relative reads must index at run time.
struct Context {
  float* r;
  int32_t* address;
  const float (*constants)[4];
};

// Kernels compute into a local row, which no register-file pointer can alias, so that the loops
// vectorise; the row is then stored into each enabled destination component.
using Row = float[kBatch];

void Store(const Op& op, float* r, int c, const Row& value) {
  // dst[c] counts floats from the start of the register file and marks a row of kBatch values, one
  // per vertex.
  std::memcpy(r + op.dst[c], value, sizeof(Row));
}

// Broadcasts a single result row to the components in the mask.
void StoreEnabled(const Op& op, float* r, const Row& value) {
  for (int c = 0; c < 4; ++c) {
    if ((op.mask >> c) & 1) Store(op, r, c, value);
  }
}

// Each component is stored before the next is read, so a source row must not be a destination row
// written earlier in the same operation. Swapping x and y of one register in place would leave the
// old y in both.
template <typename F>
void PerComponent(const Op& op, float* r, F f) {
  for (int c = 0; c < 4; ++c) {
    if (((op.mask >> c) & 1) == 0) continue;
    // Three sources are read whatever f uses, so unused operands also need offsets inside the
    // register file.
    const float* a = r + op.src[0].offset[c];
    const float* b = r + op.src[1].offset[c];
    const float* e = r + op.src[2].offset[c];
    const float sa = op.src[0].sign, sb = op.src[1].sign, se = op.src[2].sign;
    alignas(32) Row t;
    for (int i = 0; i < kBatch; ++i) t[i] = f(a[i] * sa, b[i] * sb, e[i] * se);
    Store(op, r, c, t);
  }
}

template <typename F>
void Scalar(const Op& op, float* r, F f) {
  // A scalar operation takes its input from the fourth swizzle entry.
  const float* a = r + op.src[0].offset[3];
  const float sa = op.src[0].sign;
  alignas(32) Row t;
  for (int i = 0; i < kBatch; ++i) t[i] = f(a[i] * sa);
  StoreEnabled(op, r, t);
}

// The row is finished before anything is stored, so the destination may also be a source.
void Dot(const Op& op, float* r, int length) {
  const Operand& x = op.src[0];
  const Operand& y = op.src[1];
  const float s = x.sign * y.sign;  // (-a)·b = -(a·b) exactly, so the signs factor out
  const float *a0 = r + x.offset[0], *a1 = r + x.offset[1], *a2 = r + x.offset[2], *a3 = r + x.offset[3];
  const float *b0 = r + y.offset[0], *b1 = r + y.offset[1], *b2 = r + y.offset[2], *b3 = r + y.offset[3];
  alignas(32) Row t;
  if (length == 4) {
    for (int i = 0; i < kBatch; ++i) t[i] = s * (a0[i] * b0[i] + a1[i] * b1[i] + a2[i] * b2[i] + a3[i] * b3[i]);
  } else {
    for (int i = 0; i < kBatch; ++i) t[i] = s * (a0[i] * b0[i] + a1[i] * b1[i] + a2[i] * b2[i]);
  }
  StoreEnabled(op, r, t);
}

// Four results per vertex from all sources; rows are stored only after every vertex is done.
template <typename F>
void Quad(const Op& op, float* r, F f) {
  alignas(32) Row t[4];
  for (int i = 0; i < kBatch; ++i) {
    float out[4];
    f(i, out);
    t[0][i] = out[0];
    t[1][i] = out[1];
    t[2][i] = out[2];
    t[3][i] = out[3];
  }
  for (int c = 0; c < 4; ++c) {
    if ((op.mask >> c) & 1) Store(op, r, c, t[c]);
  }
}

void Execute(const Op& op, const Context& context) {
  float* r = context.r;
  // Reads component c of source s for vertex i, with swizzle and sign applied.
  auto at = [&](int s, int c, int i) { return r[op.src[s].offset[c] + i] * op.src[s].sign; };
  switch (op.kind) {
    case OpKind::kMov: PerComponent(op, r, [](float a, float, float) { return a; }); break;
    case OpKind::kAdd: PerComponent(op, r, [](float a, float b, float) { return a + b; }); break;
    case OpKind::kSub: PerComponent(op, r, [](float a, float b, float) { return a - b; }); break;
    case OpKind::kMad: PerComponent(op, r, [](float a, float b, float c) { return a * b + c; }); break;
    case OpKind::kMul: PerComponent(op, r, [](float a, float b, float) { return a * b; }); break;
    // A failed comparison picks b in both min and max, so a NaN in either operand yields the
    // second one.
    case OpKind::kMin: PerComponent(op, r, [](float a, float b, float) { return a < b ? a : b; }); break;
    case OpKind::kMax: PerComponent(op, r, [](float a, float b, float) { return a >= b ? a : b; }); break;
    case OpKind::kSlt: PerComponent(op, r, [](float a, float b, float) { return a < b ? 1.0f : 0.0f; }); break;
    case OpKind::kSge: PerComponent(op, r, [](float a, float b, float) { return a >= b ? 1.0f : 0.0f; }); break;
    // Flooring keeps the fraction positive for negative input: -0.25 gives 0.75.
    case OpKind::kFrc: PerComponent(op, r, [](float a, float, float) { return a - std::floor(a); }); break;
    case OpKind::kRcp:
      // The test also catches negative zero, which plain division would turn into negative
      // infinity.
      Scalar(op, r, [](float s) { return s == 0.0f ? kInfinity : 1.0f / s; });
      break;
    case OpKind::kRsq:
      // IEEE already gives exactly 1 for 1 and +infinity for 0.
      Scalar(op, r, [](float s) { return 1.0f / std::sqrt(std::fabs(s)); });
      break;
    case OpKind::kExp: Scalar(op, r, [](float s) { return std::exp2(s); }); break;
    case OpKind::kLog:
      // The sign of the input is dropped, so -8 gives 3.
      Scalar(op, r, [](float s) { return s == 0.0f ? -kInfinity : std::log2(std::fabs(s)); });
      break;
    case OpKind::kDp3: Dot(op, r, 3); break;
    case OpKind::kDp4: Dot(op, r, 4); break;
    case OpKind::kLit:
      Quad(op, r, [&](int i, float out[4]) {
        const float x = at(0, 0, i), y = at(0, 1, i);
        const float power = std::clamp(at(0, 3, i), -127.9961f, 127.9961f);
        out[0] = 1.0f;
        out[1] = 0.0f;
        out[2] = 0.0f;
        out[3] = 1.0f;
        // The third component stays 0 unless both x and y are positive. For x = 0.5, y = 0.5 and w
        // = 2 the result is (1, 0.5, 0.25, 1).
        if (x > 0.0f) {
          out[1] = x;
          if (y > 0.0f) out[2] = std::pow(y, power);
        }
      });
      break;
    case OpKind::kDst:
      Quad(op, r, [&](int i, float out[4]) {
        // With d squared in y and z of the first source and 1/d in y and w of the second, the
        // result is (1, d, d squared, 1/d).
        out[0] = 1.0f;
        out[1] = at(0, 1, i) * at(1, 1, i);
        out[2] = at(0, 2, i);
        out[3] = at(1, 3, i);
      });
      break;
    case OpKind::kExpp:
      Quad(op, r, [&](int i, float out[4]) {
        const float s = at(0, 3, i);
        // For s = 2.5 the whole part is 2, so x is 4, y is 0.5 and z approximates 5.657. For s =
        // -1.25 it is -2 and y is 0.75.
        const float whole = std::floor(s);
        out[0] = std::exp2(whole);
        out[1] = s - whole;
        out[2] = Reduced(std::exp2(s));
        out[3] = 1.0f;
      });
      break;
    case OpKind::kLogp:
      Quad(op, r, [&](int i, float out[4]) {
        const float v = std::fabs(at(0, 3, i));
        out[3] = 1.0f;
        // Zero needs its own case, since its bit pattern would give an exponent of -127 below. The
        // results are finite here, unlike those of kLog.
        if (v == 0.0f) {
          out[0] = -FLT_MAX;
          out[1] = 1.0f;
          out[2] = -FLT_MAX;
          return;
        }
        const uint32_t bits = std::bit_cast<uint32_t>(v);
        // The sign bit is already clear, so the shift leaves just the exponent. For v = 10, which
        // is 1.25 times 8, x is 3 and y is 1.25.
        out[0] = static_cast<float>(static_cast<int>(bits >> 23) - 127);
        out[1] = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
        out[2] = Reduced(std::log2(v));
      });
      break;
    case OpKind::kLoadAddress: {
      const float* a = r + op.src[0].offset[0];
      const float sign = op.src[0].sign;
      for (int i = 0; i < kBatch; ++i) context.address[i] = AddressOf(a[i] * sign);
      break;
    }
    case OpKind::kGather:
      for (int c = 0; c < 4; ++c) {
        // Vertices may hold different addresses, so the constant is fetched for each one into the
        // shared gather slot. The next gather overwrites it, so its reader must run before then.
        float* d = r + RowOffset(kGatherSlot, c);
        for (int i = 0; i < kBatch; ++i) {
          // Signed arithmetic lets a negative address cancel against the offset. Address 3 with
          // offset 93 gives 96, which is past c95 and reads 0.
          const int32_t index = context.address[i] + static_cast<int32_t>(op.number);
          d[i] = index >= 0 && index < kConstantRegisters ? context.constants[index][c] : 0.0f;
        }
      }
      break;
    case OpKind::kCopy:
      for (int c = 0; c < 4; ++c) {
        // The rows are copied as they are, without applying the operand's sign. memcpy also
        // requires that source and destination rows do not overlap.
        if ((op.mask >> c) & 1) std::memcpy(r + op.dst[c], r + op.src[0].offset[c], sizeof(float) * kBatch);
      }
      break;
  }
}

// Copies the written output rows into the batch's vertices, which start as the defaults.
void WriteOutputs(const Program& program, const float* r, raster::ShadedVertex* out, int n) {
  // Outputs the program never writes keep these defaults. Only n vertices are touched, since the
  // last batch may be short.
  for (int i = 0; i < n; ++i) out[i] = program.defaults;
  for (const OutputCopy& copy : program.outputCopies) {
    const float* row = r + copy.row;
    const int c = copy.component;
    switch (copy.target) {
      case OutputCopy::kPosition:
        for (int i = 0; i < n; ++i) out[i].position[c] = row[i];
        break;
      case OutputCopy::kDiffuse:
        // Colours are clamped to 0..1 here, while position, texture coordinates, fog and point
        // size pass through unchanged.
        for (int i = 0; i < n; ++i) out[i].diffuse[c] = Clamp01(row[i]);
        break;
      case OutputCopy::kSpecular:
        for (int i = 0; i < n; ++i) out[i].specular[c] = Clamp01(row[i]);
        break;
      case OutputCopy::kTexCoord:
        for (int i = 0; i < n; ++i) out[i].texcoord[copy.set][c] = row[i];
        break;
      case OutputCopy::kFog:
        for (int i = 0; i < n; ++i) out[i].fog = row[i];
        break;
      case OutputCopy::kPointSize:
        for (int i = 0; i < n; ++i) out[i].pointSize = row[i];
        break;
    }
  }
}

}  // namespace

size_t RegisterFileFloats(const Program& program) { return static_cast<size_t>(program.slotCount) * 4 * kBatch; }

void RunProgram(const Program& program, const float (*constants)[4], const float (*inputs)[kInputRegisters][4],
                raster::ShadedVertex* outputs, size_t count) {
  if (count == 0) return;
  // Grown to the largest program this thread ran: no allocation per call after that.
  thread_local std::vector<float> registers;
  // Growing zeroes only the new floats. Older ones keep values from earlier programs, so a run
  // relies on its own constant, clear and input steps.
  if (registers.size() < RegisterFileFloats(program)) registers.resize(RegisterFileFloats(program), 0.0f);
  RunProgram(program, constants, inputs, outputs, count, registers.data());
}

// The caller's buffer must hold at least RegisterFileFloats(program) floats; its size is not
// checked here.
void RunProgram(const Program& program, const float (*constants)[4], const float (*inputs)[kInputRegisters][4],
                raster::ShadedVertex* outputs, size_t count, float* registers) {
  float* r = registers;
  int32_t address[kBatch] = {};
  const Context context{r, address, constants};
  for (const RegisterBinding& binding : program.constants) {
    // Constants are spread over the batch once per call, outside the loop, so operations must
    // leave these slots unchanged.
    for (uint32_t c = 0; c < 4; ++c) std::fill_n(r + RowOffset(binding.slot, c), kBatch, constants[binding.reg][c]);
  }
  for (size_t base = 0; base < count; base += kBatch) {
    const int n = static_cast<int>(std::min<size_t>(kBatch, count - base));
    // Repeated for each batch, or a register would start with the previous batch's results. The
    // single fill relies on a slot's four rows being adjacent.
    for (uint32_t slot : program.clearedSlots) std::fill_n(r + RowOffset(slot, 0), 4 * kBatch, 0.0f);
    // Start loading the next batch's inputs while this one runs: over a long input array only a
    // few registers of each vertex are read, which the hardware prefetcher serves poorly.
    const size_t ahead = std::min<size_t>(kBatch, count - std::min(count, base + kBatch));
    // In the last batch ahead is 0, so nothing past the end of the inputs is prefetched.
    for (const RegisterBinding& binding : program.inputs) {
      for (size_t i = 0; i < ahead; ++i) __builtin_prefetch(inputs[base + kBatch + i][binding.reg]);
    }
    for (const RegisterBinding& binding : program.inputs) {
      float* rows = r + RowOffset(binding.slot, 0);
      // In a short batch the lanes from n upwards keep old values. Operations still compute them,
      // but WriteOutputs drops them.
      for (int i = 0; i < n; ++i) {
        const float* v = inputs[base + i][binding.reg];
        rows[i] = v[0];
        rows[kBatch + i] = v[1];
        rows[2 * kBatch + i] = v[2];
        rows[3 * kBatch + i] = v[3];
      }
    }
    // The operations run strictly in list order, since later ones read registers, addresses and
    // gathered constants left by earlier ones.
    for (const Op& op : program.ops) Execute(op, context);
    WriteOutputs(program, r, outputs + base, n);
  }
}

}  // namespace d3d8::shader
