// The vertex stage of a draw: input assembly and vertex processing (the program, or fixed-function
// transform and lighting) of a run of vertices, batch by batch, the batches spread over the
// Renderer's threads. A vertex's result depends on that vertex alone and lands at its own index,
// so the output is the same for any thread count.
#pragma once

#include <cstddef>

#include "platform/d3d8/raster/renderer.h"
#include "platform/d3d8/raster/vertex.h"
#include "platform/d3d8/vertex/ff_lighting.h"
#include "platform/d3d8/vertex/input_assembly.h"
#include "platform/d3d8/vertex/shader/vertex_shader.h"

namespace d3d8 {

// What one draw's vertices go through.
struct VertexWork {
  const InputLayout* layout = nullptr;
  const StreamData* streams = nullptr;  // caps::kMaxStreams, checked to cover every vertex read
  UINT first = 0;                       // the first vertex read
  // A program with its constants c0-c95, or (program null) the fixed-function setup.
  const shader::Program* program = nullptr;
  const float (*constants)[4] = nullptr;
  const ff::Setup* fixedFunction = nullptr;
};

// Shades vertices first .. first + count - 1 into out[0] .. out[count - 1]. A draw of a few
// batches stays on the calling thread; the others are shared out in runs of whole batches, one
// per thread. Throws std::bad_alloc when the program's register files cannot be had.
void ShadeVertices(const VertexWork& work, size_t count, raster::ShadedVertex* out, raster::Renderer& threads);

}  // namespace d3d8
