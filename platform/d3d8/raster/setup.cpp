// Fixed-point setup of triangles, lines and points.
#include "platform/d3d8/raster/setup.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/d3d8/raster/line_rules.h"
#include "platform/d3d8/raster/pixel_routine.h"
#include "platform/d3d8/raster/sample_pattern.h"

namespace d3d8::raster {

namespace {

uint32_t PackColor(const float c[4]) {
  return (ChannelToByte(c[3]) << 24) | (ChannelToByte(c[0]) << 16) | (ChannelToByte(c[1]) << 8) | ChannelToByte(c[2]);
}

// Gradients of a value given at the three (snapped) vertices.
struct Gradients {
  double dx1, dy1, dx2, dy2, invDet;
  Plane Make(double f0, double f1, double f2) const {
    const double d1 = f1 - f0, d2 = f2 - f0;
    return Plane{static_cast<float>(f0), static_cast<float>((d1 * dy2 - d2 * dy1) * invDet),
                 static_cast<float>((d2 * dx1 - d1 * dx2) * invDet)};
  }
};

// The depth, 1/w and attribute planes of a primitive with vertices v: make(f) gives the plane
// through the values f[k] at vertex k. Attributes are held divided by w, for perspective.
template <size_t N, class Make>
void SetAttributePlanes(const DrawState& s, const ScreenVertex* const (&v)[N], const ShadedVertex& provoking, Make make,
                        Triangle* t) {
  double f[N];
  auto plane = [&](auto value) {
    for (size_t k = 0; k < N; ++k) f[k] = value(*v[k]);
    return make(f);
  };
  t->z = plane([](const ScreenVertex& p) { return static_cast<double>(p.z); });
  t->q = plane([](const ScreenVertex& p) { return static_cast<double>(p.q); });
  auto perspective = [&](auto attribute) {
    return plane([&](const ScreenVertex& p) { return attribute(*p.attributes) * static_cast<double>(p.q); });
  };
  // Flat shading takes the provoking vertex's colours; a colour equal at every vertex needs no
  // interpolation either.
  auto same = [&](const float* (*get)(const ShadedVertex&)) {
    for (size_t k = 1; k < N; ++k) {
      if (!std::equal(get(*v[0]->attributes), get(*v[0]->attributes) + 4, get(*v[k]->attributes))) return false;
    }
    return true;
  };
  const auto diffuseOf = [](const ShadedVertex& a) -> const float* { return a.diffuse; };
  const auto specularOf = [](const ShadedVertex& a) -> const float* { return a.specular; };
  t->constantDiffuse = s.flatShading || same(diffuseOf);
  t->constantSpecular = s.flatShading || !s.usesSpecular || same(specularOf);
  t->flatDiffuse = t->constantDiffuse ? PackColor(s.flatShading ? provoking.diffuse : v[0]->attributes->diffuse) : 0;
  t->flatSpecular = t->constantSpecular && s.usesSpecular
                        ? PackColor(s.flatShading ? provoking.specular : v[0]->attributes->specular)
                        : 0;
  for (int c = 0; c < 4; ++c) {
    if (!t->constantDiffuse) {
      t->diffuse[c] = perspective([c](const ShadedVertex& a) { return static_cast<double>(a.diffuse[c]); });
    }
    if (!t->constantSpecular) {
      t->specular[c] = perspective([c](const ShadedVertex& a) { return static_cast<double>(a.specular[c]); });
    }
  }
  if (s.fog.enable && !s.fog.table) {
    t->fog = perspective([](const ShadedVertex& a) { return static_cast<double>(a.fog); });
  }
  // The sets read, lowest first, a bit at a time: as many steps as sets, whichever they are.
  for (uint32_t sets = s.texCoordSets & ((1u << kMaxTexCoordSets) - 1); sets != 0; sets &= sets - 1) {
    const int set = std::countr_zero(sets);
    for (int c = 0; c < 2; ++c) {
      t->tex[set][c] = perspective([set, c](const ShadedVertex& a) { return static_cast<double>(a.texcoord[set][c]); });
    }
  }
}

}  // namespace

bool SetupTriangle(const DrawState& s, const ScreenVertex* const (&v)[3], const FixedPosition* const (&p)[3],
                   const ShadedVertex& provoking, Triangle* t) {
  int64_t area;
  return FacingTriangle(s, p, &area) && SetupFacingTriangle(s, v, p, area, provoking, t);
}

bool SetupFacingTriangle(const DrawState& s, const ScreenVertex* const (&in)[3], const FixedPosition* const (&p)[3],
                         int64_t area, const ShadedVertex& provoking, Triangle* t) {
  // Rasterise every triangle as a clockwise one.
  const bool flip = area < 0;
  const int b = flip ? 2 : 1, c = flip ? 1 : 2;
  const int64_t x[3] = {p[0]->x, p[b]->x, p[c]->x}, y[3] = {p[0]->y, p[b]->y, p[c]->y};
  const ScreenVertex* const v[3] = {in[0], in[b], in[c]};

  // Pixels whose samples may fall inside: the samples of pixel x lie at 256 x + dx for the
  // pattern's dx, so the pixel can only be touched where one of them lies within the vertices'
  // extent; likewise in y.
  const SamplePattern& pattern = CoveragePattern(s);
  const int64_t minX = std::min({x[0], x[1], x[2]}) - pattern.maxDx, maxX = std::max({x[0], x[1], x[2]}) - pattern.minDx;
  const int64_t minY = std::min({y[0], y[1], y[2]}) - pattern.maxDy, maxY = std::max({y[0], y[1], y[2]}) - pattern.minDy;
  auto ceilDiv = [](int64_t a) { return (a >= 0) ? (a + kSubPixelOne - 1) >> kSubPixelBits : -((-a) >> kSubPixelBits); };
  auto floorDiv = [](int64_t a) { return a >> kSubPixelBits; };
  t->minX = static_cast<int>(std::max<int64_t>(ceilDiv(minX), s.x0));
  t->maxX = static_cast<int>(std::min<int64_t>(floorDiv(maxX), s.x1 - 1));
  t->minY = static_cast<int>(std::max<int64_t>(ceilDiv(minY), s.y0));
  t->maxY = static_cast<int>(std::min<int64_t>(floorDiv(maxY), s.y1 - 1));
  if (t->minX > t->maxX || t->minY > t->maxY) return false;

  // Edges i -> j, inside to their right on screen. Top edges (horizontal, going right in a
  // clockwise triangle) and left edges (going up) own the samples exactly on them.
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const int64_t dx = x[j] - x[i], dy = y[j] - y[i];
    Edge& e = t->edges[i];
    e.a = -dy;
    e.b = dx;
    e.c = -(e.a * x[i] + e.b * y[i]);
    const bool topLeft = (dy < 0) | ((dy == 0) & (dx > 0));  // no branch: the edges' directions vary
    e.c -= !topLeft;
  }

  // Attribute planes, anchored at the first vertex.
  Gradients g;
  g.dx1 = static_cast<double>(x[1] - x[0]) / kSubPixelOne;
  g.dy1 = static_cast<double>(y[1] - y[0]) / kSubPixelOne;
  g.dx2 = static_cast<double>(x[2] - x[0]) / kSubPixelOne;
  g.dy2 = static_cast<double>(y[2] - y[0]) / kSubPixelOne;
  g.invDet = 1.0 / (g.dx1 * g.dy2 - g.dx2 * g.dy1);
  t->refX = static_cast<float>(static_cast<double>(x[0]) / kSubPixelOne);
  t->refY = static_cast<float>(static_cast<double>(y[0]) / kSubPixelOne);
  SetAttributePlanes(s, v, provoking, [&g](const double (&f)[3]) { return g.Make(f[0], f[1], f[2]); }, t);
  return true;
}

bool SetupLine(const DrawState& s, const ScreenVertex (&in)[2], const ShadedVertex& provoking, FixedSegment* segment,
               Triangle* t) {
  if (!UsableVertex(in[0]) || !UsableVertex(in[1])) return false;
  const FixedSegment f{SnapToFixed(in[0].x), SnapToFixed(in[0].y), SnapToFixed(in[1].x), SnapToFixed(in[1].y)};
  const int64_t dx = f.x1 - f.x0, dy = f.y1 - f.y0;
  if (dx == 0 && dy == 0) return false;
  // Pixels whose diamond the line may touch.
  using line_rules::CeilDiv;
  using line_rules::FloorDiv;
  using line_rules::kHalf;
  t->minX = static_cast<int>(std::max<int64_t>(CeilDiv(std::min(f.x0, f.x1) - kHalf, kSubPixelOne), s.x0));
  t->maxX = static_cast<int>(std::min<int64_t>(FloorDiv(std::max(f.x0, f.x1) + kHalf, kSubPixelOne), s.x1 - 1));
  t->minY = static_cast<int>(std::max<int64_t>(CeilDiv(std::min(f.y0, f.y1) - kHalf, kSubPixelOne), s.y0));
  t->maxY = static_cast<int>(std::min<int64_t>(FloorDiv(std::max(f.y0, f.y1) + kHalf, kSubPixelOne), s.y1 - 1));
  if (t->minX > t->maxX || t->minY > t->maxY) return false;
  *segment = f;
  // A pixel takes the values where the line crosses its column (or row): the planes run along
  // the major axis and are constant across it.
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const double major = static_cast<double>(xMajor ? dx : dy) / kSubPixelOne;
  t->refX = static_cast<float>(static_cast<double>(f.x0) / kSubPixelOne);
  t->refY = static_cast<float>(static_cast<double>(f.y0) / kSubPixelOne);
  const ScreenVertex* v[2] = {&in[0], &in[1]};
  SetAttributePlanes(s, v, provoking,
                     [xMajor, major](const double (&at)[2]) {
                       const float slope = static_cast<float>((at[1] - at[0]) / major);
                       return Plane{static_cast<float>(at[0]), xMajor ? slope : 0.0f, xMajor ? 0.0f : slope};
                     },
                     t);
  return true;
}

bool SetupPoint(const DrawState& s, const ScreenVertex& in, Triangle* t) {
  if (!UsableVertex(in)) return false;
  int x, y;
  PointPixel(SnapToFixed(in.x), SnapToFixed(in.y), &x, &y);
  if (x < s.x0 || x >= s.x1 || y < s.y0 || y >= s.y1) return false;
  t->minX = t->maxX = x;
  t->minY = t->maxY = y;
  t->refX = static_cast<float>(x);
  t->refY = static_cast<float>(y);
  // Every value is the vertex's own: with 1/w taken as 1, the planes hold the values themselves.
  ScreenVertex flat = in;
  flat.q = 1.0f;
  const ScreenVertex* v[1] = {&flat};
  SetAttributePlanes(s, v, *in.attributes, [](const double (&at)[1]) { return Plane{static_cast<float>(at[0]), 0, 0}; },
                     t);
  return true;
}

}  // namespace d3d8::raster
