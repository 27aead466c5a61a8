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

// One bit per plane the position lies outside of (0 when inside all of them).
uint32_t Outcode(const float position[4]);

// Clips the triangle a, b, c against the planes in `planes` (outcode bits), one plane at a time.
// Writes the polygon to out (kMaxClipVertices entries) and returns its vertex count: 0 when
// nothing is left.
int ClipTriangle(const ShadedVertex& a, const ShadedVertex& b, const ShadedVertex& c, uint32_t planes,
                 ShadedVertex* out);

// Cuts the line a -> b to the part inside the planes in `planes`; false when nothing is left.
// The ends keep their order.
bool ClipLine(const ShadedVertex& a, const ShadedVertex& b, uint32_t planes, ShadedVertex* outA, ShadedVertex* outB);

}  // namespace d3d8::raster
