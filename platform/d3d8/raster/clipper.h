// Homogeneous clipping of triangles and lines against 0 <= z <= w and a guard band around the
// viewport.
#pragma once

#include <cstdint>

#include "platform/d3d8/raster/vertex.h"

namespace d3d8::raster {

// x and y may reach this many w either side before a triangle is cut; inside it the rasteriser
// scissors to the viewport instead.
constexpr float kGuardBand = 4.0f;

// Clipping against six planes adds at most one vertex per plane.
constexpr int kMaxClipVertices = 3 + 6;

// One bit per plane the position lies outside of (0 when inside all of them), in the order of
// the clipper's planes: near (z >= 0), far (z <= w), left (x >= -g w), right (x <= g w), bottom
// (y >= -g w), top (y <= g w). For a finite position; inline for the loop that converts every
// vertex of a draw. Each test has the same sign as the clipper's distance to that plane.
inline uint32_t Outcode(const float p[4]) {
  const float x = p[0], y = p[1], z = p[2], w = p[3], g = kGuardBand * w;
  return static_cast<uint32_t>(!(z >= 0.0f)) | static_cast<uint32_t>(!(w - z >= 0.0f)) << 1 |
         static_cast<uint32_t>(!(x + g >= 0.0f)) << 2 | static_cast<uint32_t>(!(g - x >= 0.0f)) << 3 |
         static_cast<uint32_t>(!(y + g >= 0.0f)) << 4 | static_cast<uint32_t>(!(g - y >= 0.0f)) << 5;
}

// Clips the triangle a, b, c against the planes in `planes` (outcode bits), one plane at a time.
// Writes the polygon to out (kMaxClipVertices entries) and returns its vertex count: 0 when
// nothing is left.
int ClipTriangle(const ShadedVertex& a, const ShadedVertex& b, const ShadedVertex& c, uint32_t planes,
                 ShadedVertex* out);

// Cuts the line a -> b to the part inside the planes in `planes`; false when nothing is left.
// The ends keep their order.
bool ClipLine(const ShadedVertex& a, const ShadedVertex& b, uint32_t planes, ShadedVertex* outA, ShadedVertex* outB);

}  // namespace d3d8::raster
