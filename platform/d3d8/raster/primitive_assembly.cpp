// Lists, strips and fans of triangles, lists and strips of lines, lists of points; indexed or
// in order.
#include "platform/d3d8/raster/primitive_assembly.h"

#include <algorithm>
#include <initializer_list>

namespace d3d8::raster {

namespace {

// The three type lists passed in below share no type, so at most one of the three counts is
// nonzero for a draw.
uint32_t CountOf(const DrawCall& call, std::initializer_list<D3DPRIMITIVETYPE> types) {
  // Without vertices each count is 0, whatever primitiveCount says.
  if (!call.vertices) return 0;
  return std::find(types.begin(), types.end(), call.primitiveType) != types.end() ? call.primitiveCount : 0;
}

}  // namespace

uint32_t TriangleCount(const DrawCall& call) {
  return CountOf(call, {D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN});
}
uint32_t LineCount(const DrawCall& call) { return CountOf(call, {D3DPT_LINELIST, D3DPT_LINESTRIP}); }
uint32_t PointCount(const DrawCall& call) { return CountOf(call, {D3DPT_POINTLIST}); }

bool AssembleLine(const DrawCall& call, uint32_t i, LineIndices* out) {
  uint32_t v[2];
  switch (call.primitiveType) {
    case D3DPT_LINELIST: v[0] = 2 * i; v[1] = v[0] + 1; break;
    case D3DPT_LINESTRIP: v[0] = i; v[1] = i + 1; break;
    default: return false;
  }
  // Each position is replaced in place by its index, if the draw has indices, then range-checked;
  // out is written only once both pass.
  if (!ResolveVertexNumber(call, &v[0]) || !ResolveVertexNumber(call, &v[1])) return false;
  std::copy(v, v + 2, out->v);
  return true;
}

bool AssemblePoint(const DrawCall& call, uint32_t i, uint32_t* out) {
  if (call.primitiveType != D3DPT_POINTLIST) return false;
  uint32_t v = i;
  // Resolving a local copy leaves *out untouched on failure.
  if (!ResolveVertexNumber(call, &v)) return false;
  *out = v;
  return true;
}

}  // namespace d3d8::raster
