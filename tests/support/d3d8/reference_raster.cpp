#include "tests/support/d3d8/reference_raster.h"

#include <algorithm>
#include <vector>

#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/pixel_routine.h"
#include "platform/d3d8/raster/primitive_assembly.h"
#include "platform/d3d8/raster/triangles.h"

namespace d3d8::raster::reference {

namespace {

// The edge function at a sample position given in 1/256 pixel.
int64_t EdgeAt(const Edge& e, int64_t px, int64_t py) { return e.a * px + e.b * py + e.c; }

void RasterTriangle(const TriangleContext& ctx, const RasterTarget& target) {
  const Triangle& t = *ctx.tri;
  const SamplePattern& pattern = *ctx.pattern;
  const DrawState& s = *ctx.state;
  // 1. Only pixels inside both the triangle's box and the viewport can be touched.
  const int x0 = std::max(t.minX, s.x0), x1 = std::min(t.maxX + 1, s.x1);
  const int y0 = std::max(t.minY, s.y0), y1 = std::min(t.maxY + 1, s.y1);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // 2. A sample is covered when it lies on the inner side of all three edges.
      uint32_t coverage = 0;
      for (int i = 0; i < s.samples; ++i) {
        const int64_t px = static_cast<int64_t>(x) * kSubPixelOne + pattern.dx[i];
        const int64_t py = static_cast<int64_t>(y) * kSubPixelOne + pattern.dy[i];
        bool inside = true;
        for (const Edge& e : t.edges) inside = inside && EdgeAt(e, px, py) >= 0;
        if (inside) coverage |= 1u << i;
      }
      // 3. Covered pixels go through the general pixel routine.
      if (coverage) ProcessPixel(ctx, target, x, y, coverage);
    }
  }
}

}  // namespace

void Draw(const DeviceState& state, const DrawCall& call, ColorBuffer* target, DepthBuffer* depth) {
  if (!target || !call.vertices || call.vertexCount == 0) return;
  const DrawState s = DeriveDrawState(state, *target, depth);
  if (s.x0 >= s.x1 || s.y0 >= s.y1) return;
  const RasterTarget rt{target->impl(), (s.depth.test || s.stencil.enable) && depth ? depth->impl() : nullptr};
  // The buffers as a clear left them, whole: the reference draws pixel by pixel, not in tiles.
  rt.color->Settle();
  if (rt.depth) rt.depth->Settle();
  const SamplePattern& pattern = CoveragePattern(s);
  std::vector<Triangle> triangles;
  for (uint32_t i = 0; i < TriangleCount(call); ++i) {
    triangles.clear();
    PrepareTriangle(s, call, i, &triangles);
    for (const Triangle& t : triangles) RasterTriangle(MakeTriangleContext(s, t, pattern), rt);
  }
}

}  // namespace d3d8::raster::reference
