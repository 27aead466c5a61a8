#include "platform/d3d8/vertex/vertex_stage.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace d3d8 {
namespace {

// Vertices fetched and shaded at once: their registers stay in cache between the two.
constexpr size_t kVertexBatch = 128;
// Draws of up to this many vertices are shaded on the calling thread, with no hand-off (the
// overlay's quads, the smallest meshes); a draw of three batches (the demo's sphere) already
// gains from the split.
constexpr size_t kSerialVertices = 2 * kVertexBatch;

}  // namespace

void ShadeVertices(const VertexWork& work, size_t count, raster::ShadedVertex* out, raster::Renderer& threads) {
  const size_t batches = (count + kVertexBatch - 1) / kVertexBatch;
  const int tasks =
      count <= kSerialVertices ? 1 : static_cast<int>(std::min<size_t>(threads.ThreadCount(), batches));
  // Each task's register file for the program, taken here: a worker takes no memory (see RunProgram).
  const size_t fileFloats = work.program != nullptr ? shader::RegisterFileFloats(*work.program) : 0;
  std::vector<float> files(fileFloats * tasks);
  // A task shades a run of whole batches, in input registers of its own on its stack.
  auto task = [&](int t) {
    InputRegisters in[kVertexBatch];
    // Registers the layout does not fill read (0, 0, 0, 1); the fetch overwrites the others in full.
    for (uint32_t unfilled = ~work.layout->registerMask & ((1u << shader::kInputRegisters) - 1); unfilled != 0;
         unfilled &= unfilled - 1) {
      const int r = std::countr_zero(unfilled);
      for (InputRegisters& registers : in) {
        registers[r][0] = registers[r][1] = registers[r][2] = 0.0f;
        registers[r][3] = 1.0f;
      }
    }
    for (size_t b = batches * t / tasks; b < batches * (t + 1) / tasks; ++b) {
      const size_t begin = b * kVertexBatch, n = std::min(kVertexBatch, count - begin);
      FetchVertices(*work.layout, work.streams, work.first + static_cast<UINT>(begin), n, in);
      if (work.program != nullptr) {
        shader::RunProgram(*work.program, work.constants, in, out + begin, n, files.data() + t * fileFloats);
      } else {
        ff::ProcessVertices(*work.fixedFunction, in, out + begin, n);
      }
    }
  };
  threads.RunTasks(tasks, task);  // one task runs on the calling thread, with no hand-off
}

}  // namespace d3d8
