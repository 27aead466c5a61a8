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

// A pixel of the line strip scene drawn twice would be brighter than the strip's grey.
TEST(GoldenLineStrip, DrawsNoPixelTwice) {
  for (const GoldenScene& g : GoldenScenes()) {
    if (std::string(g.name) != "line_strip") continue;
    Scene scene(g.width, g.height, g.format, g.samples);
    g.draw(scene);
    for (uint32_t pixel : scene.Resolve()) {
      ASSERT_TRUE(pixel == 0xFF000000u || pixel == 0xFF606060u) << std::hex << pixel;
    }
    return;
  }
  FAIL() << "no line_strip scene";
}

}  // namespace
}  // namespace d3d8::raster::testing
