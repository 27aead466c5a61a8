// The plain rasteriser the fast one is tested against.
#include "platform/d3d8/raster/raster.h"

#include <algorithm>

namespace d3d8::raster {

namespace {

// The edge function at a sample position given in 1/256 pixel.
int64_t EdgeAt(const Edge& e, int64_t px, int64_t py) { return e.a * px + e.b * py + e.c; }

}  // namespace

void RasterTriangleReference(const TriangleContext& ctx, const RasterTarget& target, const PixelRect& rect) {
  const Triangle& t = *ctx.tri;
  const SamplePattern& pattern = *ctx.pattern;
  const int samples = ctx.state->samples;
  // 1. Only pixels inside both the triangle's box and the rectangle can be touched.
  const int x0 = std::max(t.minX, rect.x0), x1 = std::min(t.maxX + 1, rect.x1);
  const int y0 = std::max(t.minY, rect.y0), y1 = std::min(t.maxY + 1, rect.y1);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // 2. A sample is covered when it lies on the inner side of all three edges.
      uint32_t coverage = 0;
      for (int i = 0; i < samples; ++i) {
        const int64_t px = static_cast<int64_t>(x) * kSubPixelOne + pattern.dx[i];
        const int64_t py = static_cast<int64_t>(y) * kSubPixelOne + pattern.dy[i];
        bool inside = true;
        for (const Edge& e : t.edges) inside = inside && EdgeAt(e, px, py) >= 0;
        if (inside) coverage |= 1u << i;
      }
      // 3. Covered pixels go through the pixel pipeline.
      if (coverage) ProcessPixel(ctx, target, x, y, coverage);
    }
  }
}

}  // namespace d3d8::raster
