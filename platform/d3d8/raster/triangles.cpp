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

ProjectedVertex Projected(const ScreenVertex& screen) { return ProjectedVertex{0, screen, Fix(screen)}; }

ProjectedVertex Project(const DrawState& s, const ShadedVertex& v, bool pretransformed) {
  if (pretransformed) return Projected(ToScreen(s, v, true));
  const uint32_t code = FinitePosition(v) ? Outcode(v.position) : kNotFinite;
  if (code != 0) return ProjectedVertex{code, ScreenVertex{0, 0, 0, 0, &v}, FixedPosition{false, 0, 0}};
  return Projected(ToScreen(s, v, false));
}

// p: three vertices with outcode 0. A triangle that faces away or has no area is rejected from
// its fixed positions before `out` is touched; any other is set up in its place at the end of
// `out` (taken back when setup rejects it), neither cleared nor copied.
inline void SetupInto(const DrawState& s, const ProjectedVertex* const (&p)[3], const ShadedVertex& provoking,
                      std::vector<Triangle>* out) {
  const FixedPosition* const fixed[3] = {&p[0]->fixed, &p[1]->fixed, &p[2]->fixed};
  int64_t area;
  if (!FacingTriangle(s, fixed, &area)) return;
  Triangle& t = out->emplace_back(Triangle::kUnset);
  if (!SetupFacingTriangle(s, {&p[0]->screen, &p[1]->screen, &p[2]->screen}, fixed, area, provoking, &t)) {
    out->pop_back();
  }
}

// Triangle v of the call, its vertices projected as p, where one of them lies outside a clip
// plane (or is not finite).
void PrepareClipped(const DrawState& s, const ShadedVertex* const (&v)[3], const ProjectedVertex* const (&p)[3],
                    std::vector<Triangle>* out) {
  const uint32_t codes[3] = {p[0]->outcode, p[1]->outcode, p[2]->outcode};
  if ((codes[0] | codes[1] | codes[2]) & kNotFinite) return;
  if (codes[0] & codes[1] & codes[2]) return;  // all outside one plane
  ShadedVertex polygon[kMaxClipVertices];
  const int n = ClipTriangle(*v[0], *v[1], *v[2], codes[0] | codes[1] | codes[2], polygon);
  for (int k = 0; k < n; ++k) {
    if (!(polygon[k].position[3] > 0.0f)) return;
  }
  // The clipped polygon as a fan; flat shading keeps the original first vertex's colours.
  ProjectedVertex fan[kMaxClipVertices];
  for (int k = 0; k < n; ++k) fan[k] = Projected(ToScreen(s, polygon[k], false));
  for (int k = 1; k + 1 < n; ++k) SetupInto(s, {&fan[0], &fan[k], &fan[k + 1]}, *v[0], out);
}

// Triangle v of the call, its vertices projected as p.
void Prepare(const DrawState& s, const ShadedVertex* const (&v)[3], const ProjectedVertex* const (&p)[3],
             std::vector<Triangle>* out) {
  if ((p[0]->outcode | p[1]->outcode | p[2]->outcode) == 0) {
    SetupInto(s, p, *v[0], out);
  } else {
    PrepareClipped(s, v, p, out);
  }
}

}  // namespace

void ProjectVertices(const DrawState& s, const DrawCall& call, uint32_t first, uint32_t last, ProjectedVertex* out) {
  for (uint32_t i = first; i < last; ++i) out[i] = Project(s, call.vertices[i], call.pretransformed);
}

void PrepareTriangle(const DrawState& s, const DrawCall& call, uint32_t i, std::vector<Triangle>* out) {
  TriangleIndices ti;
  if (!AssembleTriangle(call, i, &ti)) return;
  const ShadedVertex* const v[3] = {&call.vertices[ti.v[0]], &call.vertices[ti.v[1]], &call.vertices[ti.v[2]]};
  const ProjectedVertex p[3] = {Project(s, *v[0], call.pretransformed), Project(s, *v[1], call.pretransformed),
                                Project(s, *v[2], call.pretransformed)};
  Prepare(s, v, {&p[0], &p[1], &p[2]}, out);
}

void PrepareTriangle(const DrawState& s, const DrawCall& call, const ProjectedVertex* projected, uint32_t i,
                     std::vector<Triangle>* out) {
  TriangleIndices ti;
  if (!AssembleTriangle(call, i, &ti)) return;
  const ShadedVertex* const v[3] = {&call.vertices[ti.v[0]], &call.vertices[ti.v[1]], &call.vertices[ti.v[2]]};
  Prepare(s, v, {&projected[ti.v[0]], &projected[ti.v[1]], &projected[ti.v[2]]}, out);
}

}  // namespace d3d8::raster
