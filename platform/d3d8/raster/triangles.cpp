// Assembly, outcode rejection, clipping and setup of one triangle of a draw.
#include "platform/d3d8/raster/triangles.h"

#include <cmath>

#include "platform/d3d8/raster/clipper.h"
#include "platform/d3d8/raster/primitive_assembly.h"

namespace d3d8::raster {

namespace {

bool FinitePosition(const ShadedVertex& v) {
  return std::isfinite(v.position[0]) && std::isfinite(v.position[1]) && std::isfinite(v.position[2]) &&
         std::isfinite(v.position[3]);
}

}  // namespace

void PrepareTriangle(const DrawState& s, const DrawCall& call, uint32_t i, std::vector<Triangle>* out) {
  TriangleIndices ti;
  if (!AssembleTriangle(call, i, &ti)) return;
  const ShadedVertex* v[3] = {&call.vertices[ti.v[0]], &call.vertices[ti.v[1]], &call.vertices[ti.v[2]]};
  Triangle t;
  if (call.pretransformed) {
    const ScreenVertex sv[3] = {ToScreen(s, *v[0], true), ToScreen(s, *v[1], true), ToScreen(s, *v[2], true)};
    if (SetupTriangle(s, sv, *v[0], &t)) out->push_back(t);
    return;
  }
  if (!FinitePosition(*v[0]) || !FinitePosition(*v[1]) || !FinitePosition(*v[2])) return;
  const uint32_t codes[3] = {Outcode(v[0]->position), Outcode(v[1]->position), Outcode(v[2]->position)};
  if (codes[0] & codes[1] & codes[2]) return;  // all outside one plane
  if ((codes[0] | codes[1] | codes[2]) == 0) {
    const ScreenVertex sv[3] = {ToScreen(s, *v[0], false), ToScreen(s, *v[1], false), ToScreen(s, *v[2], false)};
    if (SetupTriangle(s, sv, *v[0], &t)) out->push_back(t);
    return;
  }
  ShadedVertex polygon[kMaxClipVertices];
  const int n = ClipTriangle(*v[0], *v[1], *v[2], codes[0] | codes[1] | codes[2], polygon);
  for (int k = 0; k < n; ++k) {
    if (!(polygon[k].position[3] > 0.0f)) return;
  }
  // The clipped polygon as a fan; flat shading keeps the original first vertex's colours.
  for (int k = 1; k + 1 < n; ++k) {
    const ScreenVertex sv[3] = {ToScreen(s, polygon[0], false), ToScreen(s, polygon[k], false),
                                ToScreen(s, polygon[k + 1], false)};
    if (SetupTriangle(s, sv, *v[0], &t)) out->push_back(t);
  }
}

}  // namespace d3d8::raster
