// Same image whatever the thread count, run after run, and from the fast and the reference
// rasterisers alike.
#include <gtest/gtest.h>

#include <random>

#include "tests/platform/d3d8/raster/scene.h"

namespace d3d8::raster::testing {
namespace {

// Seeded random triangles are drawn into a small scene and the resolved images compared pixel for
// pixel, with no tolerance. DrawRandomScene is a function of its arguments: the seed fixes the
// texture and the vertices, while the thread count and the reference switch change only how they
// are rasterised. The tests below vary one or both of those over the same configurations and
// expect equal images. A last test checks that the scene covers enough of the target for that
// equality to mean something.
struct Config {
  D3DFORMAT format;
  int samples;
};

// Random triangles over (and past) the screen: blended, depth tested, textured, some clipped.
std::vector<uint32_t> DrawRandomScene(const Config& config, int threads, bool reference, uint32_t seed) {
  Scene scene(96, 72, config.format, config.samples, D3DFMT_D24S8, threads);
  scene.reference = reference;
  Texture texture(8, 8);
  // One generator feeds the texels first and then the vertices, so an added or removed rng call
  // changes everything drawn after it. Nothing here may draw from it depending on threads or
  // reference, or the two images would show different scenes.
  std::mt19937 rng(seed);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) texture.Set(x, y, rng() | 0x40000000u);
  }
  scene.Clear(0xFF336699u, 1.0f);
  std::uniform_real_distribution<float> px(-30.0f, 126.0f), py(-30.0f, 102.0f), unit(0.0f, 1.0f), tc(-2.0f, 3.0f);
  // The draw index picks the state mix: 0 and 3 are unblended, 2 and up are textured, 4 is flat
  // shaded, 5 is alpha tested, and the odd ones go through clip space with the opposite depth
  // test.
  for (int draw = 0; draw < 6; ++draw) {
    scene.ResetState();
    scene.state.renderState[D3DRS_ALPHABLENDENABLE] = draw % 3 != 0;
    scene.state.renderState[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
    scene.state.renderState[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
    scene.state.renderState[D3DRS_ZFUNC] = draw % 2 ? D3DCMP_LESS : D3DCMP_GREATEREQUAL;
    scene.state.renderState[D3DRS_SHADEMODE] = draw == 4 ? D3DSHADE_FLAT : D3DSHADE_GOURAUD;
    scene.state.renderState[D3DRS_ALPHATESTENABLE] = draw == 5;
    scene.state.renderState[D3DRS_ALPHAREF] = 0x60;
    scene.state.renderState[D3DRS_ALPHAFUNC] = D3DCMP_GREATER;
    if (draw >= 2) {
      scene.state.textures[0] = &texture.view;
      scene.state.stageState[0][D3DTSS_COLOROP] = draw == 3 ? D3DTOP_ADDSIGNED : D3DTOP_MODULATE;
      scene.state.stageState[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
      scene.state.stageState[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
      scene.state.stageState[0][D3DTSS_MAGFILTER] = draw == 3 ? D3DTEXF_LINEAR : D3DTEXF_POINT;
      scene.state.stageState[0][D3DTSS_ADDRESSU] = draw == 2 ? D3DTADDRESS_MIRROR : D3DTADDRESS_WRAP;
      // A second stage reading the factor, and one whose alpha is a dot product of colours.
      scene.state.renderState[D3DRS_TEXTUREFACTOR] = 0x80402010u;
      scene.state.textures[1] = &texture.view;
      scene.state.stageState[1][D3DTSS_COLOROP] = draw == 2 ? D3DTOP_ADD : D3DTOP_MODULATE2X;
      scene.state.stageState[1][D3DTSS_COLORARG1] = D3DTA_CURRENT;
      scene.state.stageState[1][D3DTSS_COLORARG2] = draw == 2 ? (D3DTA_TFACTOR | D3DTA_COMPLEMENT) : D3DTA_TEXTURE;
      scene.state.stageState[1][D3DTSS_ALPHAOP] = draw == 2 ? D3DTOP_BLENDFACTORALPHA : D3DTOP_DOTPRODUCT3;
      scene.state.stageState[1][D3DTSS_ALPHAARG1] = D3DTA_CURRENT;
      scene.state.stageState[1][D3DTSS_ALPHAARG2] = D3DTA_TEXTURE;
      // Draws 4 and 5 end after stage 0, so only 2 and 3 run the second stage.
      if (draw > 3) scene.state.stageState[1][D3DTSS_COLOROP] = D3DTOP_DISABLE;
    }
    std::vector<ShadedVertex> v;
    const bool clip = draw % 2 == 1;
    for (int i = 0; i < 3 * 24; ++i) {
      const uint32_t argb = rng() | 0x30000000u;
      if (clip) {
        // Clip space with w between 0.2 and 3, z sometimes in front of the near plane.
        const float w = 0.2f + 2.8f * unit(rng);
        // Scaling by w makes the ranges hold after the divide: x and y reach 1.5 either side, and
        // z runs from -0.2 to 1.1, so some vertices lie past the far plane too.
        v.push_back(ClipVertex((unit(rng) * 3 - 1.5f) * w, (unit(rng) * 3 - 1.5f) * w, (unit(rng) * 1.3f - 0.2f) * w, w,
                               argb, tc(rng), tc(rng)));
      } else {
        v.push_back(ScreenVertex(px(rng), py(rng), unit(rng), 0.3f + unit(rng), argb, tc(rng), tc(rng)));
      }
    }
    scene.Draw(v, D3DPT_TRIANGLELIST, !clip);
  }
  return scene.Resolve();
}

const Config kConfigs[] = {{D3DFMT_X8R8G8B8, 1}, {D3DFMT_A8R8G8B8, 1}, {D3DFMT_R5G6B5, 1},
                           {D3DFMT_X8R8G8B8, 4}, {D3DFMT_A8R8G8B8, 7}, {D3DFMT_X8R8G8B8, 16}};

TEST(Determinism, SameImageForOneTwoAndEightThreads) {
  for (const Config& c : kConfigs) {
    const auto one = DrawRandomScene(c, 1, false, 11);
    EXPECT_EQ(one, DrawRandomScene(c, 2, false, 11)) << c.format << " x" << c.samples;
    EXPECT_EQ(one, DrawRandomScene(c, 8, false, 11)) << c.format << " x" << c.samples;
    // A repeat with the same eight threads catches results that depend on scheduling.
    EXPECT_EQ(one, DrawRandomScene(c, 8, false, 11)) << "run to run, " << c.format << " x" << c.samples;
  }
}

TEST(Determinism, FastPathMatchesTheReferenceRasteriser) {
  for (const Config& c : kConfigs) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      const auto reference = DrawRandomScene(c, 1, true, seed);
      // The fast path runs on three threads against a single-threaded reference, so a mismatch can
      // come from either; the thread test helps tell which.
      EXPECT_EQ(reference, DrawRandomScene(c, 3, false, seed)) << c.format << " x" << c.samples << " seed " << seed;
    }
  }
}

TEST(Determinism, TheSceneDrawsSomething) {
  // Guards the two tests above against comparing empty images.
  const auto image = DrawRandomScene(kConfigs[0], 1, false, 11);
  int background = 0;
  for (uint32_t p : image) background += p == 0xFF336699u;
  // The image has 96 * 72 = 6912 pixels, so fewer than 3456 may keep the clear colour.
  EXPECT_LT(background, static_cast<int>(image.size()) / 2);
}

}  // namespace
}  // namespace d3d8::raster::testing
