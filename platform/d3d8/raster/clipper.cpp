// Clipping in homogeneous space: outcodes decide; one function cuts a polygon by one plane.
#include "platform/d3d8/raster/clipper.h"

#include <algorithm>

namespace d3d8::raster {

namespace {

// A plane is the set where dot(coefficients, position) = 0; inside is where it is >= 0.
struct ClipPlane {
  float c[4];
};

constexpr ClipPlane kPlanes[6] = {
    {{0, 0, 1, 0}},            // near: z >= 0
    {{0, 0, -1, 1}},           // far: z <= w
    {{1, 0, 0, kGuardBand}},   // left: x >= -g w
    {{-1, 0, 0, kGuardBand}},  // right: x <= g w
    {{0, 1, 0, kGuardBand}},   // bottom: y >= -g w
    {{0, -1, 0, kGuardBand}},  // top: y <= g w
};

float Distance(const ClipPlane& p, const float* v) { return p.c[0] * v[0] + p.c[1] * v[1] + p.c[2] * v[2] + p.c[3] * v[3]; }

// The point at t of the way from `from` to `to`, every attribute alike.
ShadedVertex Lerp(const ShadedVertex& from, const ShadedVertex& to, float t) {
  ShadedVertex r;
  const float* a = reinterpret_cast<const float*>(&from);
  const float* b = reinterpret_cast<const float*>(&to);
  float* o = reinterpret_cast<float*>(&r);
  constexpr int kFloats = sizeof(ShadedVertex) / sizeof(float);
  for (int i = 0; i < kFloats; ++i) o[i] = a[i] + t * (b[i] - a[i]);
  return r;
}

// The crossing of the edge between an inside and an outside vertex. Always measured from the
// inside vertex, so the two triangles sharing an edge get the same new vertex bit for bit.
ShadedVertex Crossing(const ShadedVertex& inside, float dIn, const ShadedVertex& outside, float dOut) {
  return Lerp(inside, outside, dIn / (dIn - dOut));
}

// Room for a polygon that rounding made slightly non-convex (each step at most doubles it).
constexpr int kWorkCapacity = 2 * kMaxClipVertices;

// Sutherland-Hodgman step: the part of the polygon in[0..n) inside the plane, into out
// (kWorkCapacity entries); -1 when it would not fit.
int ClipByPlane(const ClipPlane& plane, const ShadedVertex* in, int n, ShadedVertex* out) {
  int m = 0;
  for (int i = 0; i < n; ++i) {
    if (m + 2 > kWorkCapacity) return -1;
    const ShadedVertex& cur = in[i];
    const ShadedVertex& next = in[(i + 1) % n];
    const float dCur = Distance(plane, cur.position);
    const float dNext = Distance(plane, next.position);
    const bool curIn = dCur >= 0.0f;
    const bool nextIn = dNext >= 0.0f;
    if (curIn) out[m++] = cur;
    if (curIn && !nextIn) out[m++] = Crossing(cur, dCur, next, dNext);
    if (!curIn && nextIn) out[m++] = Crossing(next, dNext, cur, dCur);
  }
  return m;
}

}  // namespace

int ClipTriangle(const ShadedVertex& a, const ShadedVertex& b, const ShadedVertex& c, uint32_t planes,
                 ShadedVertex* out) {
  ShadedVertex buffers[2][kWorkCapacity];
  buffers[0][0] = a;
  buffers[0][1] = b;
  buffers[0][2] = c;
  int n = 3;
  int cur = 0;
  for (int i = 0; i < 6 && n > 0; ++i) {
    if (!(planes & (1u << i))) continue;
    n = ClipByPlane(kPlanes[i], buffers[cur], n, buffers[cur ^ 1]);
    cur ^= 1;
  }
  if (n < 3 || n > kMaxClipVertices) return 0;
  std::copy(buffers[cur], buffers[cur] + n, out);
  return n;
}

bool ClipLine(const ShadedVertex& a, const ShadedVertex& b, uint32_t planes, ShadedVertex* outA, ShadedVertex* outB) {
  // The part of the line inside every plane is [enter, leave] of the way from a to b.
  float enter = 0.0f, leave = 1.0f;
  for (int i = 0; i < 6; ++i) {
    if (!(planes & (1u << i))) continue;
    const float da = Distance(kPlanes[i], a.position), db = Distance(kPlanes[i], b.position);
    if (da < 0.0f && db < 0.0f) return false;
    if (da < 0.0f) enter = std::max(enter, da / (da - db));
    if (db < 0.0f) leave = std::min(leave, da / (da - db));
  }
  if (!(enter <= leave)) return false;
  // Each new end measured from the end that stays, as for triangles' crossings.
  *outA = enter > 0.0f ? Lerp(b, a, 1.0f - enter) : a;
  *outB = leave < 1.0f ? Lerp(a, b, leave) : b;
  return true;
}

}  // namespace d3d8::raster
