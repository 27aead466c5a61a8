// The fast rasteriser: per row, the span where samples can be inside, then whole-pixel accept and
// reject against the sample extremes before any per-sample test; covered pixels go to the draw's
// pixel routine a run at a time.
#include "platform/d3d8/raster/raster.h"

#include <algorithm>

#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/setup.h"

namespace d3d8::raster {

void RasterTriangle(const TriangleContext& ctx, const RasterTarget& target, const PixelRect& rect) {
  const Triangle& t = *ctx.tri;
  const SamplePattern& pattern = *ctx.pattern;
  const int samples = ctx.state->samples;
  const PixelRunFn shade = ctx.state->routine.run;
  const int x0 = std::max(t.minX, rect.x0), x1 = std::min(t.maxX + 1, rect.x1);
  const int y0 = std::max(t.minY, rect.y0), y1 = std::min(t.maxY + 1, rect.y1);
  if (x0 >= x1 || y0 >= y1) return;
  const uint32_t all = AllSamples(samples);

  // Per edge: each sample's offset from the centre value, and the extremes over the samples.
  int64_t offset[3][kMaxSamples];
  int64_t minOffset[3], maxOffset[3];
  for (int e = 0; e < 3; ++e) {
    const Edge& edge = t.edges[e];
    minOffset[e] = maxOffset[e] = 0;
    for (int i = 0; i < samples; ++i) {
      offset[e][i] = edge.a * pattern.dx[i] + edge.b * pattern.dy[i];
      minOffset[e] = i == 0 ? offset[e][i] : std::min(minOffset[e], offset[e][i]);
      maxOffset[e] = i == 0 ? offset[e][i] : std::max(maxOffset[e], offset[e][i]);
    }
  }
  const int64_t stepX[3] = {t.edges[0].a * kSubPixelOne, t.edges[1].a * kSubPixelOne, t.edges[2].a * kSubPixelOne};

  // Covered pixels wait here until the run is full or the triangle is done. The count stays in
  // a local: the routine gets the run by reference, so a count kept in it would be reloaded
  // after every store into the run.
  PixelRun run;
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    const int64_t py = static_cast<int64_t>(y) * kSubPixelOne;
    const int64_t px0 = static_cast<int64_t>(x0) * kSubPixelOne;
    int64_t row[3];
    for (int e = 0; e < 3; ++e) row[e] = t.edges[e].a * px0 + t.edges[e].b * py + t.edges[e].c;

    // Trim the span: for each edge, the pixels where some sample can still be inside.
    int spanStart = x0, spanEnd = x1;
    for (int e = 0; e < 3 && spanStart < spanEnd; ++e) {
      const int64_t a = stepX[e];
      const int64_t v = row[e] + maxOffset[e];  // best sample of pixel x0
      if (a == 0) {
        if (v < 0) spanEnd = spanStart;
      } else if (a > 0) {
        // v + a k >= 0  <=>  k >= ceil(-v / a)
        if (v < 0) {
          const int64_t k = (-v + a - 1) / a;
          spanStart = static_cast<int>(std::max<int64_t>(spanStart, x0 + std::min<int64_t>(k, x1 - x0)));
        }
      } else {
        // v + a k >= 0  <=>  k <= floor(v / -a)
        if (v < 0) {
          spanEnd = spanStart;
        } else {
          const int64_t k = v / -a;
          spanEnd = static_cast<int>(std::min<int64_t>(spanEnd, x0 + std::min<int64_t>(k + 1, x1 - x0)));
        }
      }
    }
    if (spanStart >= spanEnd) continue;

    int64_t ev[3];
    for (int e = 0; e < 3; ++e) ev[e] = row[e] + stepX[e] * (spanStart - x0);
    for (int x = spanStart; x < spanEnd; ++x) {
      uint32_t coverage;
      if (ev[0] + minOffset[0] >= 0 && ev[1] + minOffset[1] >= 0 && ev[2] + minOffset[2] >= 0) {
        coverage = all;
      } else if (ev[0] + maxOffset[0] < 0 || ev[1] + maxOffset[1] < 0 || ev[2] + maxOffset[2] < 0) {
        coverage = 0;
      } else {
        coverage = 0;
        for (int i = 0; i < samples; ++i) {
          if (ev[0] + offset[0][i] >= 0 && ev[1] + offset[1][i] >= 0 && ev[2] + offset[2][i] >= 0) coverage |= 1u << i;
        }
      }
      if (coverage) {
        run.x[count] = x;
        run.y[count] = y;
        run.coverage[count] = coverage;
        if (++count == kMaxRunPixels) {
          run.count = count;
          shade(ctx, target, run);
          count = 0;
        }
      }
      for (int e = 0; e < 3; ++e) ev[e] += stepX[e];
    }
  }
  run.count = count;
  if (count) shade(ctx, target, run);
}

}  // namespace d3d8::raster
