// Points and lines: assembly, rejection or clipping, setup, and their pixels in runs.
#include "platform/d3d8/raster/points_lines.h"

#include <algorithm>

#include "platform/d3d8/raster/clipper.h"
#include "platform/d3d8/raster/primitive_assembly.h"

namespace d3d8::raster {

void PreparePoint(const DrawState& s, const DrawCall& call, const ProjectedVertex* projected, uint32_t i,
                  std::vector<PointOrLine>* out) {
  uint32_t n;
  if (!AssemblePoint(call, i, &n)) return;
  // A point is drawn whole or not at all: outside any plane it is gone.
  if (projected[n].outcode != 0) return;
  PointOrLine p{};
  p.point = true;
  if (SetupPoint(s, projected[n].screen, &p.planes)) out->push_back(p);
}

void PrepareLine(const DrawState& s, const DrawCall& call, const ProjectedVertex* projected, uint32_t i,
                 std::vector<PointOrLine>* out) {
  LineIndices li;
  if (!AssembleLine(call, i, &li)) return;
  const ShadedVertex& a = call.vertices[li.v[0]];
  const uint32_t codes[2] = {projected[li.v[0]].outcode, projected[li.v[1]].outcode};
  if ((codes[0] | codes[1]) & kNotFinite) return;
  if (codes[0] & codes[1]) return;  // both outside one plane
  PointOrLine p{};
  p.point = false;
  if ((codes[0] | codes[1]) == 0) {
    const ScreenVertex sv[2] = {projected[li.v[0]].screen, projected[li.v[1]].screen};
    if (SetupLine(s, sv, a, &p.segment, &p.planes)) out->push_back(p);
    return;
  }
  ShadedVertex ends[2];
  if (!ClipLine(a, call.vertices[li.v[1]], codes[0] | codes[1], &ends[0], &ends[1])) return;
  if (!(ends[0].position[3] > 0.0f) || !(ends[1].position[3] > 0.0f)) return;
  // Flat shading keeps the first vertex's colours, wherever clipping moved it.
  const ScreenVertex sv[2] = {ToScreen(s, ends[0], false), ToScreen(s, ends[1], false)};
  if (SetupLine(s, sv, a, &p.segment, &p.planes)) out->push_back(p);
}

void RasterPointOrLine(const TriangleContext& ctx, const PointOrLine& p, const RasterTarget& target,
                       const PixelRect& rect) {
  const uint32_t all = AllSamples(ctx.state->samples);
  const PixelRunFn shade = ctx.state->routine.run;
  const Triangle& t = p.planes;
  PixelRun run;
  if (p.point) {
    if (t.minX >= rect.x0 && t.minX < rect.x1 && t.minY >= rect.y0 && t.minY < rect.y1) {
      run.count = 1;
      run.x[0] = t.minX;
      run.y[0] = t.minY;
      run.coverage[0] = all;
      shade(ctx, target, run);
    }
    return;
  }
  // The box is inside the viewport; the rectangle is this tile's part of it.
  const int x0 = std::max(t.minX, rect.x0), x1 = std::min(t.maxX + 1, rect.x1);
  const int y0 = std::max(t.minY, rect.y0), y1 = std::min(t.maxY + 1, rect.y1);
  if (x0 >= x1 || y0 >= y1) return;
  int count = 0;
  VisitLinePixels(p.segment, x0, y0, x1, y1, [&](int x, int y) {
    run.x[count] = x;
    run.y[count] = y;
    run.coverage[count] = all;
    if (++count == kMaxRunPixels) {
      run.count = count;
      shade(ctx, target, run);
      count = 0;
    }
  });
  run.count = count;
  if (count) shade(ctx, target, run);
}

}  // namespace d3d8::raster
