// Fixed-point triangle setup.
#include "platform/d3d8/raster/setup.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d8/raster/sample_pattern.h"

namespace d3d8::raster {

namespace {

// Screen coordinates beyond this many pixels are rejected, which keeps every edge function
// product well inside 64 bits.
constexpr float kMaxScreenCoordinate = static_cast<float>(1 << 20);

bool Finite(float f) { return std::isfinite(f); }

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

}  // namespace

ScreenVertex ToScreen(const DrawState& s, const ShadedVertex& v, bool pretransformed) {
  if (pretransformed) return ScreenVertex{v.position[0], v.position[1], v.position[2], v.position[3], &v};
  const float q = 1.0f / v.position[3];
  return ScreenVertex{s.viewportX + (v.position[0] * q + 1.0f) * s.viewportWidth * 0.5f,
                      s.viewportY + (1.0f - v.position[1] * q) * s.viewportHeight * 0.5f,
                      s.minZ + v.position[2] * q * (s.maxZ - s.minZ), q, &v};
}

bool SetupTriangle(const DrawState& s, const ScreenVertex (&in)[3], const ShadedVertex& provoking, Triangle* t) {
  for (const ScreenVertex& v : in) {
    if (!Finite(v.x) || !Finite(v.y) || !Finite(v.z) || !Finite(v.q) || !(v.q > 0.0f)) return false;
    if (std::fabs(v.x) > kMaxScreenCoordinate || std::fabs(v.y) > kMaxScreenCoordinate) return false;
  }
  // Snap to 1/256 pixel.
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = std::llrint(static_cast<double>(in[i].x) * kSubPixelOne);
    Y[i] = std::llrint(static_cast<double>(in[i].y) * kSubPixelOne);
  }
  // With y down, a positive area is a triangle that looks clockwise on screen.
  const int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return false;
  if (s.cull == D3DCULL_CW && area > 0) return false;
  if (s.cull == D3DCULL_CCW && area < 0) return false;
  // Rasterise every triangle as a clockwise one.
  int order[3] = {0, 1, 2};
  if (area < 0) std::swap(order[1], order[2]);
  int64_t x[3], y[3];
  const ScreenVertex* v[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = X[order[i]];
    y[i] = Y[order[i]];
    v[i] = &in[order[i]];
  }

  // Pixels whose samples may fall inside: samples lie within half a pixel of the centre.
  const int64_t half = kSubPixelOne / 2;
  const int64_t minX = std::min({x[0], x[1], x[2]}) - half, maxX = std::max({x[0], x[1], x[2]}) + half;
  const int64_t minY = std::min({y[0], y[1], y[2]}) - half, maxY = std::max({y[0], y[1], y[2]}) + half;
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
    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    if (!topLeft) e.c -= 1;
  }

  // Attribute planes, anchored at the first vertex.
  const double x0 = static_cast<double>(x[0]) / kSubPixelOne, y0 = static_cast<double>(y[0]) / kSubPixelOne;
  Gradients g;
  g.dx1 = static_cast<double>(x[1] - x[0]) / kSubPixelOne;
  g.dy1 = static_cast<double>(y[1] - y[0]) / kSubPixelOne;
  g.dx2 = static_cast<double>(x[2] - x[0]) / kSubPixelOne;
  g.dy2 = static_cast<double>(y[2] - y[0]) / kSubPixelOne;
  g.invDet = 1.0 / (g.dx1 * g.dy2 - g.dx2 * g.dy1);
  t->refX = static_cast<float>(x0);
  t->refY = static_cast<float>(y0);
  t->z = g.Make(v[0]->z, v[1]->z, v[2]->z);
  const double q[3] = {v[0]->q, v[1]->q, v[2]->q};
  t->q = g.Make(q[0], q[1], q[2]);
  auto perspective = [&](auto attribute) {
    return g.Make(attribute(*v[0]->attributes) * q[0], attribute(*v[1]->attributes) * q[1],
                  attribute(*v[2]->attributes) * q[2]);
  };
  // Flat shading takes the first vertex's colours; a colour equal at all three vertices needs no
  // interpolation either.
  auto same = [&](const float* (*get)(const ShadedVertex&)) {
    return std::equal(get(*v[0]->attributes), get(*v[0]->attributes) + 4, get(*v[1]->attributes)) &&
           std::equal(get(*v[0]->attributes), get(*v[0]->attributes) + 4, get(*v[2]->attributes));
  };
  const auto diffuseOf = [](const ShadedVertex& a) -> const float* { return a.diffuse; };
  const auto specularOf = [](const ShadedVertex& a) -> const float* { return a.specular; };
  t->constantDiffuse = s.flatShading || same(diffuseOf);
  t->constantSpecular = s.flatShading || !s.usesSpecular || same(specularOf);
  t->flatDiffuse = PackColor(s.flatShading ? provoking.diffuse : v[0]->attributes->diffuse);
  t->flatSpecular = s.usesSpecular ? PackColor(s.flatShading ? provoking.specular : v[0]->attributes->specular) : 0;
  for (int c = 0; c < 4; ++c) {
    if (!t->constantDiffuse) {
      t->diffuse[c] = perspective([c](const ShadedVertex& a) { return static_cast<double>(a.diffuse[c]); });
    }
    if (!t->constantSpecular) {
      t->specular[c] = perspective([c](const ShadedVertex& a) { return static_cast<double>(a.specular[c]); });
    }
  }
  for (int set = 0; set < kMaxTexCoordSets; ++set) {
    if (!(s.texCoordSets & (1u << set))) continue;
    for (int c = 0; c < 2; ++c) {
      t->tex[set][c] = perspective([set, c](const ShadedVertex& a) { return static_cast<double>(a.texcoord[set][c]); });
    }
  }
  return true;
}

}  // namespace d3d8::raster
