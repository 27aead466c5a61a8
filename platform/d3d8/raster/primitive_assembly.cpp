// Lists, strips and fans of triangles, indexed or in order.
#include "platform/d3d8/raster/primitive_assembly.h"

#include <algorithm>

namespace d3d8::raster {

uint32_t TriangleCount(const DrawCall& call) {
  if (!call.vertices) return 0;
  // How many vertices (or indices) the primitives need, and what that allows.
  const uint64_t n = call.primitiveCount;
  switch (call.primitiveType) {
    case D3DPT_TRIANGLELIST:
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return static_cast<uint32_t>(n);
    default: return 0;
  }
}

bool AssembleTriangle(const DrawCall& call, uint32_t i, TriangleIndices* out) {
  uint32_t a, b, c;
  switch (call.primitiveType) {
    case D3DPT_TRIANGLELIST: a = 3 * i; b = a + 1; c = a + 2; break;
    case D3DPT_TRIANGLESTRIP:
      a = i;
      b = (i & 1) ? i + 2 : i + 1;
      c = (i & 1) ? i + 1 : i + 2;
      break;
    case D3DPT_TRIANGLEFAN: a = i + 1; b = i + 2; c = 0; break;
    default: return false;
  }
  uint32_t v[3] = {a, b, c};
  for (uint32_t& x : v) {
    if (call.indices) x = call.indices[x];
    if (x >= call.vertexCount) return false;
  }
  std::copy(v, v + 3, out->v);
  return true;
}

}  // namespace d3d8::raster
