// The front half of a draw: triangle i of a draw call assembled from its vertices, rejected by
// outcodes, clipped where it crosses the frustum and set up in fixed point. Every rasteriser
// draws what this gives.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d8/raster/draw_call.h"
#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/setup.h"

namespace d3d8::raster {

// Appends the triangles that triangle i of the call leaves after clipping (none when it is culled
// or lies outside; several when clipping cuts it into a fan), in drawing order.
void PrepareTriangle(const DrawState& s, const DrawCall& call, uint32_t i, std::vector<Triangle>* out);

}  // namespace d3d8::raster
