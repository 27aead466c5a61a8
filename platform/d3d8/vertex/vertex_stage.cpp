#include "platform/d3d8/vertex/vertex_stage.h"

#include <algorithm>
#include <bit>
#include <memory>

namespace d3d8 {
namespace {

// Vertices fetched and shaded at once: their registers stay in cache between the two.
constexpr size_t kVertexBatch = 128;
// Draws of up to this many vertices are shaded on the calling thread, with no hand-off (the
// overlay's quads, the smallest meshes); one of three batches (the demo's sphere) is faster split.
constexpr size_t kSerialVertices = 2 * kVertexBatch;

// Each thread's input registers for one batch. Registers the layout does not fill read
// (0, 0, 0, 1); `stale` marks the ones that may hold something else: those the last layout
// filled, and every one before the first batch.
struct BatchRegisters {
  std::unique_ptr<InputRegisters[]> registers;
  uint32_t stale = (1u << shader::kInputRegisters) - 1;
};

// This thread's registers, ready for a layout that fills the registers in `filled`.
InputRegisters* RegistersFor(uint32_t filled) {
  thread_local BatchRegisters batch;
  if (!batch.registers) batch.registers = std::make_unique<InputRegisters[]>(kVertexBatch);
  for (uint32_t reset = batch.stale & ~filled; reset != 0; reset &= reset - 1) {
    const int r = std::countr_zero(reset);
    for (size_t i = 0; i < kVertexBatch; ++i) {
      float* reg = batch.registers[i][r];
      reg[0] = reg[1] = reg[2] = 0.0f;
      reg[3] = 1.0f;
    }
  }
  batch.stale = filled;  // the fetch overwrites these in full
  return batch.registers.get();
}

void ShadeBatch(const VertexWork& work, size_t begin, size_t count, raster::ShadedVertex* out) {
  InputRegisters* in = RegistersFor(work.layout->registerMask);
  FetchVertices(*work.layout, work.streams, work.first + static_cast<UINT>(begin), count, in);
  if (work.program != nullptr) {
    shader::RunProgram(*work.program, work.constants, in, out + begin, count);
  } else {
    ff::ProcessVertices(*work.fixedFunction, in, out + begin, count);
  }
}

}  // namespace

void ShadeVertices(const VertexWork& work, size_t count, raster::ShadedVertex* out, raster::Renderer& threads) {
  const int batches = static_cast<int>((count + kVertexBatch - 1) / kVertexBatch);
  auto batch = [&](int b) {
    const size_t begin = static_cast<size_t>(b) * kVertexBatch;
    ShadeBatch(work, begin, std::min(kVertexBatch, count - begin), out);
  };
  if (count <= kSerialVertices) {
    for (int b = 0; b < batches; ++b) batch(b);
  } else {
    threads.RunTasks(batches, batch);
  }
}

}  // namespace d3d8
