// The fast rasteriser: per row, the span where samples can be inside and the span where all of a
// pixel's samples are, both stepped from row to row in integers with no division; pixels between
// the two get the per-sample tests, pixels of the inner span are wholly covered. The steppers and
// the tests run in 32 bits, several lanes at once, where every value a tile's rows reach fits,
// and in 64 bits elsewhere; both are exact. Covered pixels go to the draw's pixel routine a run
// at a time.
#include "platform/d3d8/raster/raster.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/setup.h"

namespace d3d8::raster {

namespace {

// Pixels of an inner span written to the run at once, as vectors of that many lanes.
constexpr int kFillBlock = 8;
using Block [[gnu::vector_size(kFillBlock * sizeof(int32_t))]] = int32_t;
constexpr Block kBlockRamp = {0, 1, 2, 3, 4, 5, 6, 7};
static_assert(kMaxRunPixels % kFillBlock == 0, "a run holds whole blocks");

// floor(a / b) and the remainder a - b floor(a / b), in [0, b), for b > 0: one division (the
// remainder taken from the quotient, not from a second one) and no branch.
void FloorDivMod(int64_t a, int64_t b, int64_t* q, int64_t* r) {
  const int64_t truncated = a / b, rest = a - truncated * b;
  const int64_t below = rest >> 63;  // all ones where the quotient was rounded up towards 0
  *q = truncated + below;
  *r = rest + (b & below);
}

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q, r;
  FloorDivMod(a, b, &q, &r);
  return q;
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
    FloorDivMod(b, d, &stepQ, &stepR);
    Start(u);
  }
  // The same edge's stepper from another value u on the first row (another sample position):
  // the step, which depends on the edge alone, is kept.
  EdgeStepper(int64_t u, const EdgeStepper& sameEdge) : d(sameEdge.d), stepQ(sameEdge.stepQ), stepR(sameEdge.stepR) {
    Start(u);
  }

 private:
  // q and r of W = floor(u / 256).
  void Start(int64_t u) { FloorDivMod(u >> kSubPixelBits, d, &q, &r); }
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

  // The pixel offsets [*first, *end) of the row narrowed to those inside every sloped edge, in
  // Int: the bounds SteppersFitInt32 checks keep -q and q + 1 inside it.
  void Narrow(Int* first, Int* end) const {
    *first = std::max({*first, static_cast<Int>(-q[0]), static_cast<Int>(-q[1])});
    *end = std::min({*end, static_cast<Int>(q[2] + 1), static_cast<Int>(q[3] + 1)});
  }

  void NextRow() {
    q += stepQ;
    r += stepR;
    const Lanes carry = r >= d;  // all ones (-1) where the remainder reached the divisor
    q -= carry;
    r -= d & carry;
  }
};

// Which edge each lane of a SpanStepper follows, by the signs of the edges' a: those with a > 0
// in lanes 0 and 1, those with a < 0 in lanes 2 and 3, in edge order, an edge alone of its kind
// in both of its lanes. Looked up rather than branched on: the signs change from one triangle
// to the next. A triangle has an edge of each kind (its a sum to 0 and are not all 0); the
// patterns without one are never looked up.
constexpr int SignKey(int64_t a0, int64_t a1, int64_t a2) {
  auto sign = [](int64_t a) { return static_cast<int>(a > 0) + 2 * static_cast<int>(a < 0); };
  return sign(a0) + 3 * sign(a1) + 9 * sign(a2);
}
struct LaneEdges {
  int8_t edge[4];
};
constexpr std::array<LaneEdges, 27> kLaneEdges = [] {
  std::array<LaneEdges, 27> table{};
  for (int key = 0; key < 27; ++key) {
    LaneEdges& lanes = table[key];
    int starts = 0, ends = 2;
    for (int e = 0, signs = key; e < 3; ++e, signs /= 3) {
      if (signs % 3 == 1 && starts < 2) lanes.edge[starts++] = static_cast<int8_t>(e);
      if (signs % 3 == 2 && ends < 4) lanes.edge[ends++] = static_cast<int8_t>(e);
    }
    if (starts == 1) lanes.edge[1] = lanes.edge[0];
    if (ends == 3) lanes.edge[3] = lanes.edge[2];
  }
  return table;
}();

// The steppers of one sample position, u being each edge's value at pixel 0 of the first row:
// perEdge for each edge (a horizontal one's made with a divisor of 1 and read by no lane, Rows
// bounding it) and out for each lane. With `sameEdges` (another sample position's perEdge, of the
// same triangle) the steps are taken over rather than divided out again.
void MakeSteppers(const int64_t (&u)[3], const Edge (&edges)[3], const LaneEdges& lanes, EdgeStepper (&perEdge)[3],
                  EdgeStepper (&out)[4], const EdgeStepper (*sameEdges)[3] = nullptr) {
  for (int e = 0; e < 3; ++e) {
    perEdge[e] = sameEdges ? EdgeStepper(u[e], (*sameEdges)[e])
                           : EdgeStepper(u[e], edges[e].a == 0 ? 1 : edges[e].a, edges[e].b);
  }
  for (int i = 0; i < 4; ++i) out[i] = perEdge[lanes.edge[i]];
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

// Four samples' edge values side by side.
using SampleLanes [[gnu::vector_size(4 * sizeof(int32_t))]] = int32_t;

// Bit i set where lane i of a comparison's result is (all ones).
inline uint32_t LaneBits(SampleLanes inside) {
#if defined(__SSE2__)
  return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(reinterpret_cast<__m128i>(inside))));
#else
  const SampleLanes bits = inside & SampleLanes{1, 2, 4, 8};
  return static_cast<uint32_t>(bits[0] | bits[1] | bits[2] | bits[3]);
#endif
}

// What the rows of a triangle's rectangle share.
struct RowWork {
  // The arrays are filled by the caller, for the pattern's samples only.
  RowWork(const TriangleContext& c, const RasterTarget& t, int x, int n)
      : ctx(c), target(t), x0(x), samples(n), all(AllSamples(n)) {}
  const TriangleContext& ctx;
  const RasterTarget& target;
  int x0, samples;
  uint32_t all;
  int64_t offset[3][kMaxSamples];
  int64_t stepX[3];
  // The same in 32 bits where TestsFitInt32 holds for the call: the offsets in groups of
  // four samples (those past the pattern's count 0).
  int groups;
  SampleLanes offset32[3][kMaxSamples / 4];
  int32_t stepX32[3];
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
  // Covered pixels wait here until the run is full and another comes, or the triangle is done.
  // The count stays in a local: the routine gets the run by reference, so a count kept in it
  // would be reloaded after every store into the run.
  PixelRun run;
  int count = 0;
  auto flush = [&] {
    run.count = count;
    shade(w.ctx, w.target, run);
    count = 0;
  };
  // Whole pixels [k, end) of row y, a block at a time: a fixed count of stores the compiler
  // makes a few vector ones, past the span's end too (entries past the run's count mean nothing),
  // instead of a loop of the span's length per row. The first block of a row is written whatever
  // the span's length, even when it is empty, so that the common row (a span within one block)
  // takes no branch on its length. With one bound every pixel is whole, and the run's coverage
  // is written once, before any row.
  const Block all = Block{} + static_cast<int32_t>(w.all);
  if constexpr (kOneBound) {
    for (int i = 0; i < kMaxRunPixels; i += kFillBlock) std::memcpy(run.coverage + i, &all, sizeof all);
  }
  auto block = [&](Int k, Int n, int y) {
    const Block xs = static_cast<int32_t>(w.x0 + k) + kBlockRamp;
    const Block ys = Block{} + y;
    std::memcpy(run.x + count, &xs, sizeof xs);
    std::memcpy(run.y + count, &ys, sizeof ys);
    if constexpr (!kOneBound) std::memcpy(run.coverage + count, &all, sizeof all);
    count += static_cast<int>(std::min<Int>(n, kFillBlock));
  };
  auto fill = [&](Int k, Int end, int y) {
    // k >= 0 and end <= width, but an empty span may lie anywhere: kept within [0, width].
    end = std::max<Int>(end, 0);
    k = std::min(k, end);
    const Int n = end - k;
    Int i = 0;
    if (count <= kMaxRunPixels - kFillBlock) {
      block(k, n, y);
      i = kFillBlock;
    }
    // Longer spans, and rows that meet the run's end: a block while the run has room for one, the
    // run's last entries one at a time, so that every run but a triangle's last is full.
    while (i < n) {
      if (count == kMaxRunPixels) flush();
      if (count <= kMaxRunPixels - kFillBlock) {
        block(k + i, n - i, y);
        i += kFillBlock;
        continue;
      }
      run.x[count] = w.x0 + static_cast<int>(k + i);
      run.y[count] = y;
      if constexpr (!kOneBound) run.coverage[count] = w.all;
      ++count;
      ++i;
    }
  };
  // The per-sample tests of pixels [k, end) of row y, with row the edges at the row's pixel 0:
  // in 32 bits four samples at a time where TestsFitInt32 allows it, else in 64 bits. Pixels of
  // the outer span have some sample inside each edge, by the steppers' bounds, but may have none
  // inside all three: each pixel's entry is written and kept where its coverage is not empty.
  auto keep = [&](Int k, int y, uint32_t coverage) {
    if (count == kMaxRunPixels) flush();
    run.x[count] = w.x0 + static_cast<int>(k);
    run.y[count] = y;
    run.coverage[count] = coverage;
    count += coverage != 0;
  };
  auto test = [&](Int k, Int end, int y, const int64_t* row) {
    if constexpr (std::is_same_v<Int, int32_t>) {
      auto pixels = [&](auto groups) {
        int32_t ev[3];
        for (int e = 0; e < 3; ++e) ev[e] = static_cast<int32_t>(row[e] + w.stepX[e] * k);
        for (; k < end; ++k) {
          uint32_t coverage = 0;
          for (int g = 0; g < groups; ++g) {
            const SampleLanes inside = ((ev[0] + w.offset32[0][g]) >= 0) & ((ev[1] + w.offset32[1][g]) >= 0) &
                                       ((ev[2] + w.offset32[2][g]) >= 0);
            coverage |= LaneBits(inside) << (4 * g);
          }
          keep(k, y, coverage & w.all);
          for (int e = 0; e < 3; ++e) ev[e] += w.stepX32[e];
        }
      };
      if (w.groups == 1) {
        pixels(std::integral_constant<int, 1>{});
      } else {
        pixels(w.groups);
      }
    } else {
      int64_t ev[3];
      for (int e = 0; e < 3; ++e) ev[e] = row[e] + w.stepX[e] * k;
      for (; k < end; ++k) {
        uint32_t coverage = 0;
        for (int i = 0; i < w.samples; ++i) {
          if (ev[0] + w.offset[0][i] >= 0 && ev[1] + w.offset[1][i] >= 0 && ev[2] + w.offset[2][i] >= 0) {
            coverage |= 1u << i;
          }
        }
        keep(k, y, coverage);
        for (int e = 0; e < 3; ++e) ev[e] += w.stepX[e];
      }
    }
  };

  if constexpr (kOneBound) {
    for (int64_t j = rowFirst; j < rowEnd; ++j) {
      Int first = 0, end = static_cast<Int>(width);
      outer.Narrow(&first, &end);
      fill(first, end, y0 + static_cast<int>(j));
      outer.NextRow();
    }
  } else {
    int64_t row[3] = {rowAtFirst[0], rowAtFirst[1], rowAtFirst[2]};
    for (int64_t j = rowFirst; j < rowEnd; ++j) {
      const int y = y0 + static_cast<int>(j);
      Int first = 0, end = static_cast<Int>(width);
      outer.Narrow(&first, &end);
      if (first < end) {
        // The inner span lies within the outer one; where it is empty, every pixel is tested.
        Int innerFirst = end, innerEnd = end;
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
      outer.NextRow();
    }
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
  int64_t minOffset[3], maxOffset[3];
  bool oneBound = true;
  for (int e = 0; e < 3; ++e) {
    const Edge& edge = t.edges[e];
    for (int i = 0; i < samples; ++i) {
      w.offset[e][i] = edge.a * pattern.dx[i] + edge.b * pattern.dy[i];
      maxOffset[e] = i == 0 ? w.offset[e][i] : std::max(maxOffset[e], w.offset[e][i]);
      minOffset[e] = i == 0 ? w.offset[e][i] : std::min(minOffset[e], w.offset[e][i]);
    }
    w.stepX[e] = edge.a * kSubPixelOne;
    oneBound = oneBound && minOffset[e] == maxOffset[e];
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
    best[e] = row[e] + maxOffset[e];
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
  const LaneEdges& lanes = kLaneEdges[SignKey(t.edges[0].a, t.edges[1].a, t.edges[2].a)];
  EdgeStepper outerEdges[3], innerEdges[3], outer[4], inner[4];
  MakeSteppers(best, t.edges, lanes, outerEdges, outer);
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
  MakeSteppers(worst, t.edges, lanes, innerEdges, inner, &outerEdges);
  if (SteppersFitInt32(outer, steps) && SteppersFitInt32(inner, steps) && TestsFitInt32(w, row, width, steps)) {
    w.groups = (samples + 3) / 4;
    for (int e = 0; e < 3; ++e) {
      for (int i = 0; i < 4 * w.groups; ++i) w.offset32[e][i / 4][i % 4] = i < samples ? static_cast<int32_t>(w.offset[e][i]) : 0;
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
