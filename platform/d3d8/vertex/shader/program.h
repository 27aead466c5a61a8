// The decoded form of a checked vertex shader: a flat list of operations over a structure-of-
// arrays register file. Each register occupies one slot of four component rows of kBatch floats,
// so every operation runs over a whole batch of vertices in tight loops.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d8/vertex/shader/vertex_shader.h"

namespace d3d8::shader {

constexpr int kBatch = 64;

enum class OpKind : uint8_t {
  // Per component: dst.c = f(src0.c, src1.c, src2.c) for each enabled c.
  kMov, kAdd, kSub, kMad, kMul, kMin, kMax, kSlt, kSge, kFrc,
  // One value, replicated to each enabled component; scalar sources read the swizzled w.
  kRcp, kRsq, kExp, kLog, kDp3, kDp4,
  // Four results computed together per vertex; disabled components go to the junk slot.
  kLit, kDst, kExpp, kLogp,
  kLoadAddress,  // a0.x = floor(src0.x)
  kGather,       // gather slot = c[a0.x + number] for each vertex, (0,0,0,0) out of range
  kCopy,         // dst.c = src0.c for each enabled c (undoes a detour through the result slot)
};

// Register-file positions are float offsets: (slot * 4 + component) * kBatch.
struct Operand {
  uint32_t offset[4] = {};  // the row read for each destination component, swizzle applied
  float sign = 1.0f;        // -1 for a negated source
};

struct Op {
  OpKind kind = OpKind::kMov;
  uint8_t mask = 0;
  uint32_t number = 0;
  Operand src[3];
  uint32_t dst[4] = {};
};

struct OutputBinding {
  int slot = -1;     // -1 when the shader never writes the register
  uint8_t mask = 0;  // components the shader writes
};

struct RegisterBinding {
  uint32_t slot;
  uint32_t reg;
};

// One written output component, copied from its register-file row into each shaded vertex.
struct OutputCopy {
  enum Target : uint8_t { kPosition, kDiffuse, kSpecular, kTexCoord, kFog, kPointSize };
  Target target;
  uint8_t set;        // texture coordinate set
  uint8_t component;
  uint32_t row;       // register-file offset
};

constexpr uint32_t kJunkSlot = 0;
constexpr uint32_t kResultSlot = 1;
constexpr uint32_t kGatherSlot = 2;
constexpr uint32_t kFirstRegisterSlot = 3;

constexpr uint32_t RowOffset(uint32_t slot, uint32_t component) { return (slot * 4 + component) * kBatch; }

class Program {
 public:
  std::vector<Op> ops;
  uint32_t slotCount = kFirstRegisterSlot;
  std::vector<RegisterBinding> inputs;
  std::vector<RegisterBinding> constants;
  std::vector<uint32_t> clearedSlots;  // temporaries read before written: zero for each batch
  bool usesAddress = false;
  size_t tokenCount = 0;  // of the function it was created from
  OutputBinding position;
  OutputBinding fog;
  OutputBinding pointSize;
  OutputBinding colour[2];
  OutputBinding texcoord[raster::kMaxTexCoordSets];
  // Filled from the bindings once decoding is done: every vertex starts as `defaults`, then
  // the components the shader writes are copied in.
  raster::ShadedVertex defaults{};
  std::vector<OutputCopy> outputCopies;
};

}  // namespace d3d8::shader
