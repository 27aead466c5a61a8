// Setup: viewport transform, snapping to fixed point, culling, edge functions with the fill rule,
// and the planes of the attributes; for triangles, and for the lines and points whose pixels
// line_rules.h decides.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/line_rules.h"
#include "platform/d3d8/raster/vertex.h"

namespace d3d8::raster {

// A value over the screen: value(x, y) = (at0 + ddy * (y - refY)) + ddx * (x - refX), evaluated in
// exactly this order everywhere, so that any rasteriser gets the same bits for the same pixel.
struct Plane {
  float at0, ddx, ddy;
};

inline float EvalPlane(const Plane& p, float fx, float fy) { return (p.at0 + p.ddy * fy) + p.ddx * fx; }
inline float EvalPlaneRow(const Plane& p, float fy) { return p.at0 + p.ddy * fy; }

// E(px, py) = a px + b py + c over coordinates in 1/256 pixel, exact in 64 bits; a sample is
// inside when E >= 0 for all three edges (the fill rule's tie-break is folded into c).
struct Edge {
  int64_t a, b, c;
};

// A vertex after the viewport transform: screen x, y in pixels, depth in [MinZ, MaxZ], q = 1/w.
struct ScreenVertex {
  float x, y, z, q;
  const ShadedVertex* attributes;
};

struct Triangle {
  // Triangle{} holds zeros; Triangle(kUnset) leaves every field for setup to write, which writes
  // what a draw reads.
  enum Unset { kUnset };
  Triangle() = default;
  explicit Triangle(Unset) {}

  Edge edges[3];
  int minX, minY, maxX, maxY;  // pixels it may touch, inclusive, inside the viewport
  float refX, refY;            // where the planes are anchored, in pixels
  Plane z;                     // depth, linear in screen space
  Plane q;                     // 1/w; the planes below hold attribute / w
  Plane diffuse[4];
  Plane specular[4];
  Plane tex[kMaxTexCoordSets][2];
  Plane fog;  // the vertices' fog factors, for fog without a table mode
  // Colours that do not vary over the triangle (flat shading, or equal at all three vertices),
  // as 0xAARRGGBB; the planes above are not set up for them. A colour that varies leaves its
  // word 0.
  bool constantDiffuse, constantSpecular;
  uint32_t flatDiffuse, flatSpecular;
};

// Screen position of a clip-space vertex (D3D8: x_s = X + (x/w + 1) W/2, y_s = Y + (1 - y/w) H/2,
// z_s = MinZ + z/w (MaxZ - MinZ)), or of a pre-transformed one. This, UsableVertex and Fix are
// inline for the loop that converts every vertex of a draw.
inline ScreenVertex ToScreen(const DrawState& s, const ShadedVertex& v, bool pretransformed) {
  if (pretransformed) return ScreenVertex{v.position[0], v.position[1], v.position[2], v.position[3], &v};
  const float q = 1.0f / v.position[3];
  return ScreenVertex{s.viewportX + (v.position[0] * q + 1.0f) * s.viewportWidth * 0.5f,
                      s.viewportY + (1.0f - v.position[1] * q) * s.viewportHeight * 0.5f,
                      s.minZ + v.position[2] * q * (s.maxZ - s.minZ), q, &v};
}

// Screen coordinates beyond this many pixels are rejected, which keeps every edge function
// product well inside 64 bits.
constexpr float kMaxScreenCoordinate = static_cast<float>(1 << 20);

// Whether setup can take the vertex: finite values, 1/w above 0, and not too far out for fixed
// point.
inline bool UsableVertex(const ScreenVertex& v) {
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.q) || !(v.q > 0.0f)) {
    return false;
  }
  return std::fabs(v.x) <= kMaxScreenCoordinate && std::fabs(v.y) <= kMaxScreenCoordinate;
}

// A screen coordinate in fixed point (1/256 pixel), rounded to nearest.
inline int64_t SnapToFixed(float f) { return std::llrint(static_cast<double>(f) * kSubPixelOne); }

// A screen vertex's position snapped to fixed point (1/256 pixel), found once for every triangle
// that shares the vertex; usable is false (and x, y unset) where setup cannot take the vertex:
// its values are not finite, 1/w is not above 0, or it lies too far out for fixed point.
struct FixedPosition {
  bool usable;
  int64_t x, y;
};
inline FixedPosition Fix(const ScreenVertex& v) {
  if (!UsableVertex(v)) return FixedPosition{false, 0, 0};
  return FixedPosition{true, SnapToFixed(v.x), SnapToFixed(v.y)};
}

// False when the triangle draws nothing: culled, degenerate, outside the viewport, or with a
// vertex that is not usable. p[k] is v[k]'s fixed position.
bool SetupTriangle(const DrawState& state, const ScreenVertex* const (&v)[3], const FixedPosition* const (&p)[3],
                   const ShadedVertex& provoking, Triangle* out);

// SetupTriangle's first test, from the fixed positions alone: false for a triangle with a vertex
// that is not usable, without area, or culled by its winding. Inline, so that the many triangles
// it rejects (the back faces) cost no setup call and no record. *area is twice the signed area,
// positive for a triangle that looks clockwise on screen (y down).
inline bool FacingTriangle(const DrawState& s, const FixedPosition* const (&p)[3], int64_t* area) {
  if (!p[0]->usable || !p[1]->usable || !p[2]->usable) return false;
  *area = (p[1]->x - p[0]->x) * (p[2]->y - p[0]->y) - (p[2]->x - p[0]->x) * (p[1]->y - p[0]->y);
  if (*area == 0) return false;
  if (s.cull == D3DCULL_CW) return *area < 0;
  if (s.cull == D3DCULL_CCW) return *area > 0;
  return true;
}

// The rest of SetupTriangle, for a triangle FacingTriangle accepted with this area.
bool SetupFacingTriangle(const DrawState& state, const ScreenVertex* const (&v)[3],
                         const FixedPosition* const (&p)[3], int64_t area, const ShadedVertex& provoking,
                         Triangle* out);

// A line's ends snapped to fixed point and its planes: values along the line's major axis, constant
// across it; the box is the pixels it may draw and the edges are not set. False as for triangles.
bool SetupLine(const DrawState& state, const ScreenVertex (&v)[2], const ShadedVertex& provoking, FixedSegment* segment,
               Triangle* out);

// A point's pixel as the box of `out` (minX = maxX, minY = maxY), its values as constant planes
// anchored there; false when the pixel lies outside the viewport or the vertex is not usable.
bool SetupPoint(const DrawState& state, const ScreenVertex& v, Triangle* out);

// A colour channel in [0, 1] as 0..255, rounded to nearest (NaN reads as 0). Written with
// min and max so that loops over it vectorise.
inline uint32_t ChannelToByte(float c) {
  const float clamped = std::min(std::max(0.0f, c), 1.0f);  // max(0, NaN) is 0
  return static_cast<uint32_t>(static_cast<int32_t>(clamped * 255.0f + 0.5f));
}

}  // namespace d3d8::raster
