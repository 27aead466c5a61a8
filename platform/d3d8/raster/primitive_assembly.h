// Primitive assembly: a draw's triangles as triples of vertex numbers.
#pragma once

#include <cstdint>

#include "platform/d3d8/raster/draw_call.h"

namespace d3d8::raster {

// The first vertex of each triple is the one flat shading takes its colours from. Strips keep
// every triangle's winding the same as the first's (odd triangles swap their last two vertices).
struct TriangleIndices {
  uint32_t v[3];
};

// Triangles in the draw (0 for points and lines, which this rasteriser does not draw).
uint32_t TriangleCount(const DrawCall& call);

// Triangle i of the draw; false when one of its vertex numbers lies outside the vertices.
bool AssembleTriangle(const DrawCall& call, uint32_t i, TriangleIndices* out);

}  // namespace d3d8::raster
