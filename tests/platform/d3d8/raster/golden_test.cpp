// Whole small scenes compared with reference images, exactly (the renderer is deterministic).
//
// To regenerate after a deliberate change, from the build directory:
//   CELSHADE_UPDATE_GOLDEN=1 ./tests/platform/d3d8/raster/raster_golden_test
// which rewrites tests/platform/d3d8/raster/golden/*.png; look at every image before committing.
// A failing comparison leaves <scene>.actual.png in the test's working directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "tests/platform/d3d8/raster/golden_scenes.h"

namespace d3d8::raster::testing {
namespace {

// 0xAARRGGBB to RGB bytes.
std::vector<uint8_t> ToRgb(const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> rgb;
  rgb.reserve(argb.size() * 3);
  for (uint32_t p : argb) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  return rgb;
}

void ExpectMatchesGolden(const std::string& name, const Scene& scene) {
  const std::vector<uint8_t> actual = ToRgb(scene.Resolve());
  const std::string path = std::string(CELSHADE_GOLDEN_DIR) + "/" + name + ".png";
  if (std::getenv("CELSHADE_UPDATE_GOLDEN")) {
    ASSERT_TRUE(stbi_write_png(path.c_str(), scene.width, scene.height, 3, actual.data(), scene.width * 3)) << path;
    return;
  }
  int w = 0, h = 0, channels = 0;
  uint8_t* golden = stbi_load(path.c_str(), &w, &h, &channels, 3);
  ASSERT_NE(golden, nullptr) << "missing " << path;
  const bool same = w == scene.width && h == scene.height &&
                    std::equal(actual.begin(), actual.end(), golden);
  stbi_image_free(golden);
  if (!same) {
    stbi_write_png((name + ".actual.png").c_str(), scene.width, scene.height, 3, actual.data(), scene.width * 3);
  }
  EXPECT_TRUE(same) << name << " differs from " << path << "; see " << name << ".actual.png";
}

class Golden : public ::testing::TestWithParam<GoldenScene> {};

TEST_P(Golden, MatchesItsReferenceImage) {
  const GoldenScene& g = GetParam();
  Scene scene(g.width, g.height, g.format, g.samples);
  g.draw(scene);
  ExpectMatchesGolden(g.name, scene);
}

INSTANTIATE_TEST_SUITE_P(Scenes, Golden, ::testing::ValuesIn(GoldenScenes()),
                         [](const ::testing::TestParamInfo<GoldenScene>& info) { return std::string(info.param.name); });

// One-pixel points at whole, half and quarter pixel positions, four colours, over a grid of
// 8 x 8 cells: each cell's point lands on the pixel its square's top-left rule picks.
TEST(Golden, OnePixelPoints) {
  Scene scene(32, 32);
  scene.Clear(0xFF203040u, 1.0f);
  const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF4080FFu, 0xFFFFFF00u};
  std::vector<ShadedVertex> points;
  for (int cy = 0; cy < 4; ++cy) {
    for (int cx = 0; cx < 4; ++cx) {
      const float ox = 0.25f * cx, oy = 0.25f * cy;  // 0, 1/4, 1/2, 3/4 of a pixel
      points.push_back(ScreenVertex(8.0f * cx + 3 + ox, 8.0f * cy + 3 + oy, 0.5f, 1, colours[(cx + cy) & 3]));
    }
  }
  // Squares holding no centre on the target: drawn nowhere. One whose left edge holds the last
  // column's centre: drawn there.
  points.push_back(ScreenVertex(-0.6f, 5, 0.5f, 1, 0xFFFFFFFFu));
  points.push_back(ScreenVertex(31.6f, 5, 0.5f, 1, 0xFFFFFFFFu));
  points.push_back(ScreenVertex(31.5f, 7, 0.5f, 1, 0xFFFFFFFFu));
  scene.Draw(points, D3DPT_POINTLIST);
  ExpectMatchesGolden("points", scene);
}

// Lines in every octant: on the left a star drawn out from its centre, on the right the same star
// drawn in towards its centre; red at the first vertex, green at the second, the colour taken
// where each line crosses a pixel's column (or row).
TEST(Golden, LinesEveryOctantBothWays) {
  Scene scene(96, 48);
  scene.Clear(0xFF000000u, 1.0f);
  std::vector<ShadedVertex> lines;
  for (int half = 0; half < 2; ++half) {
    const float cx = 23.5f + 48 * half, cy = 23.5f;
    for (int i = 0; i < 24; ++i) {
      const float a = 6.2831853f * (i + 0.5f) / 24;
      const ShadedVertex centre = ScreenVertex(cx, cy, 0.5f, 1, half ? 0xFF00FF00u : 0xFFFF0000u);
      const ShadedVertex outer =
          ScreenVertex(cx + 21 * std::cos(a), cy + 21 * std::sin(a), 0.5f, 1, half ? 0xFFFF0000u : 0xFF00FF00u);
      lines.push_back(half ? outer : centre);
      lines.push_back(half ? centre : outer);
    }
  }
  scene.Draw(lines, D3DPT_LINELIST);
  ExpectMatchesGolden("lines_octants", scene);
}

// A closed line strip and a list of lines meeting end to end, drawn with additive blending of a
// dim grey: a pixel drawn twice would show brighter. Every shared vertex is drawn once, the
// strip's first vertex (also its last) too; the lines of the list keep their last pixel off.
TEST(Golden, LineStripSharedVerticesDrawnOnce) {
  Scene scene(48, 32);
  scene.Clear(0xFF000000u, 1.0f);
  scene.state.renderState[D3DRS_ZENABLE] = D3DZB_FALSE;
  scene.state.renderState[D3DRS_ALPHABLENDENABLE] = TRUE;
  scene.state.renderState[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  scene.state.renderState[D3DRS_DESTBLEND] = D3DBLEND_ONE;
  const uint32_t grey = 0xFF606060u;
  const float strip[][2] = {{3, 3}, {20, 5.5f}, {22, 26}, {12.25f, 17.75f}, {4.5f, 28}, {3, 3}};
  std::vector<ShadedVertex> v;
  for (const auto& p : strip) v.push_back(ScreenVertex(p[0], p[1], 0.5f, 1, grey));
  scene.Draw(v, D3DPT_LINESTRIP);
  const float list[][2] = {{27, 4}, {44, 4}, {44, 4}, {44, 27}, {44, 27}, {27, 27}, {27, 27}, {35.5f, 15.5f}};
  v.clear();
  for (const auto& p : list) v.push_back(ScreenVertex(p[0], p[1], 0.5f, 1, grey));
  scene.Draw(v, D3DPT_LINELIST);
  for (uint32_t pixel : scene.Resolve()) {
    ASSERT_TRUE(pixel == 0xFF000000u || pixel == grey) << std::hex << pixel;
  }
  ExpectMatchesGolden("line_strip", scene);
}

}  // namespace
}  // namespace d3d8::raster::testing
