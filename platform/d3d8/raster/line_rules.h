// Which pixels a one-pixel point and an aliased line cover, in 1/256 pixel fixed point with
// pixel centres on integer coordinates.
//
// A point covers the one pixel whose centre lies in the square [x - 1/2, x + 1/2) x
// [y - 1/2, y + 1/2) around it: the triangles' top-left rule applied to a pixel-sized square.
//
// A line follows the diamond-exit rule: it draws a pixel when it leaves the pixel's diamond
// (|dx| + |dy| < 1/2 around the centre), so it draws one pixel per column of an x-major line
// (|dx| >= |dy|) or per row of a y-major one, its start pixel when it starts inside a diamond and
// leaves it, and never the pixel whose diamond holds its end: the lines of a strip draw their
// shared vertices once. Where the line passes exactly between two diamonds on its minor axis, one
// of them owns the corner they share: the bottom corner for x-major lines, the left corner for
// y-major ones.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/d3d8/raster/sample_pattern.h"

namespace d3d8::raster {

// Endpoints in 1/256 pixel.
struct FixedSegment {
  int64_t x0, y0, x1, y1;
};

namespace line_rules {

// floor(a / b) and ceil(a / b) for b > 0.
inline int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

constexpr int64_t kHalf = kSubPixelOne / 2;

// The pixel centre nearest to v on the major axis.
inline int64_t MajorOwner(int64_t v) { return FloorDiv(v + kHalf, kSubPixelOne); }

// The pixel that owns v on the minor axis: c - 1/2 < v <= c + 1/2 for x-major lines (the bottom
// corner), c - 1/2 <= v < c + 1/2 for y-major ones (the left corner).
inline int64_t MinorOwner(int64_t v, bool xMajor) {
  return xMajor ? CeilDiv(v - kHalf, kSubPixelOne) : FloorDiv(v + kHalf, kSubPixelOne);
}

// Whether (a, b), on the (major, minor) axes of the line, lies in the diamond of pixel (ca, cb)
// with the corner the diamond owns.
inline bool InDiamond(int64_t a, int64_t b, int64_t ca, int64_t cb, bool xMajor) {
  const int64_t da = a - ca * kSubPixelOne, db = b - cb * kSubPixelOne;
  return std::llabs(da) + std::llabs(db) < kHalf || (da == 0 && db == (xMajor ? kHalf : -kHalf));
}

}  // namespace line_rules

// The pixel a point at (x, y) covers.
inline void PointPixel(int64_t x, int64_t y, int* px, int* py) {
  // The centre c with x - 1/2 <= c < x + 1/2: ceil(x - 1/2).
  *px = static_cast<int>(line_rules::CeilDiv(x - line_rules::kHalf, kSubPixelOne));
  *py = static_cast<int>(line_rules::CeilDiv(y - line_rules::kHalf, kSubPixelOne));
}

// Calls visit(x, y) for every pixel the line draws whose centre lies in [x0, x1) x [y0, y1), in
// the order the line passes them. A line whose ends snap to one point draws nothing.
template <class Visit>
void VisitLinePixels(const FixedSegment& s, int x0, int y0, int x1, int y1, Visit&& visit) {
  using line_rules::CeilDiv;
  using line_rules::FloorDiv;
  using line_rules::kHalf;
  const bool xMajor = std::llabs(s.x1 - s.x0) >= std::llabs(s.y1 - s.y0);
  // Work on (major, minor) coordinates; out() turns a pixel back into (x, y).
  const int64_t a0 = xMajor ? s.x0 : s.y0, b0 = xMajor ? s.y0 : s.x0;
  const int64_t a1 = xMajor ? s.x1 : s.y1, b1 = xMajor ? s.y1 : s.x1;
  const int64_t lowA = xMajor ? x0 : y0, highA = xMajor ? x1 : y1;  // the rectangle, major axis
  const int64_t lowB = xMajor ? y0 : x0, highB = xMajor ? y1 : x1;
  auto out = [&](int64_t ca, int64_t cb) {
    if (ca < lowA || ca >= highA || cb < lowB || cb >= highB) return;
    if (xMajor) {
      visit(static_cast<int>(ca), static_cast<int>(cb));
    } else {
      visit(static_cast<int>(cb), static_cast<int>(ca));
    }
  };
  auto diamondOf = [&](int64_t a, int64_t b, int64_t* ca, int64_t* cb) {
    *ca = line_rules::MajorOwner(a);
    *cb = line_rules::MinorOwner(b, xMajor);
    return line_rules::InDiamond(a, b, *ca, *cb, xMajor);
  };
  const int64_t da = a1 - a0, db = b1 - b0;
  if (da == 0) return;  // |da| >= |db|: both ends snap to one point

  // The pixel whose diamond holds the end is never drawn.
  int64_t endA, endB;
  const bool endInside = diamondOf(a1, b1, &endA, &endB);
  auto isEnd = [&](int64_t ca, int64_t cb) { return endInside && ca == endA && cb == endB; };

  // Columns (on the major axis) whose centre the line passes, in the order it passes them.
  const int64_t first = CeilDiv(std::min(a0, a1), kSubPixelOne), last = FloorDiv(std::max(a0, a1), kSubPixelOne);
  // A start inside a diamond before the first column: the line leaves it before any column.
  int64_t startA, startB;
  if (diamondOf(a0, b0, &startA, &startB) && (startA < first || startA > last) && !isEnd(startA, startB)) {
    out(startA, startB);
  }
  // Along the major axis the line crosses each column once, at minor coordinate
  // b = b0 + (c - a0) db / da, which belongs to the pixel MinorOwner() gives; computed exactly.
  const int64_t sign = da > 0 ? 1 : -1;
  int64_t from = da > 0 ? first : last, to = da > 0 ? last : first;
  // Only the columns inside the rectangle.
  if (da > 0) {
    from = std::max(from, lowA);
    to = std::min(to, highA - 1);
  } else {
    from = std::min(from, highA - 1);
    to = std::max(to, lowA);
  }
  const int64_t denominator = kSubPixelOne * da * sign;
  for (int64_t c = from; da > 0 ? c <= to : c >= to; c += sign) {
    const int64_t crossing = (c * kSubPixelOne - a0) * db * sign;  // (b - b0) |da|
    const int64_t cb = xMajor ? CeilDiv((b0 - kHalf) * da * sign + crossing, denominator)
                              : FloorDiv((b0 + kHalf) * da * sign + crossing, denominator);
    if (!isEnd(c, cb)) out(c, cb);
  }
}

}  // namespace d3d8::raster
