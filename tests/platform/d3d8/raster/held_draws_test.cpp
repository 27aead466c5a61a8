// The renderer holds a frame's draws until something needs the pixels, then runs them tile by
// tile. Each sequence below runs twice: once held, once with every draw run as soon as it is
// made. Every stored colour, depth and stencil sample and the resolved frame must agree, on
// buffers whose sizes are not whole tiles, with several threads, for every layout of the samples:
// whatever a sequence changes between its draws (state, textures, vertices, the target, the
// pixels read in between), each draw is drawn as it was called.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d8/raster/target_storage.h"
#include "tests/platform/d3d8/raster/scene.h"

namespace d3d8::raster {
namespace {

using testing::HeldFrameTargets;
using testing::Scene;
using testing::TargetConfig;
using testing::ScreenVertex;
using testing::Texture;

constexpr int kWidth = 150, kHeight = 97;  // two and a bit tiles across, one and a half down

struct Steps {
  Scene* scene;
  bool runEachDraw;
  ColorBuffer* other;  // a second target of the scene's size and format
  Texture red{2, 2}, checker{4, 4};

  void Draw(const std::vector<ShadedVertex>& vertices, ColorBuffer* target = nullptr,
            D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST) {
    DrawCall call;
    call.primitiveType = type;
    const UINT perPrimitive = type == D3DPT_TRIANGLELIST ? 3 : type == D3DPT_LINELIST ? 2 : 1;
    call.primitiveCount = static_cast<UINT>(vertices.size()) / perPrimitive;
    call.vertices = vertices.data();
    call.vertexCount = static_cast<UINT>(vertices.size());
    call.pretransformed = true;
    scene->renderer->Draw(scene->state, call, target ? target : scene->color.get(), scene->depth.get());
    if (runEachDraw) scene->Finish();
  }
  void Clear(DWORD flags, uint32_t argb, float z, std::vector<D3DRECT> rects = {}) {
    scene->renderer->Clear(scene->state, static_cast<DWORD>(rects.size()), rects.empty() ? nullptr : rects.data(),
                           flags, argb, z, 0, scene->color.get(), scene->depth.get());
  }
  void Textured(const Texture& texture) {
    scene->state.textures[0] = &texture.view;
    scene->state.stageState[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    scene->state.stageState[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    scene->state.stageState[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
  }
};

// Two triangles over [x0, x1] x [y0, y1], u and v running 0..1 across.
std::vector<ShadedVertex> Quad(float x0, float y0, float x1, float y1, uint32_t argb, float z) {
  const ShadedVertex a = ScreenVertex(x0, y0, z, 1, argb, 0, 0), b = ScreenVertex(x1, y0, z, 1, argb, 1, 0);
  const ShadedVertex c = ScreenVertex(x0, y1, z, 1, argb, 0, 1), d = ScreenVertex(x1, y1, z, 1, argb, 1, 1);
  return {a, b, c, b, d, c};
}

constexpr DWORD kAll = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;

struct Sequence {
  std::string name;
  std::function<void(Steps&)> run;
};

const std::vector<Sequence>& Sequences() {
  static const std::vector<Sequence> sequences = {
      {"render states, the texture and its texels changed after each draw",
       [](Steps& s) {
         s.Clear(kAll, 0xFF204060u, 1.0f);
         s.Textured(s.checker);
         s.Draw(Quad(10, 10, 120, 80, 0xFFFFFFFFu, 0.5f));
         s.scene->state.renderState[D3DRS_ALPHABLENDENABLE] = TRUE;
         s.scene->state.renderState[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
         s.scene->state.renderState[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
         s.scene->state.renderState[D3DRS_ZFUNC] = D3DCMP_ALWAYS;
         s.Textured(s.red);
         s.Draw(Quad(40, 20, 150, 97, 0x80FFFFFFu, 0.25f));
         s.scene->state.renderState[D3DRS_ZENABLE] = D3DZB_FALSE;
         s.scene->state.textures[0] = nullptr;
         s.scene->state.viewport = {0, 0, 70, 50, 0, 1};
         s.Draw(Quad(0, 0, 150, 97, 0x40FF00FFu, 0.75f));
       }},
      {"the vertices of a draw overwritten before the next",
       [](Steps& s) {
         s.Clear(kAll, 0xFF204060u, 1.0f);
         std::vector<ShadedVertex> vertices = Quad(0, 0, 100, 60, 0xFFFF0000u, 0.5f);
         s.Draw(vertices);
         vertices = Quad(50, 30, 150, 97, 0xFF00FF00u, 0.25f);
         s.Draw(vertices);
         vertices = Quad(20, 70, 30, 90, 0xFF0000FFu, 0.125f);
         s.Draw(vertices);
       }},
      {"pixels, depth and the resolve read between draws",
       [](Steps& s) {
         s.Clear(kAll, 0xFF204060u, 1.0f);
         s.Draw(Quad(0, 0, 100, 60, 0xFFFF0000u, 0.5f));
         EXPECT_EQ(s.scene->Pixel(5, 5), 0xFFFF0000u);
         s.Draw(Quad(50, 30, 150, 97, 0xFF00FF00u, 0.75f));
         EXPECT_NEAR(s.scene->Depth(60, 40), 0.5f, 1e-4f);  // D15S1 holds 15 bits
         s.Draw(Quad(90, 50, 150, 97, 0xFF0000FFu, 0.25f));
         std::vector<uint32_t> argb(static_cast<size_t>(kWidth) * kHeight);
         s.scene->renderer->ResolveToArgb(*s.scene->color, argb.data(), kWidth * 4);
         EXPECT_EQ(argb[static_cast<size_t>(40) * kWidth + 60], 0xFFFF0000u);
         s.Draw(Quad(0, 0, 150, 97, 0xFFFFFF00u, 0.6f));
       }},
      {"clears, whole and partial, between draws",
       [](Steps& s) {
         s.Clear(kAll, 0xFF204060u, 1.0f);
         s.Draw(Quad(0, 0, 100, 60, 0xFFFF0000u, 0.5f));
         s.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FFFFu, 0.4f, {{30, 20, 140, 90}});
         s.Draw(Quad(20, 10, 150, 97, 0xFF00FF00u, 0.45f));
         s.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f);
         s.Draw(Quad(0, 40, 80, 97, 0xFF0000FFu, 0.9f));
         s.Clear(D3DCLEAR_TARGET, 0xFF808080u, 0.0f);
         s.Draw(Quad(60, 0, 150, 50, 0xFFFF00FFu, 0.95f));
       }},
      {"lines and points held between triangles, the state changed between them",
       [](Steps& s) {
         s.Clear(kAll, 0xFF204060u, 1.0f);
         s.Draw(Quad(0, 0, 100, 60, 0xFFFF0000u, 0.5f));
         std::vector<ShadedVertex> lines;
         for (int i = 0; i < 12; ++i) {
           lines.push_back(ScreenVertex(0, 3.0f + 8 * i, 0.4f, 1, 0xFF00FF00u));
           lines.push_back(ScreenVertex(150, 90.0f - 7 * i, 0.6f, 1, 0xFF00FF00u));
         }
         s.Draw(lines, nullptr, D3DPT_LINELIST);
         s.scene->state.renderState[D3DRS_ZFUNC] = D3DCMP_ALWAYS;
         std::vector<ShadedVertex> points;
         for (int i = 0; i < 40; ++i) {
           points.push_back(ScreenVertex(3.0f + 3.7f * i, 2.0f + 2.3f * i, 0.9f, 1, 0xFFFFFF00u));
         }
         s.Draw(points, nullptr, D3DPT_POINTLIST);
         s.Draw(Quad(60, 20, 150, 97, 0x80FFFFFFu, 0.45f));
       }},
      {"draws into a second target between draws into the first",
       [](Steps& s) {
         s.Clear(kAll, 0xFF204060u, 1.0f);
         s.Draw(Quad(0, 0, 100, 60, 0xFFFF0000u, 0.5f));
         s.Draw(Quad(10, 10, 150, 97, 0xFF00FF00u, 0.6f), s.other);  // behind the first draw's depth
         s.Draw(Quad(50, 30, 150, 97, 0xFF0000FFu, 0.25f));
         s.Draw(Quad(0, 0, 150, 97, 0xFFFFFF00u, 0.4f), s.other);
       }},
  };
  return sequences;
}

// Every stored sample of both targets and the depth buffer, and the frame the tiles resolve.
struct Stored {
  std::vector<uint32_t> resolved;
  std::vector<uint8_t> rows, otherRows;
  std::vector<uint32_t> sampled, otherSampled, depth;
  std::vector<uint8_t> stencil;
  bool operator==(const Stored&) const = default;
};

Stored Draw(const TargetConfig& t, const Sequence& sequence, bool runEachDraw) {
  Scene scene(kWidth, kHeight, t.format, t.samples, t.depthFormat, t.threads);
  ColorBuffer other(kWidth, kHeight, t.format, t.samples);
  Steps steps{&scene, runEachDraw, &other};
  steps.red.Set(0, 0, 0xFFFF0000u);
  for (int i = 0; i < 16; ++i) steps.checker.Set(i % 4, i / 4, (i + i / 4) % 2 ? 0xFFFFFFFFu : 0x80102030u);
  sequence.run(steps);
  Stored stored;
  stored.resolved.resize(static_cast<size_t>(kWidth) * kHeight);
  scene.renderer->ResolveToArgb(*scene.color, stored.resolved.data(), kWidth * 4);
  scene.renderer->Settle(scene.color.get(), scene.depth.get());
  scene.renderer->Settle(&other, nullptr);
  const ColorBuffer::Impl& c = *scene.color->impl();
  const DepthBuffer::Impl& d = *scene.depth->impl();
  stored.rows = c.rows;
  stored.sampled = c.sampled;
  stored.otherRows = other.impl()->rows;
  stored.otherSampled = other.impl()->sampled;
  stored.depth = d.depth;
  stored.stencil = d.stencil;
  return stored;
}

class HeldDraws : public ::testing::TestWithParam<TargetConfig> {};

TEST_P(HeldDraws, EverySampleIsAsIfEachDrawRanAtOnce) {
  for (const Sequence& sequence : Sequences()) {
    EXPECT_TRUE(Draw(GetParam(), sequence, false) == Draw(GetParam(), sequence, true)) << sequence.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, HeldDraws, ::testing::ValuesIn(HeldFrameTargets()));

// Draws are held until the pixels are needed, within the frame's memory bound: past it a draw
// runs the frame. The images do not depend on where the frame was cut.
TEST(HeldDraws, AFrameGrownPastItsBoundRunsEarlyWithTheSameImage) {
  const auto draw = [](size_t frameBytes, std::vector<size_t>* held) {
    Scene scene(kWidth, kHeight, D3DFMT_X8R8G8B8, 4, D3DFMT_D24S8, 3);
    scene.renderer = std::make_unique<Renderer>(3, PixelRoutineTable(), frameBytes);
    scene.Clear(0xFF204060u, 1.0f);
    for (int i = 0; i < 40; ++i) {
      const float x = static_cast<float>(i * 7 % 130), y = static_cast<float>(i * 11 % 80);
      scene.DrawQuad(x, y, x + 25, y + 20, 0xFF000000u | (i * 0x0A0613u), 0.9f - i * 0.02f);
      held->push_back(scene.renderer->HeldBytes());
    }
    return scene.Resolve();
  };
  std::vector<size_t> unbounded, bounded;
  const std::vector<uint32_t> whole = draw(Renderer::kDefaultFrameBytes, &unbounded);
  const size_t bound = unbounded.back() / 4;
  const std::vector<uint32_t> cut = draw(bound, &bounded);
  EXPECT_EQ(whole, cut);
  EXPECT_LT(unbounded.front(), unbounded.back()) << "the draws were not held";
  EXPECT_LE(*std::max_element(bounded.begin(), bounded.end()), bound);
  EXPECT_GE(std::count(bounded.begin(), bounded.end(), 0u), 3) << "the bounded frame never ran early";
}

// A tile no draw reached resolves straight from the clear colour and keeps waiting for it: the
// samples are filled only when something reads them.
TEST(HeldDraws, TilesNoDrawReachedResolveFromTheClearWithoutFillingIt) {
  for (const auto& [format, samples] : {std::pair{D3DFMT_X8R8G8B8, 1}, std::pair{D3DFMT_A8R8G8B8, 1},
                                        std::pair{D3DFMT_R5G6B5, 1}, std::pair{D3DFMT_R5G6B5, 4}}) {
    Scene scene(kWidth, kHeight, format, samples, D3DFMT_D24S8, 2);
    scene.Clear(0x80336699u, 1.0f);
    scene.DrawQuad(0, 0, 20, 20, 0xFFFF0000u, 0.25f);
    std::vector<uint32_t> tiled(static_cast<size_t>(kWidth) * kHeight);
    scene.renderer->ResolveToArgb(*scene.color, tiled.data(), kWidth * 4);
    const ColorBuffer::Impl& c = *scene.color->impl();
    EXPECT_TRUE(c.pending.any) << format << " x" << samples;
    EXPECT_EQ(std::count(c.pending.waiting.begin(), c.pending.waiting.end(), 1), c.pending.Count() - 1);
    EXPECT_EQ(tiled, scene.Resolve()) << format << " x" << samples;  // filled, then resolved row by row
    EXPECT_FALSE(c.pending.any);
  }
}

}  // namespace
}  // namespace d3d8::raster
