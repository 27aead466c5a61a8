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

// Vertex number n of the draw, through its indices; false outside the vertices.
inline bool ResolveVertexNumber(const DrawCall& call, uint32_t* n) {
  if (call.indices) *n = call.indices[*n];
  return *n < call.vertexCount;
}

// Primitive i of the draw; false when one of its vertex numbers lies outside the vertices.
// Triangles are assembled inline: setup asks for each of them.
inline bool AssembleTriangle(const DrawCall& call, uint32_t i, TriangleIndices* out) {
  uint32_t v[3];
  switch (call.primitiveType) {
    case D3DPT_TRIANGLELIST: v[0] = 3 * i; v[1] = v[0] + 1; v[2] = v[0] + 2; break;
    case D3DPT_TRIANGLESTRIP:
      v[0] = i;
      v[1] = (i & 1) ? i + 2 : i + 1;
      v[2] = (i & 1) ? i + 1 : i + 2;
      break;
    case D3DPT_TRIANGLEFAN: v[0] = i + 1; v[1] = i + 2; v[2] = 0; break;
    default: return false;
  }
  for (uint32_t& n : v) {
    if (!ResolveVertexNumber(call, &n)) return false;
  }
  for (int k = 0; k < 3; ++k) out->v[k] = v[k];
  return true;
}
bool AssembleLine(const DrawCall& call, uint32_t i, LineIndices* out);
bool AssemblePoint(const DrawCall& call, uint32_t i, uint32_t* out);

}  // namespace d3d8::raster
