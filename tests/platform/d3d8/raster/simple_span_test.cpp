// Opaque draws whose stages only select and modulate take a pixel path of their own: every kind
// of argument, texture shape, addressing and target it accepts must give the reference
// rasteriser's image bit for bit.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/target_storage.h"
#include "tests/platform/d3d8/raster/scene.h"

namespace d3d8::raster::testing {
namespace {

// Filled by position in the table below: {kMod, kT, kD, kSel1, kT, kD} multiplies texture and
// diffuse for colour and takes alpha from the texture alone.
struct StageSetup {
  DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
};

// Only the first `stageCount` stages are applied, and they all share the one texture and its
// addressing.
struct Case {
  const char* name;
  int stageCount;
  StageSetup stages[3];
  int textureWidth, textureHeight;
  D3DFORMAT textureFormat;
  DWORD addressU, addressV;
  bool bindTexture;
  DWORD zFunc;  // 0: depth test off
  bool flat;
};

constexpr DWORD kT = D3DTA_TEXTURE, kD = D3DTA_DIFFUSE, kC = D3DTA_CURRENT, kF = D3DTA_TFACTOR;
constexpr DWORD kMod = D3DTOP_MODULATE, kSel1 = D3DTOP_SELECTARG1, kSel2 = D3DTOP_SELECTARG2, kOff = D3DTOP_DISABLE;

// A row has to take the select_modulate routine on every target and leave less than half the frame
// in the clear colour, or the test below fails. Where an operation selects one argument, the other
// is still set but has no effect on the result.
const Case kCases[] = {
    {"two modulated ramps", 2, {{kMod, kT, kD, kSel1, kT, kD}, {kMod, kT, kC, kOff, kC, kC}}, 16, 1,
     D3DFMT_A8R8G8B8, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, true, D3DCMP_LESSEQUAL, false},
    {"factor and second argument", 2, {{kSel2, kT, kF, kMod, kT, kD}, {kMod, kC, kT, kSel2, kT, kF}}, 8, 8,
     D3DFMT_X8R8G8B8, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, true, D3DCMP_LESSEQUAL, false},
    {"one stage, odd size wrapped and mirrored", 1, {{kMod, kD, kT, kSel1, kD, kT}}, 5, 3, D3DFMT_A8R8G8B8,
     D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, true, D3DCMP_LESSEQUAL, false},
    {"three stages, one-row texture with a border", 3,
     {{kMod, kT, kD, kMod, kT, kD}, {kSel1, kC, kT, kOff, kC, kC}, {kMod, kC, kT, kSel2, kC, kT}}, 8, 1,
     D3DFMT_A8R8G8B8, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER, true, D3DCMP_LESSEQUAL, false},
    {"texture read with none bound, flat, GREATER", 2, {{kMod, kT, kD, kMod, kT, kD}, {kSel1, kC, kC, kOff, kC, kC}},
     4, 4, D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, false, D3DCMP_GREATER, true},
    {"diffuse only, no depth test", 2, {{kSel1, kD, kC, kSel1, kD, kC}, {kSel1, kC, kC, kOff, kC, kC}}, 4, 4,
     D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, false, 0, false},
    {"two stages under LESS", 2, {{kMod, kT, kD, kSel1, kT, kD}, {kMod, kT, kC, kMod, kC, kT}}, 4, 2, D3DFMT_A8R8G8B8,
     D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, true, D3DCMP_LESS, false},
};

struct Target {
  D3DFORMAT format;
  int samples;
};

const Target kTargets[] = {{D3DFMT_X8R8G8B8, 1}, {D3DFMT_A8R8G8B8, 1}, {D3DFMT_R5G6B5, 1},
                           {D3DFMT_X8R8G8B8, 4}, {D3DFMT_A8R8G8B8, 4}, {D3DFMT_X8R8G8B8, 2}};

// Expects a freshly reset state, since it sets only the fields a case varies and leaves the rest
// as they are. The state keeps the `texture` pointer, so the view must outlive the draws.
void ApplyCase(const Case& c, const TextureView* texture, DeviceState* state) {
  // Zero can stand for "off" because the D3DCMP values start at 1.
  state->renderState[D3DRS_ZENABLE] = c.zFunc ? D3DZB_TRUE : D3DZB_FALSE;
  if (c.zFunc) state->renderState[D3DRS_ZFUNC] = c.zFunc;
  state->renderState[D3DRS_SHADEMODE] = c.flat ? D3DSHADE_FLAT : D3DSHADE_GOURAUD;
  // Four different bytes, so a mix-up of channels shows in the image.
  state->renderState[D3DRS_TEXTUREFACTOR] = 0xC0306090u;
  for (int k = 0; k < c.stageCount; ++k) {
    const StageSetup& s = c.stages[k];
    DWORD* st = state->stageState[k];
    st[D3DTSS_COLOROP] = s.colorOp;
    st[D3DTSS_COLORARG1] = s.colorArg1;
    st[D3DTSS_COLORARG2] = s.colorArg2;
    st[D3DTSS_ALPHAOP] = s.alphaOp;
    st[D3DTSS_ALPHAARG1] = s.alphaArg1;
    st[D3DTSS_ALPHAARG2] = s.alphaArg2;
    st[D3DTSS_ADDRESSU] = c.addressU;
    st[D3DTSS_ADDRESSV] = c.addressV;
    st[D3DTSS_BORDERCOLOR] = 0x80FF00FFu;
    st[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    st[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    st[D3DTSS_TEXCOORDINDEX] = 0;
    // With nothing bound, a stage may still name the texture as an argument, which is the case the
    // unbound rows with kT test.
    state->textures[k] = c.bindTexture ? texture : nullptr;
  }
  // Ends the cascade right after the case's last stage; with at most three stages this index is 3
  // at the highest.
  state->stageState[c.stageCount][D3DTSS_COLOROP] = D3DTOP_DISABLE;
}

// Both runs seed the generator alike, so they get the same texels and triangles, and a difference
// in the result comes from the rasteriser. The renderer's run uses two threads. `simple` reports
// the routine the state derives to, in the reference run too, although that run does not use it.
std::vector<uint32_t> DrawCase(const Case& c, const Target& target, bool reference, bool* simple) {
  Scene scene(80, 60, target.format, target.samples, D3DFMT_D24S8, reference ? 1 : 2);
  scene.reference = reference;
  Texture texture(c.textureWidth, c.textureHeight, c.textureFormat);
  std::mt19937 rng(7);
  for (int y = 0; y < c.textureHeight; ++y) {
    for (int x = 0; x < c.textureWidth; ++x) texture.Set(x, y, rng());
  }
  // Depth 0.6 lies inside the range of the random z values, so LESS, LESSEQUAL and GREATER each
  // pass some pixels and reject others.
  scene.Clear(0xFF204060u, 0.6f);
  scene.ResetState();
  ApplyCase(c, &texture.view, &scene.state);
  *simple = DeriveDrawState(scene.state, *scene.color, scene.depth.get()).routine.name == std::string("select_modulate");
  // Positions overshoot the 80 by 60 target on every side, so triangles cross its edges. Texture
  // coordinates run from -1.5 to 2.5, past both ends of the texture, which brings wrapping,
  // mirroring, clamping and the border into play.
  std::uniform_real_distribution<float> px(-20.0f, 100.0f), py(-20.0f, 80.0f), unit(0.0f, 1.0f), tc(-1.5f, 2.5f);
  std::vector<ShadedVertex> v;
  for (int i = 0; i < 3 * 30; ++i) {
    // The reciprocal w varies from 0.2 to 2.2 between vertices, so colours and coordinates need
    // perspective correction.
    v.push_back(ScreenVertex(px(rng), py(rng), unit(rng), 0.2f + 2.0f * unit(rng), rng(), tc(rng), tc(rng)));
  }
  scene.Draw(v);
  // Must happen before returning: `texture` is destroyed before `scene`, and the renderer may
  // still hold draws that read it.
  return scene.Resolve();
}

TEST(SimpleSpan, MatchesTheReferenceRasteriserForEveryStageSetAndTarget) {
  for (const Case& c : kCases) {
    for (const Target& t : kTargets) {
      bool simple = false, referenceSimple = false;
      const auto fast = DrawCase(c, t, false, &simple);
      const auto reference = DrawCase(c, t, true, &referenceSimple);
      // The cases are chosen to take the path, and to draw over much of the screen.
      EXPECT_TRUE(simple) << c.name;
      // Guards against two images that agree only because little was drawn: fewer than 2400 of the
      // 4800 pixels may still show the clear colour. That colour is quantised first, as a 5-6-5
      // target cannot store it exactly, and alpha is left out of the count.
      int background = 0;
      for (uint32_t p : reference) background += (p & 0xFFFFFF) == (QuantiseArgb(0xFF204060u, t.format) & 0xFFFFFF);
      EXPECT_LT(background, static_cast<int>(reference.size()) / 2) << c.name;
      EXPECT_EQ(reference, fast) << c.name << ", format " << t.format << " x" << t.samples;
    }
  }
}

// The default state qualifies, and each check then changes one feature from a fresh reset, so a
// refusal can be laid to that feature. Nothing is drawn; only the derived routine is looked at.
TEST(SimpleSpan, BlendingAlphaTestAndOtherOperationsKeepTheGeneralPath) {
  Scene scene(8, 8);
  const auto simple = [&] { return DeriveDrawState(scene.state, *scene.color, scene.depth.get()).routine.name == std::string("select_modulate"); };
  EXPECT_TRUE(simple());
  scene.state.renderState[D3DRS_ALPHABLENDENABLE] = TRUE;
  // With Direct3D's default factors, one and zero, blending would just give back the source.
  scene.state.renderState[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
  EXPECT_FALSE(simple());
  scene.ResetState();
  scene.state.renderState[D3DRS_ALPHATESTENABLE] = TRUE;
  EXPECT_FALSE(simple());
  scene.ResetState();
  scene.state.stageState[0][D3DTSS_COLOROP] = D3DTOP_ADD;
  EXPECT_FALSE(simple());
  scene.ResetState();
  scene.state.stageState[0][D3DTSS_COLORARG1] = D3DTA_DIFFUSE | D3DTA_COMPLEMENT;
  EXPECT_FALSE(simple());
  scene.ResetState();
  scene.state.renderState[D3DRS_SPECULARENABLE] = TRUE;
  EXPECT_FALSE(simple());
  scene.ResetState();
  scene.state.renderState[D3DRS_COLORWRITEENABLE] = D3DCOLORWRITEENABLE_RED;
  EXPECT_FALSE(simple());
}

}  // namespace
}  // namespace d3d8::raster::testing
