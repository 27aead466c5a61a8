// Primitive assembly: a draw's triangles, lines and points as vertex numbers.
#pragma once

#include <cstdint>

#include "platform/d3d8/raster/draw_call.h"

namespace d3d8::raster {

// The first vertex of each triple is the one flat shading takes its colours from. Strips keep
// every triangle's winding the same as the first's (odd triangles swap their last two vertices).
struct TriangleIndices {
  uint32_t v[3];
};

// A line from v[0] to v[1]; flat shading takes v[0]'s colours. Strip line i runs from vertex i
// to vertex i + 1.
struct LineIndices {
  uint32_t v[2];
};

// Triangles in the draw (0 for points and lines).
uint32_t TriangleCount(const DrawCall& call);
// Lines in the draw (0 for points and triangles).
uint32_t LineCount(const DrawCall& call);
// Points in the draw (0 for lines and triangles).
uint32_t PointCount(const DrawCall& call);

// Primitive i of the draw; false when one of its vertex numbers lies outside the vertices.
bool AssembleTriangle(const DrawCall& call, uint32_t i, TriangleIndices* out);
bool AssembleLine(const DrawCall& call, uint32_t i, LineIndices* out);
bool AssemblePoint(const DrawCall& call, uint32_t i, uint32_t* out);

}  // namespace d3d8::raster
