// Sample positions: for n samples, n cells of a 16x16 grid over the pixel, one per row and one per
// column (n-rooks), picked to keep the nearest two samples far apart, also across the borders of
// neighbouring pixels. A sample sits at its cell's centre, so none lies on a pixel edge.
#include "platform/d3d8/raster/sample_pattern.h"

#include <algorithm>

namespace d3d8::raster {

namespace {

struct Cell {
  int x, y;  // 0..15, left to right and top to bottom
};

struct CellPattern {
  int count;
  Cell cells[kMaxSamples];
};

// Grid cells per sample count (one sample: the pixel centre, handled separately).
constexpr CellPattern kCellPatterns[] = {
    {2, {{4, 4}, {12, 12}}},
    {3, {{2, 8}, {8, 2}, {13, 13}}},
    {4, {{2, 6}, {6, 10}, {10, 2}, {14, 14}}},  // rotated grid
    {5, {{1, 14}, {4, 4}, {8, 11}, {11, 1}, {14, 8}}},
    {6, {{1, 1}, {4, 12}, {6, 4}, {9, 9}, {12, 14}, {14, 6}}},
    {7, {{1, 14}, {3, 3}, {5, 10}, {8, 5}, {10, 12}, {12, 1}, {14, 8}}},
    {8, {{1, 9}, {3, 15}, {5, 5}, {7, 11}, {9, 1}, {11, 7}, {13, 13}, {15, 3}}},
    {9, {{0, 2}, {2, 8}, {4, 4}, {6, 15}, {8, 11}, {9, 6}, {11, 0}, {13, 9}, {15, 13}}},
    {10, {{0, 5}, {2, 0}, {4, 7}, {5, 12}, {7, 4}, {8, 8}, {10, 15}, {12, 10}, {13, 2}, {15, 13}}},
    {11, {{0, 3}, {2, 13}, {3, 6}, {5, 2}, {6, 8}, {8, 15}, {9, 5}, {10, 9}, {12, 12}, {13, 0}, {15, 10}}},
    {12, {{0, 0}, {2, 12}, {3, 3}, {4, 7}, {6, 14}, {7, 4}, {8, 11}, {10, 2}, {11, 8}, {12, 15}, {14, 6}, {15, 10}}},
    {13, {{0, 5}, {1, 12}, {3, 9}, {4, 6}, {5, 14}, {6, 3}, {8, 15}, {9, 10}, {10, 4}, {11, 0}, {12, 11}, {14, 1},
          {15, 8}}},
    {14, {{0, 9}, {1, 2}, {2, 15}, {4, 8}, {5, 0}, {6, 12}, {7, 7}, {8, 4}, {9, 14}, {10, 1}, {12, 6}, {13, 10},
          {14, 13}, {15, 5}}},
    {15, {{0, 2}, {1, 5}, {2, 13}, {3, 3}, {4, 9}, {5, 15}, {6, 11}, {8, 1}, {9, 12}, {10, 4}, {11, 8}, {12, 0},
          {13, 10}, {14, 6}, {15, 14}}},
    {16, {{0, 10}, {1, 6}, {2, 2}, {3, 14}, {4, 7}, {5, 3}, {6, 11}, {7, 15}, {8, 5}, {9, 12}, {10, 9}, {11, 0},
          {12, 4}, {13, 8}, {14, 1}, {15, 13}}},
};

// Cell centre to an offset from the pixel centre: cell c spans [c, c + 1) / 16 of the pixel,
// so its centre is (c + 0.5) / 16 - 0.5 pixel = (16 c - 120) / 256.
constexpr int CellOffset(int c) { return 16 * c - 120; }

struct PatternTable {
  SamplePattern patterns[kMaxSamples + 1];
  PatternTable() {
    for (SamplePattern& p : patterns) p = SamplePattern{1, {0}, {0}, 0, 0, 0, 0};
    for (const CellPattern& c : kCellPatterns) {
      SamplePattern& p = patterns[c.count];
      p.count = c.count;
      for (int i = 0; i < c.count; ++i) {
        p.dx[i] = CellOffset(c.cells[i].x);
        p.dy[i] = CellOffset(c.cells[i].y);
      }
      p.minDx = *std::min_element(p.dx, p.dx + p.count);
      p.maxDx = *std::max_element(p.dx, p.dx + p.count);
      p.minDy = *std::min_element(p.dy, p.dy + p.count);
      p.maxDy = *std::max_element(p.dy, p.dy + p.count);
    }
  }
};

const PatternTable kTable;

}  // namespace

const SamplePattern& SamplePatternFor(int samples) { return kTable.patterns[std::clamp(samples, 1, kMaxSamples)]; }

}  // namespace d3d8::raster
