// The rasteriser's integer edge maths at its limits: the row steppers and the per-sample tests run
// in 32 bits where every value of a tile's rows fits and in 64 bits beyond, and either way give the
// reference rasteriser's image. Triangles are added with ONE + ONE, so a sample taken twice or
// missed changes the image.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/platform/d3d8/raster/scene.h"

namespace d3d8::raster::testing {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kStep = 0xFF101010u;

struct Case {
  std::string name;
  int width, height;
  bool pretransformed;
  std::vector<ShadedVertex> vertices;  // a triangle list
};

// The image of the case's triangles, each drawn on its own, through the renderer or the reference.
std::vector<uint32_t> Draw(const Case& c, int samples, bool reference) {
  Scene scene(c.width, c.height, D3DFMT_X8R8G8B8, samples);
  scene.reference = reference;
  scene.state.renderState[D3DRS_ALPHABLENDENABLE] = TRUE;
  scene.state.renderState[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  scene.state.renderState[D3DRS_DESTBLEND] = D3DBLEND_ONE;
  scene.state.renderState[D3DRS_ZENABLE] = D3DZB_FALSE;
  scene.Clear(kBlack);
  for (size_t i = 0; i + 2 < c.vertices.size(); i += 3) {
    scene.Draw({c.vertices[i], c.vertices[i + 1], c.vertices[i + 2]}, D3DPT_TRIANGLELIST, c.pretransformed);
  }
  return scene.Resolve();
}

ShadedVertex At(double x, double y) { return ScreenVertex(static_cast<float>(x), static_cast<float>(y), 0.5f, 1.0f, kStep); }

std::vector<Case> Cases() {
  std::vector<Case> cases;
  // Right triangles whose legs grow across the size where a tile's edge values leave 32 bits: an
  // edge's value at a point is the point's distance from it times its length (both in 1/256
  // pixel), and at the corners of the tiles a triangle of legs L reaches, that is up to about
  // (256 L)^2, so 2^31 is crossed near L = 181 pixels. The odd offsets put the tiles at many
  // distances from the edges.
  Case sweep{"legs across the 32-bit bound", 320, 320, true, {}};
  for (double leg = 120.0; leg < 260.0; leg += 6.37) {
    const double x = 3.3 + std::fmod(leg * 0.77, 40.0), y = 5.1 + std::fmod(leg * 0.53, 40.0);
    for (const ShadedVertex& v : {At(x, y), At(x + leg, y), At(x, y + leg)}) sweep.vertices.push_back(v);
  }
  cases.push_back(sweep);
  // Slivers with an edge a few 1/256 pixel high and hundreds of thousands of pixels long: its row
  // stepper moves by 2^23 to 2^27 pixels a row, so over a tile's rows it reaches past 2^31 for
  // some and stays inside for others.
  Case slivers{"nearly horizontal slivers", 64, 64, true, {}};
  for (int rise = 1; rise <= 3; ++rise) {
    for (double reach : {32768.0, 131072.0, 262144.0}) {
      const double y = 3.5 + 7 * rise;
      for (const ShadedVertex& v : {At(-reach, y), At(reach, y + rise / 256.0), At(20.0 + 9 * rise, 60.0)}) {
        slivers.vertices.push_back(v);
      }
    }
  }
  // A thin one standing up, and one lying on a row's centres.
  for (const ShadedVertex& v : {At(30.2, -5000.0), At(30.2 + 1 / 256.0, 5000.0), At(31.7, 40.0)}) slivers.vertices.push_back(v);
  for (const ShadedVertex& v : {At(1.0, 9.0), At(62.0, 9.0), At(40.0, 9.0 + 3 / 256.0)}) slivers.vertices.push_back(v);
  cases.push_back(slivers);
  // Corners at the largest screen coordinates setup takes (2^20 pixels, in either direction):
  // edge values near 2^57, every tile on the 64-bit path.
  constexpr double kFar = 1048575.0;
  cases.push_back({"vertices at the setup's coordinate limit", 64, 48, true,
                   {At(-kFar, -kFar), At(kFar, -kFar + 3.0), At(5.0, kFar), At(kFar, kFar), At(-kFar, 17.25), At(40.5, -kFar)}});
  // Clip-space triangles reaching the guard band (4 w either side) without being cut, and past it.
  const auto clip = [](float x, float y) { return ClipVertex(x, y, 0.5f, 1.0f, kStep); };
  cases.push_back({"guard band corners", 80, 60, false,
                   {clip(-3.999f, -3.999f), clip(3.999f, -3.98f), clip(0.1f, 3.999f), clip(-4.5f, 3.9f), clip(4.2f, 4.1f),
                    clip(0.3f, -4.7f)}});
  return cases;
}

TEST(EdgePrecision, TrianglesAtTheLimitsOfTheEdgeMathsMatchTheReference) {
  for (const Case& c : Cases()) {
    for (int samples : {1, 4, 16}) {
      const std::vector<uint32_t> fast = Draw(c, samples, false), reference = Draw(c, samples, true);
      int drawn = 0;
      for (uint32_t p : reference) drawn += p != kBlack;
      EXPECT_GT(drawn, 0) << c.name << ", " << samples << " samples: draws something";
      EXPECT_EQ(fast, reference) << c.name << ", " << samples << " samples";
    }
  }
}

}  // namespace
}  // namespace d3d8::raster::testing
