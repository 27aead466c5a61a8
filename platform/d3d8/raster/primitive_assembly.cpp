// Lists, strips and fans of triangles, lists and strips of lines, lists of points; indexed or
// in order.
#include "platform/d3d8/raster/primitive_assembly.h"

#include <algorithm>
#include <initializer_list>

namespace d3d8::raster {

namespace {

uint32_t CountOf(const DrawCall& call, std::initializer_list<D3DPRIMITIVETYPE> types) {
  if (!call.vertices) return 0;
  return std::find(types.begin(), types.end(), call.primitiveType) != types.end() ? call.primitiveCount : 0;
}

// Vertex number n of the draw, through its indices; false outside the vertices.
bool Resolve(const DrawCall& call, uint32_t* n) {
  if (call.indices) *n = call.indices[*n];
  return *n < call.vertexCount;
}

}  // namespace

uint32_t TriangleCount(const DrawCall& call) {
  return CountOf(call, {D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN});
}
uint32_t LineCount(const DrawCall& call) { return CountOf(call, {D3DPT_LINELIST, D3DPT_LINESTRIP}); }
uint32_t PointCount(const DrawCall& call) { return CountOf(call, {D3DPT_POINTLIST}); }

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
    if (!Resolve(call, &x)) return false;
  }
  std::copy(v, v + 3, out->v);
  return true;
}

bool AssembleLine(const DrawCall& call, uint32_t i, LineIndices* out) {
  uint32_t v[2];
  switch (call.primitiveType) {
    case D3DPT_LINELIST: v[0] = 2 * i; v[1] = v[0] + 1; break;
    case D3DPT_LINESTRIP: v[0] = i; v[1] = i + 1; break;
    default: return false;
  }
  if (!Resolve(call, &v[0]) || !Resolve(call, &v[1])) return false;
  std::copy(v, v + 2, out->v);
  return true;
}

bool AssemblePoint(const DrawCall& call, uint32_t i, uint32_t* out) {
  if (call.primitiveType != D3DPT_POINTLIST) return false;
  uint32_t v = i;
  if (!Resolve(call, &v)) return false;
  *out = v;
  return true;
}

}  // namespace d3d8::raster
