// The fast rasteriser: per row, the span where samples can be inside and the span where all of a
// pixel's samples are, both stepped from row to row in integers with no division; pixels between
// the two get the per-sample tests, pixels of the inner span are wholly covered. The steppers and
// the tests run in 32 bits, several lanes at once, where every value a tile's rows reach fits,
// and in 64 bits elsewhere; both are exact. Covered pixels go to the draw's pixel routine a run
// at a time.
#include "platform/d3d8/raster/raster.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/setup.h"

namespace d3d8::raster {

namespace {

// Pixels of an inner span written to the run at once, as vectors of that many lanes.
constexpr int kFillBlock = 8;
using Block [[gnu::vector_size(kFillBlock * sizeof(int32_t))]] = int32_t;
constexpr Block kBlockRamp = {0, 1, 2, 3, 4, 5, 6, 7};

// floor(a / b) for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return q - ((a % b != 0 && a < 0) ? 1 : 0);
}

// Where along a row one edge passes zero, exact from row to row. At pixel k of a row the edge's
// value is U + 256 a k (U its value at the row's pixel 0), and since 256 a k is a multiple of 256,
// U + 256 a k >= 0 exactly when a k + floor(U / 256) >= 0. W = floor(U / 256) grows by b each row
// (256 b being a multiple of 256 too), so q = floor(W / |a|) and its remainder r step exactly by
// the quotient and remainder of b / |a|: with a > 0 the edge admits pixels k >= -q, with a < 0
// pixels k <= q.
struct EdgeStepper {
  int64_t q, r, d, stepQ, stepR;

  EdgeStepper() = default;
  EdgeStepper(int64_t u, int64_t a, int64_t b) : d(a > 0 ? a : -a) {
    const int64_t w = u >> kSubPixelBits;  // floor(u / 256)
    q = FloorDiv(w, d);
    r = w - q * d;
    stepQ = FloorDiv(b, d);
    stepR = b - stepQ * d;
  }
};

// One sample position's span along each row: the edges with a > 0 bound where it starts (lanes
// 0 and 1), those with a < 0 where it ends (lanes 2 and 3). The a of a triangle's edges sum to
// 0, so it has one or two of each (where it has one, both lanes hold it) and at most one
// horizontal edge (a = 0), which bounds the rows instead (Rows). The four steppers share one
// vector of lanes of Int, so that a row's step is five vector operations: int32_t where
// SteppersFitInt32 says every value the call reaches fits, int64_t elsewhere.
template <class Int>
struct SpanStepper {
  using Lanes [[gnu::vector_size(4 * sizeof(Int))]] = Int;
  Lanes q, r, d, stepQ, stepR;

  explicit SpanStepper(const EdgeStepper (&e)[4]) {
    for (int i = 0; i < 4; ++i) {
      q[i] = static_cast<Int>(e[i].q);
      r[i] = static_cast<Int>(e[i].r);
      d[i] = static_cast<Int>(e[i].d);
      stepQ[i] = static_cast<Int>(e[i].stepQ);
      stepR[i] = static_cast<Int>(e[i].stepR);
    }
  }

  // The pixel offsets [*first, *end) of the row narrowed to those inside every sloped edge.
  void Narrow(int64_t* first, int64_t* last) const {
    *first = std::max({*first, static_cast<int64_t>(-q[0]), static_cast<int64_t>(-q[1])});
    *last = std::min({*last, static_cast<int64_t>(q[2] + 1), static_cast<int64_t>(q[3] + 1)});
  }

  void NextRow() {
    q += stepQ;
    r += stepR;
    const Lanes carry = r >= d;  // all ones (-1) where the remainder reached the divisor
    q -= carry;
    r -= d & carry;
  }
};

// The steppers of one sample position, u being each edge's value at pixel 0 of the first row.
void MakeSteppers(const int64_t (&u)[3], const Edge (&edges)[3], EdgeStepper (&out)[4]) {
  int starts = 0, ends = 2;
  for (int e = 0; e < 3; ++e) {
    if (edges[e].a > 0) out[starts++] = EdgeStepper(u[e], edges[e].a, edges[e].b);
    if (edges[e].a < 0) out[ends++] = EdgeStepper(u[e], edges[e].a, edges[e].b);
  }
  if (starts == 1) out[1] = out[0];
  if (ends == 3) out[3] = out[2];
}

// Whether the steppers fit in int32_t over `rows` steps (a call steps once past its last row).
// r, stepR < d = |a| and |stepQ| <= |b| are below 2^29 for every triangle setup admits
// (coordinates below 2^20 pixels, so below 2^28 in 1/256 pixel and differences below 2^29):
// r + stepR < 2^30. q moves by stepQ or stepQ + 1 a step, so after j steps
// |q| <= |q0| + j (|stepQ| + 1); with that bound below 2^31 - 1 at j = rows, neither q, q + 1 nor
// -q leaves int32_t on any row.
bool SteppersFitInt32(const EdgeStepper (&s)[4], int64_t rows) {
  for (const EdgeStepper& e : s) {
    const int64_t q = e.q < 0 ? -e.q : e.q, step = (e.stepQ < 0 ? -e.stepQ : e.stepQ) + 1;
    if (q + rows * step >= INT32_MAX) return false;
  }
  return true;
}

// The rows [*first, *end) (offsets from the first row) narrowed to those a horizontal edge (a = 0)
// admits, u being its value on the first row: u + 256 b j >= 0.
void Rows(const Edge& edge, int64_t u, int64_t* first, int64_t* end) {
  const int64_t w = u >> kSubPixelBits, b = edge.b;  // b != 0: the edge is not degenerate
  if (b > 0) {
    *first = std::max(*first, -FloorDiv(w, b));
  } else {
    *end = std::min(*end, FloorDiv(w, -b) + 1);
  }
}

// Four samples' edge values side by side, and their coverage bits.
using SampleLanes [[gnu::vector_size(4 * sizeof(int32_t))]] = int32_t;
constexpr SampleLanes kSampleBits = {1, 2, 4, 8};

// What the rows of a triangle's rectangle share.
struct RowWork {
  // The arrays are filled by the caller, for the pattern's samples only.
  RowWork(const TriangleContext& c, const RasterTarget& t, int x, int n)
      : ctx(c), target(t), x0(x), samples(n), all(AllSamples(n)) {}
  const TriangleContext& ctx;
  const RasterTarget& target;
  int x0, samples;
  uint32_t all;
  int64_t offset[3][kMaxSamples], maxOffset[3];
  int64_t stepX[3];
  // The same in 32 bits where TestsFitInt32 holds for the call: the offsets in groups of
  // four samples (those past the pattern's count 0).
  int groups;
  SampleLanes offset32[3][kMaxSamples / 4];
  int32_t maxOffset32[3], stepX32[3];
};

// Whether the per-sample tests of a call fit in int32_t, row being the edges at the first row's
// pixel 0, over `steps` rows of `width` pixels. An edge function is affine in the position, so
// over the rectangle of pixel centres from (0, 0) to (width, steps), one column and one row past
// the last ones, its extremes lie at the corners. Every value the tests compute is the edge at
// one of those centres (a row's start, each pixel of a span and the one past it, the next row's
// start) plus a sample's offset or the largest offset, so corners of magnitude up to
// INT32_MAX - max |offset| bound them all. The step from pixel to pixel (256 a) is added on its
// own and is checked on its own.
bool TestsFitInt32(const RowWork& w, const int64_t (&row)[3], int64_t width, int64_t steps) {
  for (int e = 0; e < 3; ++e) {
    int64_t offsetLimit = 0;
    for (int i = 0; i < w.samples; ++i) offsetLimit = std::max(offsetLimit, w.offset[e][i] < 0 ? -w.offset[e][i] : w.offset[e][i]);
    const int64_t limit = INT32_MAX - offsetLimit;
    const int64_t across = w.stepX[e] * width;
    const int64_t down = w.ctx.tri->edges[e].b * kSubPixelOne * steps;
    for (const int64_t corner : {row[e], row[e] + across, row[e] + down, row[e] + across + down}) {
      if (corner > limit || corner < -limit) return false;
    }
    if (w.stepX[e] > INT32_MAX || w.stepX[e] < -INT32_MAX) return false;
  }
  return true;
}

// The covered pixels of rows [rowFirst, rowEnd) (offsets from row y0) to the routine. kOneBound:
// every sample lies at the centre, so the span where some sample may be inside is the span
// where all are and no pixel is tested. innerRows: the rows the worst samples' horizontal edge
// admits (all of them without one); outside them every pixel of the span is tested.
template <bool kOneBound, class Int>
void DrawRows(const RowWork& w, const Triangle& t, int y0, int64_t rowFirst, int64_t rowEnd, int64_t width,
              const int64_t (&rowAtFirst)[3], SpanStepper<Int> outer, SpanStepper<Int> inner, int64_t innerRowFirst,
              int64_t innerRowEnd) {
  const PixelRunFn shade = w.ctx.state->routine.run;
  // Covered pixels wait here until the run is full or the triangle is done. The count stays in
  // a local: the routine gets the run by reference, so a count kept in it would be reloaded
  // after every store into the run.
  PixelRun run;
  int count = 0;
  auto flush = [&] {
    run.count = count;
    shade(w.ctx, w.target, run);
    count = 0;
  };
  auto add = [&](int x, int y, uint32_t coverage) {
    run.x[count] = x;
    run.y[count] = y;
    run.coverage[count] = coverage;
    if (++count == kMaxRunPixels) flush();
  };
  // Whole pixels [k, end) of row y, a block at a time while the run has room for a block: a
  // fixed count of stores the compiler makes a few vector ones, past the span's end too (entries
  // past the run's count mean nothing), instead of a loop of the span's length per row.
  auto fill = [&](int64_t k, int64_t end, int y) {
    while (k < end) {
      if (count + kFillBlock > kMaxRunPixels) {
        add(w.x0 + static_cast<int>(k), y, w.all);
        ++k;
        continue;
      }
      const Block xs = static_cast<int32_t>(w.x0 + k) + kBlockRamp;
      const Block ys = Block{} + y, coverage = Block{} + static_cast<int32_t>(w.all);
      std::memcpy(run.x + count, &xs, sizeof xs);
      std::memcpy(run.y + count, &ys, sizeof ys);
      std::memcpy(run.coverage + count, &coverage, sizeof coverage);
      const int n = static_cast<int>(std::min<int64_t>(end - k, kFillBlock));
      k += n;
      count += n;
      if (count == kMaxRunPixels) flush();
    }
  };
  // The per-sample tests of pixels [k, end) of row y, with row the edges at the row's pixel 0:
  // in 32 bits four samples at a time where TestsFitInt32 allows it, else in 64 bits.
  auto test = [&](int64_t k, int64_t end, int y, const int64_t* row) {
    if constexpr (std::is_same_v<Int, int32_t>) {
      int32_t ev[3];
      for (int e = 0; e < 3; ++e) ev[e] = static_cast<int32_t>(row[e] + w.stepX[e] * k);
      for (; k < end; ++k) {
        if (ev[0] + w.maxOffset32[0] >= 0 && ev[1] + w.maxOffset32[1] >= 0 && ev[2] + w.maxOffset32[2] >= 0) {
          SampleLanes bits{};
          for (int g = 0; g < w.groups; ++g) {
            const SampleLanes inside = ((ev[0] + w.offset32[0][g]) >= 0) & ((ev[1] + w.offset32[1][g]) >= 0) &
                                       ((ev[2] + w.offset32[2][g]) >= 0);
            bits |= inside & (kSampleBits << (4 * g));
          }
          const uint32_t coverage = static_cast<uint32_t>(bits[0] | bits[1] | bits[2] | bits[3]) & w.all;
          if (coverage) add(w.x0 + static_cast<int>(k), y, coverage);
        }
        for (int e = 0; e < 3; ++e) ev[e] += w.stepX32[e];
      }
    } else {
      int64_t ev[3];
      for (int e = 0; e < 3; ++e) ev[e] = row[e] + w.stepX[e] * k;
      for (; k < end; ++k) {
        if (ev[0] + w.maxOffset[0] >= 0 && ev[1] + w.maxOffset[1] >= 0 && ev[2] + w.maxOffset[2] >= 0) {
          uint32_t coverage = 0;
          for (int i = 0; i < w.samples; ++i) {
            if (ev[0] + w.offset[0][i] >= 0 && ev[1] + w.offset[1][i] >= 0 && ev[2] + w.offset[2][i] >= 0) {
              coverage |= 1u << i;
            }
          }
          if (coverage) add(w.x0 + static_cast<int>(k), y, coverage);
        }
        for (int e = 0; e < 3; ++e) ev[e] += w.stepX[e];
      }
    }
  };

  int64_t row[3] = {rowAtFirst[0], rowAtFirst[1], rowAtFirst[2]};
  for (int64_t j = rowFirst; j < rowEnd; ++j) {
    const int y = y0 + static_cast<int>(j);
    int64_t first = 0, end = width;
    outer.Narrow(&first, &end);
    if constexpr (kOneBound) {
      fill(first, end, y);
    } else {
      if (first < end) {
        // The inner span lies within the outer one; where it is empty, every pixel is tested.
        int64_t innerFirst = end, innerEnd = end;
        if (j >= innerRowFirst && j < innerRowEnd) {
          innerFirst = first;
          inner.Narrow(&innerFirst, &innerEnd);
          innerFirst = std::min(innerFirst, end);
          innerEnd = std::max(innerEnd, innerFirst);
        }
        test(first, innerFirst, y, row);
        fill(innerFirst, innerEnd, y);
        test(innerEnd, end, y, row);
      }
      inner.NextRow();
      for (int e = 0; e < 3; ++e) row[e] += t.edges[e].b * kSubPixelOne;
    }
    outer.NextRow();
  }
  if (count) flush();
}

}  // namespace

void RasterTriangle(const TriangleContext& ctx, const RasterTarget& target, const PixelRect& rect) {
  const Triangle& t = *ctx.tri;
  const SamplePattern& pattern = *ctx.pattern;
  const int samples = ctx.state->samples;
  const int x0 = std::max(t.minX, rect.x0), x1 = std::min(t.maxX + 1, rect.x1);
  const int y0 = std::max(t.minY, rect.y0), y1 = std::min(t.maxY + 1, rect.y1);
  if (x0 >= x1 || y0 >= y1) return;

  RowWork w(ctx, target, x0, samples);
  // Per edge: each sample's offset from the centre value, and the extremes over the samples.
  int64_t minOffset[3];
  bool oneBound = true;
  for (int e = 0; e < 3; ++e) {
    const Edge& edge = t.edges[e];
    for (int i = 0; i < samples; ++i) {
      w.offset[e][i] = edge.a * pattern.dx[i] + edge.b * pattern.dy[i];
      w.maxOffset[e] = i == 0 ? w.offset[e][i] : std::max(w.maxOffset[e], w.offset[e][i]);
      minOffset[e] = i == 0 ? w.offset[e][i] : std::min(minOffset[e], w.offset[e][i]);
    }
    w.stepX[e] = edge.a * kSubPixelOne;
    oneBound = oneBound && minOffset[e] == w.maxOffset[e];
  }

  // Each edge at pixel x0 of row y0, and the rows its horizontal edge admits: for the best
  // sample of each edge (some sample of the pixel can be inside) and for the worst (every sample
  // is).
  int64_t row[3], best[3], worst[3];
  int64_t rowFirst = 0, rowEnd = y1 - y0, innerRowFirst = 0, innerRowEnd = rowEnd;
  for (int e = 0; e < 3; ++e) {
    const Edge& edge = t.edges[e];
    row[e] = edge.a * (static_cast<int64_t>(x0) * kSubPixelOne) + edge.b * (static_cast<int64_t>(y0) * kSubPixelOne) +
             edge.c;
    best[e] = row[e] + w.maxOffset[e];
    worst[e] = row[e] + minOffset[e];
    if (edge.a == 0) {
      Rows(edge, best[e], &rowFirst, &rowEnd);
      Rows(edge, worst[e], &innerRowFirst, &innerRowEnd);
    }
  }
  if (rowFirst >= rowEnd) return;
  // The steppers start on the first row drawn.
  for (int e = 0; e < 3; ++e) {
    const int64_t skip = t.edges[e].b * kSubPixelOne * rowFirst;
    row[e] += skip;
    best[e] += skip;
    worst[e] += skip;
  }
  EdgeStepper outer[4], inner[4];
  MakeSteppers(best, t.edges, outer);
  const int64_t width = x1 - x0, steps = rowEnd - rowFirst;
  if (oneBound) {
    if (SteppersFitInt32(outer, steps)) {
      const SpanStepper<int32_t> o(outer);
      DrawRows<true>(w, t, y0, rowFirst, rowEnd, width, row, o, o, 0, 0);
    } else {
      const SpanStepper<int64_t> o(outer);
      DrawRows<true>(w, t, y0, rowFirst, rowEnd, width, row, o, o, 0, 0);
    }
    return;
  }
  MakeSteppers(worst, t.edges, inner);
  if (SteppersFitInt32(outer, steps) && SteppersFitInt32(inner, steps) && TestsFitInt32(w, row, width, steps)) {
    w.groups = (samples + 3) / 4;
    for (int e = 0; e < 3; ++e) {
      for (int i = 0; i < 4 * w.groups; ++i) w.offset32[e][i / 4][i % 4] = i < samples ? static_cast<int32_t>(w.offset[e][i]) : 0;
      w.maxOffset32[e] = static_cast<int32_t>(w.maxOffset[e]);
      w.stepX32[e] = static_cast<int32_t>(w.stepX[e]);
    }
    DrawRows<false>(w, t, y0, rowFirst, rowEnd, width, row, SpanStepper<int32_t>(outer), SpanStepper<int32_t>(inner),
                    innerRowFirst, innerRowEnd);
  } else {
    DrawRows<false>(w, t, y0, rowFirst, rowEnd, width, row, SpanStepper<int64_t>(outer), SpanStepper<int64_t>(inner),
                    innerRowFirst, innerRowEnd);
  }
}

}  // namespace d3d8::raster
