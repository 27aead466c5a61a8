// A clear of a whole buffer is kept per tile until a draw reaches the tile or something reads the
// pixels. Each sequence of clears and draws below runs twice: once with the renderer left to defer,
// once with every tile settled right after each clear (the clear as it would be done at once).
// Every stored colour, depth and stencil sample must agree, on buffers whose sizes are not whole
// tiles, with several threads, for every layout of the stored samples.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d8/raster/target_storage.h"
#include "tests/platform/d3d8/raster/scene.h"

namespace d3d8::raster {
namespace {

using testing::HeldFrameTargets;
using testing::Scene;
using testing::TargetConfig;

constexpr int kWidth = 150, kHeight = 97;  // two and a bit tiles across, one and a half down

struct Steps {
  Scene* scene;
  bool settleEachClear;

  void Clear(DWORD flags, uint32_t argb, float z, DWORD stencil, std::vector<D3DRECT> rects = {}) {
    scene->renderer->Clear(scene->state, static_cast<DWORD>(rects.size()), rects.empty() ? nullptr : rects.data(), flags,
                           argb, z, stencil, scene->color.get(), scene->depth.get());
    if (settleEachClear) scene->renderer->Settle(scene->color.get(), scene->depth.get());
  }
  void Viewport(DWORD x, DWORD y, DWORD width, DWORD height) { scene->state.viewport = {x, y, width, height, 0, 1}; }
  void WholeViewport() { Viewport(0, 0, static_cast<DWORD>(kWidth), static_cast<DWORD>(kHeight)); }
};

constexpr DWORD kAll = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;

struct Sequence {
  std::string name;
  std::function<void(Steps&)> run;
};

const std::vector<Sequence>& Sequences() {
  static const std::vector<Sequence> sequences = {
      {"a whole clear, then a draw over part of it",
       [](Steps& s) {
         s.Clear(kAll, 0xFF204060u, 0.75f, 3);
         s.scene->DrawQuad(20, 10, 100, 60, 0xFFFF8000u, 0.5f);
       }},
      {"two whole clears and nothing drawn",
       [](Steps& s) {
         s.Clear(kAll, 0xFF204060u, 0.75f, 3);
         s.Clear(kAll, 0xFF806040u, 0.25f, 9);
       }},
      {"a rectangle cleared over a whole clear, then drawn across",
       [](Steps& s) {
         s.Clear(kAll, 0xFF204060u, 0.75f, 3);
         s.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00u, 0.3f, 0, {{50, 20, 140, 90}});
         s.scene->DrawQuad(0, 0, 120, 70, 0xFFFF0000u, 0.5f);
       }},
      {"a draw inside a small viewport, then one over everything behind the first",
       [](Steps& s) {
         s.Clear(kAll, 0xFF204060u, 1.0f, 0);
         s.Viewport(70, 50, 40, 30);
         s.scene->DrawQuad(0, 0, 150, 97, 0xFFFF0000u, 0.25f);
         s.WholeViewport();
         s.scene->DrawQuad(0, 0, 150, 97, 0xFF0000FFu, 0.5f);
       }},
      {"depth cleared alone keeps the stencil of the whole clear",
       [](Steps& s) {
         s.Clear(kAll, 0xFF204060u, 1.0f, 5);
         s.Clear(D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
         s.scene->DrawQuad(10, 10, 140, 90, 0xFFFF0000u, 0.5f);  // behind the new depth: not drawn
         s.scene->DrawQuad(30, 30, 60, 60, 0xFF00FF00u, 0.125f);
       }},
      {"stencil cleared alone keeps the depth of the whole clear",
       [](Steps& s) {
         s.Clear(kAll, 0xFF204060u, 0.5f, 5);
         s.Clear(D3DCLEAR_STENCIL, 0, 0.0f, 7);
         s.scene->DrawQuad(10, 10, 140, 90, 0xFFFF0000u, 0.75f);
       }},
      {"a draw without depth test leaves the depth buffer's clear for later",
       [](Steps& s) {
         s.Clear(kAll, 0xFF204060u, 0.75f, 3);
         s.scene->state.renderState[D3DRS_ZENABLE] = D3DZB_FALSE;
         s.scene->DrawQuad(5, 5, 145, 92, 0xFFFF0000u, 0.5f);
         s.scene->state.renderState[D3DRS_ZENABLE] = D3DZB_TRUE;
         s.scene->DrawQuad(40, 40, 80, 80, 0xFF00FF00u, 0.8f);  // behind the clear's depth
       }},
      {"a clear inside a viewport, then drawn with alpha blending",
       [](Steps& s) {
         s.Clear(kAll, 0xFF204060u, 0.75f, 3);
         s.Viewport(64, 0, 64, 64);
         s.Clear(kAll, 0xFFFFFFFFu, 0.25f, 1);
         s.WholeViewport();
         s.scene->state.renderState[D3DRS_ALPHABLENDENABLE] = TRUE;
         s.scene->state.renderState[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
         s.scene->state.renderState[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
         s.scene->DrawQuad(0, 0, 150, 97, 0x80FF0000u, 0.5f);
       }},
      {"depth cleared alone over stencil that draws wrote, stencil then cleared alone",
       [](Steps& s) {
         s.Clear(kAll, 0xFF204060u, 1.0f, 5);
         s.scene->state.renderState[D3DRS_STENCILENABLE] = TRUE;
         s.scene->state.renderState[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
         s.scene->state.renderState[D3DRS_STENCILPASS] = D3DSTENCILOP_REPLACE;
         s.scene->state.renderState[D3DRS_STENCILREF] = 1;
         s.scene->DrawQuad(10, 10, 90, 80, 0xFFFF0000u, 0.5f);
         s.scene->state.renderState[D3DRS_STENCILENABLE] = FALSE;
         s.Clear(D3DCLEAR_ZBUFFER, 0, 0.75f, 0);
         s.scene->DrawQuad(60, 0, 150, 40, 0xFF00FF00u, 0.6f);
         s.Clear(D3DCLEAR_STENCIL, 0, 0.0f, 2);
         s.scene->DrawQuad(0, 50, 150, 97, 0xFF0000FFu, 0.7f);
       }},
      {"a whole clear, then points and lines in several tiles, some behind its depth",
       [](Steps& s) {
         using testing::ScreenVertex;
         s.Clear(kAll, 0xFF204060u, 0.75f, 3);
         s.scene->Draw({ScreenVertex(10.5f, 10.5f, 0.5f, 1, 0xFFFF0000u), ScreenVertex(100.5f, 80.5f, 0.9f, 1),
                        ScreenVertex(140.5f, 20.5f, 0.25f, 1, 0xFF00FF00u)},
                       D3DPT_POINTLIST);
         s.scene->Draw({ScreenVertex(3, 90, 0.5f, 1, 0xFF0000FFu), ScreenVertex(147, 5, 0.5f, 1, 0xFFFFFF00u),
                        ScreenVertex(60, 2, 0.9f), ScreenVertex(60, 95, 0.9f)},
                       D3DPT_LINELIST);
       }},
      {"colour cleared whole over a depth clear that waits",
       [](Steps& s) {
         s.Clear(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.5f, 2);
         s.Clear(D3DCLEAR_TARGET, 0xFF123456u, 0.0f, 0);
         s.scene->DrawQuad(100, 50, 150, 97, 0xFFFFFF00u, 0.25f);
       }},
  };
  return sequences;
}

// Every stored sample, colour, depth and stencil, after the buffers are settled.
struct Stored {
  std::vector<uint8_t> rows;
  std::vector<uint32_t> sampled, depth;
  std::vector<uint8_t> stencil;
  bool operator==(const Stored&) const = default;
};

Stored Draw(const TargetConfig& t, const Sequence& sequence, bool settleEachClear) {
  Scene scene(kWidth, kHeight, t.format, t.samples, t.depthFormat, t.threads);
  Steps steps{&scene, settleEachClear};
  sequence.run(steps);
  scene.renderer->Settle(scene.color.get(), scene.depth.get());
  const ColorBuffer::Impl& c = *scene.color->impl();
  const DepthBuffer::Impl& d = *scene.depth->impl();
  return {c.rows, c.sampled, d.depth, d.stencil};
}

class DeferredClear : public ::testing::TestWithParam<TargetConfig> {};

TEST_P(DeferredClear, EverySampleIsAsIfEachClearWereDoneAtOnce) {
  for (const Sequence& sequence : Sequences()) {
    EXPECT_TRUE(Draw(GetParam(), sequence, false) == Draw(GetParam(), sequence, true)) << sequence.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, DeferredClear, ::testing::ValuesIn(HeldFrameTargets()));

// What the deferred clear stores, seen through every reader: the settle before a lock, the
// resolve, the depth probe. A depth buffer larger than the target is cleared only under the
// viewport, as any clear is, so its clear is done at once and never reaches past the viewport.
TEST(DeferredClear, ReadersSeeTheClearWhereNoDrawReached) {
  Scene scene(kWidth, kHeight, D3DFMT_X8R8G8B8, 1, D3DFMT_D24S8, 2);
  scene.depth = std::make_unique<DepthBuffer>(kWidth + 70, kHeight + 70, D3DFMT_D24S8, 1);
  scene.Clear(0xFF336699u, 0.5f, 4);
  scene.DrawQuad(0, 0, 20, 20, 0xFFFF0000u, 0.25f);
  const uint32_t* bits = reinterpret_cast<const uint32_t*>(scene.color->Bits());
  EXPECT_EQ(bits[0], 0xFFFF0000u);
  EXPECT_EQ(bits[(kHeight - 1) * kWidth + kWidth - 1], 0xFF336699u);
  EXPECT_EQ(scene.Pixel(100, 80), 0xFF336699u);
  EXPECT_NEAR(scene.Depth(10, 10), 0.25f, 1e-6f);
  EXPECT_NEAR(scene.Depth(kWidth - 1, kHeight - 1), 0.5f, 1e-6f);
  const DepthBuffer::Impl& d = *scene.depth->impl();
  EXPECT_EQ(scene.Depth(d.width - 1, d.height - 1), 0.0f);
  EXPECT_EQ(d.stencil[static_cast<size_t>(d.width) * d.height - 1], 0);
  EXPECT_EQ(d.stencil[static_cast<size_t>(kHeight - 1) * d.width + kWidth - 1], 4);
}

// A point or a line drawn right after a whole clear lies on the clear: the tiles it reaches take
// the clear first (colour and depth), and the settle afterwards does not paint over it.
TEST(DeferredClear, PointsAndLinesLieOnTheClear) {
  using testing::ScreenVertex;
  Scene scene(kWidth, kHeight, D3DFMT_X8R8G8B8, 1, D3DFMT_D24S8, 2);
  scene.Clear(0xFF336699u, 0.5f, 0);
  scene.Draw({ScreenVertex(70.5f, 40.5f, 0.25f, 1, 0xFFFF0000u), ScreenVertex(130.5f, 90.5f, 0.75f, 1, 0xFFFF0000u)},
             D3DPT_POINTLIST);
  scene.Draw({ScreenVertex(0, 70.5f, 0.25f, 1, 0xFF00FF00u), ScreenVertex(150, 70.5f, 0.25f, 1, 0xFF00FF00u)},
             D3DPT_LINELIST);
  EXPECT_EQ(scene.Pixel(70, 40), 0xFFFF0000u);
  for (const auto& [x, y] : {std::pair{69, 40}, {71, 40}, {70, 39}, {70, 41}, {0, 0}, {149, 96}}) {
    EXPECT_EQ(scene.Pixel(x, y), 0xFF336699u) << x << ", " << y;
  }
  EXPECT_EQ(scene.Pixel(130, 90), 0xFF336699u);  // behind the clear's depth
  for (int x = 0; x < kWidth; ++x) ASSERT_EQ(scene.Pixel(x, 70), 0xFF00FF00u) << x;
  EXPECT_EQ(scene.Pixel(75, 69), 0xFF336699u);
  EXPECT_EQ(scene.Pixel(75, 71), 0xFF336699u);
  EXPECT_NEAR(scene.Depth(70, 40), 0.25f, 1e-6f);
  EXPECT_NEAR(scene.Depth(71, 40), 0.5f, 1e-6f);
}

}  // namespace
}  // namespace d3d8::raster
