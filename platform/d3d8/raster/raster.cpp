// The fast rasteriser: per row, the span where samples can be inside and the span where all of a
// pixel's samples are, both stepped from row to row in integers with no division; pixels between
// the two get the per-sample tests, pixels of the inner span are wholly covered. Covered pixels go
// to the draw's pixel routine a run at a time.
#include "platform/d3d8/raster/raster.h"

#include <algorithm>

#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/setup.h"

namespace d3d8::raster {

namespace {

// Pixels of an inner span written to the run at once.
constexpr int kFillBlock = 8;

// floor(a / b) for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return q - ((a % b != 0 && a < 0) ? 1 : 0);
}

// Where along a row each edge function passes zero. For an edge value v(k) = v + a k over the
// pixels k = 0, 1, ... of a row: with a > 0 the pixels with v(k) >= 0 are k >= -floor(v / a),
// with a < 0 they are k <= floor(v / -a), with a = 0 all or none. floor(v / |a|) and its remainder
// are kept exact from row to row while v grows by the same step each row (|a| is taken as 1 for
// a = 0, where the quotient is v itself).
struct EdgeBounds {
  int sign[3];
  int64_t d[3], q[3], r[3], stepQ[3], stepR[3];

  EdgeBounds(const int64_t (&v)[3], const int64_t (&a)[3], const int64_t (&rowStep)[3]) {
    for (int e = 0; e < 3; ++e) {
      sign[e] = a[e] > 0 ? 1 : (a[e] < 0 ? -1 : 0);
      d[e] = a[e] == 0 ? 1 : (a[e] > 0 ? a[e] : -a[e]);
      q[e] = FloorDiv(v[e], d[e]);
      r[e] = v[e] - q[e] * d[e];
      stepQ[e] = FloorDiv(rowStep[e], d[e]);
      stepR[e] = rowStep[e] - stepQ[e] * d[e];
    }
  }

  // The pixel offsets [*first, *end) of the row narrowed to those inside every edge.
  void Narrow(int64_t* first, int64_t* end) const {
    for (int e = 0; e < 3; ++e) {
      if (sign[e] > 0) {
        *first = std::max(*first, -q[e]);
      } else if (sign[e] < 0) {
        *end = std::min(*end, q[e] + 1);
      } else if (q[e] < 0) {
        *end = std::min(*end, *first);  // an earlier edge may have moved *first past *end
      }
    }
  }

  void NextRow() {
    for (int e = 0; e < 3; ++e) {
      q[e] += stepQ[e];
      r[e] += stepR[e];
      const bool carry = r[e] >= d[e];
      q[e] += carry;
      r[e] -= carry ? d[e] : 0;
    }
  }
};

}  // namespace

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

  // Each edge at pixel x0 of row y0, and its bounds: where its best sample is inside (some
  // sample of the pixel can be) and where its worst is (every sample is). With every sample at
  // the centre the two are one.
  int64_t row[3], best[3], worst[3], rowStep[3];
  bool oneBound = true;
  for (int e = 0; e < 3; ++e) {
    const Edge& edge = t.edges[e];
    row[e] = edge.a * (static_cast<int64_t>(x0) * kSubPixelOne) + edge.b * (static_cast<int64_t>(y0) * kSubPixelOne) +
             edge.c;
    rowStep[e] = edge.b * kSubPixelOne;
    best[e] = row[e] + maxOffset[e];
    worst[e] = row[e] + minOffset[e];
    oneBound = oneBound && minOffset[e] == maxOffset[e];
  }
  const EdgeBounds outerAtStart(best, stepX, rowStep);
  EdgeBounds outer = outerAtStart, inner = oneBound ? outerAtStart : EdgeBounds(worst, stepX, rowStep);

  // Covered pixels wait here until the run is full or the triangle is done. The count stays in
  // a local: the routine gets the run by reference, so a count kept in it would be reloaded
  // after every store into the run.
  PixelRun run;
  int count = 0;
  auto add = [&](int x, int y, uint32_t coverage) {
    run.x[count] = x;
    run.y[count] = y;
    run.coverage[count] = coverage;
    if (++count == kMaxRunPixels) {
      run.count = count;
      shade(ctx, target, run);
      count = 0;
    }
  };
  // The per-sample tests of pixel x of the row, with ev the edges at that pixel.
  auto test = [&](const int64_t* ev) {
    if (ev[0] + maxOffset[0] < 0 || ev[1] + maxOffset[1] < 0 || ev[2] + maxOffset[2] < 0) return 0u;
    uint32_t coverage = 0;
    for (int i = 0; i < samples; ++i) {
      if (ev[0] + offset[0][i] >= 0 && ev[1] + offset[1][i] >= 0 && ev[2] + offset[2][i] >= 0) coverage |= 1u << i;
    }
    return coverage;
  };
  for (int y = y0; y < y1; ++y) {
    int64_t first = 0, end = x1 - x0;
    outer.Narrow(&first, &end);
    // The inner span lies within the outer one; where it is empty, every pixel is tested.
    int64_t innerFirst = first, innerEnd = end;
    if (!oneBound) {
      inner.Narrow(&innerFirst, &innerEnd);
      innerFirst = std::min(innerFirst, end);
      innerEnd = std::max(innerEnd, innerFirst);
    }
    if (first < end) {
      int64_t ev[3];
      for (int e = 0; e < 3; ++e) ev[e] = row[e] + stepX[e] * first;
      for (int64_t k = first; k < innerFirst; ++k) {
        if (const uint32_t c = test(ev)) add(x0 + static_cast<int>(k), y, c);
        for (int e = 0; e < 3; ++e) ev[e] += stepX[e];
      }
      // Whole pixels, a block at a time while the run has room for a block: a fixed count of
      // stores the compiler makes a few vector ones, past the span's end too (entries past the
      // run's count mean nothing), instead of a loop of the span's length per row.
      for (int64_t k = innerFirst; k < innerEnd;) {
        if (count + kFillBlock > kMaxRunPixels) {
          add(x0 + static_cast<int>(k), y, all);
          ++k;
          continue;
        }
        const int x = x0 + static_cast<int>(k);
        for (int j = 0; j < kFillBlock; ++j) {
          run.x[count + j] = x + j;
          run.y[count + j] = y;
          run.coverage[count + j] = all;
        }
        const int n = static_cast<int>(std::min<int64_t>(innerEnd - k, kFillBlock));
        k += n;
        count += n;
        if (count == kMaxRunPixels) {
          run.count = count;
          shade(ctx, target, run);
          count = 0;
        }
      }
      for (int e = 0; e < 3; ++e) ev[e] = row[e] + stepX[e] * innerEnd;
      for (int64_t k = innerEnd; k < end; ++k) {
        if (const uint32_t c = test(ev)) add(x0 + static_cast<int>(k), y, c);
        for (int e = 0; e < 3; ++e) ev[e] += stepX[e];
      }
    }
    for (int e = 0; e < 3; ++e) row[e] += rowStep[e];
    outer.NextRow();
    if (!oneBound) inner.NextRow();
  }
  run.count = count;
  if (count) shade(ctx, target, run);
}

}  // namespace d3d8::raster
