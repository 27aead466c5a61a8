// Texture stages, sampling, the depth and stencil tests, blending and colour writes, probed in
// the middle of flat quads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/platform/d3d8/raster/scene.h"

namespace d3d8::raster::testing {
namespace {

// Checks the per-pixel part of the renderer by drawing simple shapes with a few states changed and
// comparing chosen pixels with colours worked out by hand. A test typically clears a Scene, sets
// its state, draws, then reads colour or depth back; state set on a Scene stays for its later
// draws, so tests that draw several times depend on the order of their steps. Results that involve
// rounding are compared with a small tolerance, while plain selections and tests of coverage must
// match exactly.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Channels equal within `tolerance`.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 1) {
  // Visits the four bytes from blue up to alpha, so alpha must match too. The default tolerance of
  // 1 absorbs rounding: 0x80 times 0xC0 is 128 * 192 / 255 = 96.4, for which 0x60 or 0x61 would
  // both do.
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) {
      return ::testing::AssertionFailure() << std::hex << "0x" << actual << " != 0x" << expected;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(DepthTest, EveryCompareFunction) {
  struct Case {
    DWORD func;
    bool nearer, equal, farther;  // drawn at z below, equal to and above the stored 0.5
  };
  const Case cases[] = {
      {D3DCMP_NEVER, false, false, false},      {D3DCMP_LESS, true, false, false},
      {D3DCMP_EQUAL, false, true, false},       {D3DCMP_LESSEQUAL, true, true, false},
      {D3DCMP_GREATER, false, false, true},     {D3DCMP_NOTEQUAL, true, false, true},
      {D3DCMP_GREATEREQUAL, false, true, true}, {D3DCMP_ALWAYS, true, true, true},
  };
  for (D3DFORMAT depthFormat : {D3DFMT_D24S8, D3DFMT_D16, D3DFMT_D32}) {
    for (const Case& c : cases) {
      // A new scene for each function and format, since a white pixel left by an earlier case
      // would look like a pass.
      Scene scene(48, 16, D3DFMT_X8R8G8B8, 1, depthFormat);
      scene.Clear(kBlack, 0.5f);
      scene.state.renderState[D3DRS_ZFUNC] = c.func;
      scene.state.renderState[D3DRS_ZWRITEENABLE] = FALSE;
      scene.DrawQuad(0, 0, 16, 16, kWhite, 0.25f);
      // This works only if the clear and the draw quantise depth alike: in D16, 0.5 is 32767.5
      // steps, halfway between two stored values, and rounding it differently in the two paths
      // would break the EQUAL cases.
      scene.DrawQuad(16, 0, 32, 16, kWhite, 0.5f);
      scene.DrawQuad(32, 0, 48, 16, kWhite, 0.75f);
      EXPECT_EQ(scene.Pixel(8, 8) == kWhite, c.nearer) << "func " << c.func << " format " << depthFormat;
      EXPECT_EQ(scene.Pixel(24, 8) == kWhite, c.equal) << "func " << c.func << " format " << depthFormat;
      EXPECT_EQ(scene.Pixel(40, 8) == kWhite, c.farther) << "func " << c.func << " format " << depthFormat;
    }
  }
}

TEST(DepthTest, WritesFollowZWriteEnableAndKeepThePrecision) {
  Scene scene(16, 16, D3DFMT_X8R8G8B8, 1, D3DFMT_D16);
  scene.Clear(kBlack, 1.0f);
  scene.DrawQuad(0, 0, 16, 16, 0xFF0000FFu, 0.3f);
  // One step of a 16-bit depth value is the most that quantising may move it.
  EXPECT_NEAR(scene.Depth(8, 8, 0), 0.3f, 1.0f / 65535);
  // Redrawing at the same depth passes EQUAL: the stored value is the quantised one.
  scene.state.renderState[D3DRS_ZFUNC] = D3DCMP_EQUAL;
  scene.DrawQuad(0, 0, 16, 16, 0xFF00FF00u, 0.3f);
  EXPECT_EQ(scene.Pixel(8, 8), 0xFF00FF00u);
  // Without depth writes a nearer quad leaves the buffer as it was.
  scene.state.renderState[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  scene.state.renderState[D3DRS_ZWRITEENABLE] = FALSE;
  scene.DrawQuad(0, 0, 16, 16, 0xFFFF0000u, 0.1f);
  EXPECT_EQ(scene.Pixel(8, 8), 0xFFFF0000u);
  // Had the quad at 0.1 written its depth, the buffer would no longer hold 0.3.
  EXPECT_NEAR(scene.Depth(8, 8, 0), 0.3f, 1.0f / 65535);
  // With depth off nothing is tested.
  scene.state.renderState[D3DRS_ZENABLE] = D3DZB_FALSE;
  // At 0.9 the quad is behind the stored 0.3 and the function is still LESSEQUAL, so it can appear
  // only if the test is skipped.
  scene.DrawQuad(0, 0, 16, 16, kWhite, 0.9f);
  EXPECT_EQ(scene.Pixel(8, 8), kWhite);
}

TEST(StencilTest, ReplaceThenTestEqual) {
  Scene scene(32, 16);
  // Stencil starts at 0, so the right half, which the first quad does not touch, differs from the
  // reference 5.
  scene.Clear(kBlack, 1.0f, 0);
  scene.state.renderState[D3DRS_STENCILENABLE] = TRUE;
  scene.state.renderState[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  scene.state.renderState[D3DRS_STENCILPASS] = D3DSTENCILOP_REPLACE;
  scene.state.renderState[D3DRS_STENCILREF] = 5;
  // Marks the left half with 5. The dark grey is neither black nor white, so the checks below can
  // tell this quad from the second one and from the clear.
  scene.DrawQuad(0, 0, 16, 16, 0xFF202020u);
  scene.state.renderState[D3DRS_STENCILFUNC] = D3DCMP_EQUAL;
  scene.state.renderState[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  // Takes depth out of the question, leaving the stencil as the only test that can reject the
  // second quad.
  scene.state.renderState[D3DRS_ZFUNC] = D3DCMP_ALWAYS;
  // Covers both halves with the reference still 5: the left passes EQUAL and turns white, the
  // right fails against 0 and stays black.
  scene.DrawQuad(0, 0, 32, 16, kWhite);
  EXPECT_EQ(scene.Pixel(8, 8), kWhite);
  EXPECT_EQ(scene.Pixel(24, 8), kBlack);
}

// One stage on a flat quad: diffuse, a 1x1 texture and the texture factor as inputs.
struct StageCase {
  const char* name;
  DWORD op, arg1, arg2;
  // Holds red, green and blue only; the test adds an opaque alpha, which is what the X8R8G8B8
  // target reads back.
  uint32_t expected;
};

TEST(TextureStages, ColourOperations) {
  // The three inputs have different alphas (0x80, 0x40 and 0xC0), so each blend operation shows by
  // its result which alpha weighted it.
  constexpr uint32_t kDiffuse = 0x80C04020u;  // a 0x80, r 0xC0, g 0x40, b 0x20
  constexpr uint32_t kTexel = 0x40808080u;    // a 0x40, rgb one half
  constexpr uint32_t kFactor = 0xC0102030u;
  // Red traced through some rows, with texel 128 and diffuse 192: MODULATE is 128 * 192 / 255 = 96
  // (0x60); ADD is 320, clamped to 0xFF; ADDSMOOTH is 128 + 192 - 96 = 224 (0xE0);
  // BLENDTEXTUREALPHA weights the texel by 64 / 255, giving 32 + 144 = 176 (0xB0). SUBTRACT clamps
  // green and blue at 0. BLENDCURRENTALPHA equals BLENDDIFFUSEALPHA because in stage 0 the current
  // colour is the diffuse one.
  const StageCase cases[] = {
      {"SELECTARG1", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x808080},
      {"SELECTARG2", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xC04020},
      {"MODULATE", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x602010},
      {"MODULATE2X", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xC04020},
      {"MODULATE4X", D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF8040},
      {"ADD", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFC0A0},
      {"ADDSIGNED", D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xC04020},
      {"ADDSIGNED2X", D3DTOP_ADDSIGNED2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF8040},
      {"SUBTRACT", D3DTOP_SUBTRACT, D3DTA_DIFFUSE, D3DTA_TEXTURE, 0x400000},
      {"ADDSMOOTH", D3DTOP_ADDSMOOTH, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xE0A090},
      {"BLENDDIFFUSEALPHA", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xA06050},
      {"BLENDTEXTUREALPHA", D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xB05038},
      {"BLENDFACTORALPHA", D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x907068},
      {"BLENDCURRENTALPHA", D3DTOP_BLENDCURRENTALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xA06050},
      {"TFACTOR", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0x102030},
      {"COMPLEMENT", D3DTOP_SELECTARG1, D3DTA_DIFFUSE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0x3FBFDF},
      {"ALPHAREPLICATE", D3DTOP_SELECTARG1, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE, 0x808080},
      {"COMPLEMENT+ALPHAREPLICATE", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE,
       D3DTA_DIFFUSE, 0xBFBFBF},
  };
  Texture texture(1, 1);
  texture.Set(0, 0, kTexel);
  for (const StageCase& c : cases) {
    Scene scene(16, 16);
    scene.Clear(kBlack);
    scene.state.textures[0] = &texture.view;
    scene.state.renderState[D3DRS_TEXTUREFACTOR] = kFactor;
    scene.state.stageState[0][D3DTSS_COLOROP] = c.op;
    scene.state.stageState[0][D3DTSS_COLORARG1] = c.arg1;
    scene.state.stageState[0][D3DTSS_COLORARG2] = c.arg2;
    scene.DrawQuad(0, 0, 16, 16, kDiffuse);
    EXPECT_TRUE(Near(scene.Pixel(8, 8), 0xFF000000u | c.expected)) << c.name;
  }
}

TEST(TextureStages, AlphaOperationsAndTheSecondStage) {
  Texture texture(1, 1);
  // White with a quarter alpha: modulating leaves the diffuse colour as it is, and only alpha
  // shows the texture's part.
  texture.Set(0, 0, 0x40FFFFFFu);
  // The target needs stored alpha, since an X8R8G8B8 one would read back opaque and hide the alpha
  // result.
  Scene scene(16, 16, D3DFMT_A8R8G8B8);
  scene.Clear(0);
  scene.state.textures[0] = &texture.view;
  scene.state.stageState[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
  scene.state.stageState[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
  scene.state.stageState[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
  scene.state.stageState[0][D3DTSS_ALPHAOP] = D3DTOP_MODULATE;
  scene.state.stageState[0][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
  scene.state.stageState[0][D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
  // Stage 1 halves the colour with the factor and keeps the alpha (its alpha op disabled).
  scene.state.renderState[D3DRS_TEXTUREFACTOR] = 0xFF808080u;
  scene.state.stageState[1][D3DTSS_COLOROP] = D3DTOP_MODULATE;
  scene.state.stageState[1][D3DTSS_COLORARG1] = D3DTA_CURRENT;
  scene.state.stageState[1][D3DTSS_COLORARG2] = D3DTA_TFACTOR;
  scene.DrawQuad(0, 0, 16, 16, 0x80FF8000u);
  // Alpha is 0x40 * 0x80 / 255 = 32 (0x20) from stage 0. The colour FF8000 is halved by stage 1 to
  // 804000.
  EXPECT_TRUE(Near(scene.Pixel(8, 8), 0x20804000u));
  // A disabled stage 1 ends the chain there.
  scene.state.stageState[1][D3DTSS_COLOROP] = D3DTOP_DISABLE;
  // Stage 2 would replace the colour with the factor, 808080, if the chain ran on past the
  // disabled stage.
  scene.state.stageState[2][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
  scene.state.stageState[2][D3DTSS_COLORARG1] = D3DTA_TFACTOR;
  scene.DrawQuad(0, 0, 16, 16, 0x80FF8000u);
  EXPECT_TRUE(Near(scene.Pixel(8, 8), 0x20FF8000u));
}

TEST(TextureStages, TexCoordIndexPicksTheSet) {
  Texture texture(2, 1);
  texture.Set(0, 0, 0xFFFF0000u);
  texture.Set(1, 0, 0xFF0000FFu);
  Scene scene(16, 16);
  scene.Clear(kBlack);
  scene.state.textures[0] = &texture.view;
  scene.state.stageState[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
  scene.state.stageState[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
  // Set 3 holds u = 0.75, which is 1.5 texels into the two-texel row and so lands on the blue
  // texel. Reading set 0 would give red.
  scene.state.stageState[0][D3DTSS_TEXCOORDINDEX] = 3;
  std::vector<ShadedVertex> v = {ScreenVertex(0, 0), ScreenVertex(16, 0), ScreenVertex(0, 16), ScreenVertex(16, 16)};
  for (ShadedVertex& x : v) x.texcoord[3][0] = 0.75f;  // set 0 stays at u = 0
  scene.Draw(v, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(scene.Pixel(8, 8), 0xFF0000FFu);
}

TEST(TextureStages, SpecularIsAddedWhenEnabled) {
  Scene scene(16, 16);
  scene.Clear(kBlack);
  std::vector<ShadedVertex> v = {ScreenVertex(0, 0, 0.5f, 1, 0xFF404040u), ScreenVertex(16, 0, 0.5f, 1, 0xFF404040u),
                                 ScreenVertex(0, 16, 0.5f, 1, 0xFF404040u), ScreenVertex(16, 16, 0.5f, 1, 0xFF404040u)};
  // Only red and green get specular, so blue shows that the addition is made per channel.
  for (ShadedVertex& x : v) x.specular[0] = x.specular[1] = 0.5f;
  scene.Draw(v, D3DPT_TRIANGLESTRIP);
  // Specular is present in the vertices but not enabled yet, so the diffuse colour must come out
  // unchanged.
  EXPECT_EQ(scene.Pixel(8, 8), 0xFF404040u);
  scene.state.renderState[D3DRS_SPECULARENABLE] = TRUE;
  scene.Draw(v, D3DPT_TRIANGLESTRIP);
  // 0x40 plus one half is 64 + 127.5 = 191.5, which rounds to 0xC0; blue stays 0x40.
  EXPECT_TRUE(Near(scene.Pixel(8, 8), 0xFFC0C040u));
}

TEST(TextureStages, FlatShadingTakesTheFirstVertex) {
  Scene scene(16, 16);
  scene.Clear(kBlack);
  scene.state.renderState[D3DRS_SHADEMODE] = D3DSHADE_FLAT;
  // The triangle reaches twice the target's size, so both probes are inside it. Interpolated
  // colours would mix in red and blue by different amounts at the two points.
  scene.Draw({ScreenVertex(0, 0, 0.5f, 1, 0xFF00FF00u), ScreenVertex(32, 0, 0.5f, 1, 0xFFFF0000u),
              ScreenVertex(0, 32, 0.5f, 1, 0xFF0000FFu)});
  EXPECT_EQ(scene.Pixel(1, 1), 0xFF00FF00u);
  EXPECT_EQ(scene.Pixel(10, 4), 0xFF00FF00u);
}

// A 4x1 texture across a quad whose u runs from -1 to 2: 16 pixels per unit of u, 4 per texel.
TEST(TextureSampling, AddressModes) {
  const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  // Differs from the four texels and from the black clear, so a border pixel cannot be mistaken
  // for either.
  constexpr uint32_t kBorder = 0xFF808080u;
  struct Case {
    DWORD mode;
    int expected[12];  // texel per 4-pixel segment, -1 for the border colour
  };
  // Segment 0 spans u from -1 to -0.75. WRAP adds 1 and reads texel 0; MIRROR and MIRRORONCE drop
  // the sign, giving 0.75 to 1 and texel 3. The two mirror modes part only beyond u = 1, where
  // MIRRORONCE stays on the last texel and MIRROR runs back to texel 0.
  const Case cases[] = {
      {D3DTADDRESS_WRAP, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}},
      {D3DTADDRESS_MIRROR, {3, 2, 1, 0, 0, 1, 2, 3, 3, 2, 1, 0}},
      {D3DTADDRESS_CLAMP, {0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3}},
      {D3DTADDRESS_BORDER, {-1, -1, -1, -1, 0, 1, 2, 3, -1, -1, -1, -1}},
      {D3DTADDRESS_MIRRORONCE, {3, 2, 1, 0, 0, 1, 2, 3, 3, 3, 3, 3}},
  };
  Texture texture(4, 1);
  for (int i = 0; i < 4; ++i) texture.Set(i, 0, texels[i]);
  for (const Case& c : cases) {
    Scene scene(48, 4);
    scene.Clear(kBlack);
    scene.state.textures[0] = &texture.view;
    scene.state.stageState[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
    scene.state.stageState[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    scene.state.stageState[0][D3DTSS_ADDRESSU] = c.mode;
    scene.state.stageState[0][D3DTSS_BORDERCOLOR] = kBorder;
    // Pixel i's centre is at x = i, so u = -1 + (i + 0.5) / 16 there.
    scene.Draw({ScreenVertex(-0.5f, -0.5f, 0.5f, 1, kWhite, -1, 0), ScreenVertex(47.5f, -0.5f, 0.5f, 1, kWhite, 2, 0),
                ScreenVertex(-0.5f, 3.5f, 0.5f, 1, kWhite, -1, 1), ScreenVertex(47.5f, 3.5f, 0.5f, 1, kWhite, 2, 1)},
               D3DPT_TRIANGLESTRIP);
    for (int seg = 0; seg < 12; ++seg) {
      const uint32_t want = c.expected[seg] < 0 ? kBorder : texels[c.expected[seg]];
      // The two inner pixels of a segment sit at 0.375 and 0.625 of a texel, away from the
      // boundaries where rounding could pick the neighbour.
      EXPECT_EQ(scene.Pixel(seg * 4 + 1, 2), want) << "mode " << c.mode << " segment " << seg;
      EXPECT_EQ(scene.Pixel(seg * 4 + 2, 2), want) << "mode " << c.mode << " segment " << seg;
    }
  }
}

TEST(TextureSampling, TexelFormats) {
  // R5G6B5 widens each channel to 8 bits and reads opaque; X8R8G8B8 reads opaque whatever its
  // top byte holds.
  std::vector<uint16_t> rgb565 = {static_cast<uint16_t>((31 << 11) | (32 << 5) | 1)};
  // The unused top byte is 0, so a reader that took it for alpha would return a transparent texel.
  std::vector<uint32_t> xrgb = {0x00123456u};
  TextureView r565;
  r565.format = D3DFMT_R5G6B5;
  r565.levelCount = 1;
  // The view points into the vector's own storage, so the vector must outlive the draws and not be
  // resized. The last number is the bytes per row.
  r565.levels[0] = TextureLevel{reinterpret_cast<const uint8_t*>(rgb565.data()), 1, 1, 2};
  TextureView x888;
  x888.format = D3DFMT_X8R8G8B8;
  x888.levelCount = 1;
  x888.levels[0] = TextureLevel{reinterpret_cast<const uint8_t*>(xrgb.data()), 1, 1, 4};
  struct Case {
    const TextureView* view;
    DWORD arg;
    uint32_t expected;
  };
  // In 5-6-5, red 31 widens to 0xFF, green 32 to 0x82 and blue 1 to 0x08. The ALPHAREPLICATE case
  // copies alpha into the colour, so it turns white only if X8R8G8B8 alpha reads as 0xFF; the raw
  // byte would give black.
  for (const Case& c : {Case{&r565, D3DTA_TEXTURE, 0xFFFF8208u}, Case{&x888, D3DTA_TEXTURE, 0xFF123456u},
                        Case{&x888, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, 0xFFFFFFFFu}}) {
    Scene scene(8, 8, D3DFMT_A8R8G8B8);
    scene.Clear(0);
    scene.state.textures[0] = c.view;
    scene.state.stageState[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
    scene.state.stageState[0][D3DTSS_COLORARG1] = c.arg;
    scene.state.stageState[0][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    scene.DrawQuad(0, 0, 8, 8, kBlack);
    EXPECT_EQ(scene.Pixel(4, 4), c.expected) << std::hex << c.expected;
  }
}

TEST(TextureSampling, LinearFilterBlendsNeighbours) {
  Texture texture(2, 1);
  texture.Set(0, 0, 0xFF000000u);
  texture.Set(1, 0, 0xFFFFFFFFu);
  Scene scene(32, 4);
  scene.Clear(kBlack);
  scene.state.textures[0] = &texture.view;
  scene.state.stageState[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
  scene.state.stageState[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
  // Without clamping, pixels near the ends would blend with the texel at the opposite side, and
  // the black and white checks below would fail.
  scene.state.stageState[0][D3DTSS_ADDRESSU] = D3DTADDRESS_CLAMP;
  scene.state.stageState[0][D3DTSS_MAGFILTER] = D3DTEXF_LINEAR;
  scene.state.stageState[0][D3DTSS_MINFILTER] = D3DTEXF_LINEAR;
  scene.Draw({ScreenVertex(-0.5f, -0.5f, 0.5f, 1, kWhite, 0, 0), ScreenVertex(31.5f, -0.5f, 0.5f, 1, kWhite, 1, 0),
              ScreenVertex(-0.5f, 3.5f, 0.5f, 1, kWhite, 0, 1), ScreenVertex(31.5f, 3.5f, 0.5f, 1, kWhite, 1, 1)},
             D3DPT_TRIANGLESTRIP);
  // Texel centres at u = 0.25 and 0.75 (pixels 7.5 and 23.5); halfway between is mid grey.
  EXPECT_EQ(scene.Pixel(2, 1), kBlack);
  EXPECT_EQ(scene.Pixel(29, 1), kWhite);
  // The centre is at u = 15.5 / 32, so the weight of the white texel is 2u - 0.5 = 0.469, or 119.5
  // of 255. Pixel 16 mirrors it with 0.531, or 135.5.
  EXPECT_TRUE(Near(scene.Pixel(15, 1), 0xFF787878u, 4));
  EXPECT_TRUE(Near(scene.Pixel(16, 1), 0xFF888888u, 4));
}

TEST(TextureSampling, MipLevelFollowsTheFootprint) {
  // Level 0 (8x8) red, level 1 (4x4) green, level 2 (2x2) blue.
  std::vector<uint32_t> l0(64, 0xFFFF0000u), l1(16, 0xFF00FF00u), l2(4, 0xFF0000FFu);
  // Each level is one solid colour, so the pixel read back names the level that was sampled.
  TextureView view;
  view.format = D3DFMT_A8R8G8B8;
  view.levelCount = 3;
  // The row length in bytes is the width times 4, here 8 * 4 = 32, and halves with each level.
  view.levels[0] = TextureLevel{reinterpret_cast<const uint8_t*>(l0.data()), 8, 8, 32};
  view.levels[1] = TextureLevel{reinterpret_cast<const uint8_t*>(l1.data()), 4, 4, 16};
  view.levels[2] = TextureLevel{reinterpret_cast<const uint8_t*>(l2.data()), 2, 2, 8};
  struct Case {
    float size;  // quad size in pixels for the whole texture
    DWORD mipFilter;
    uint32_t expected;
  };
  // The 8-texel width over 8, 4 and 2 pixels gives 1, 2 and 4 texels per pixel, whose base-2
  // logarithms 0, 1 and 2 are the levels. With D3DTEXF_NONE the smallest quad must still read
  // level 0.
  for (const Case& c : {Case{8, D3DTEXF_POINT, 0xFFFF0000u}, Case{4, D3DTEXF_POINT, 0xFF00FF00u},
                        Case{2, D3DTEXF_POINT, 0xFF0000FFu}, Case{2, D3DTEXF_NONE, 0xFFFF0000u}}) {
    Scene scene(16, 16);
    scene.Clear(kBlack);
    scene.state.textures[0] = &view;
    scene.state.stageState[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
    scene.state.stageState[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    scene.state.stageState[0][D3DTSS_MIPFILTER] = c.mipFilter;
    scene.Draw({ScreenVertex(0, 0, 0.5f, 1, kWhite, 0, 0), ScreenVertex(c.size, 0, 0.5f, 1, kWhite, 1, 0),
                ScreenVertex(0, c.size, 0.5f, 1, kWhite, 0, 1), ScreenVertex(c.size, c.size, 0.5f, 1, kWhite, 1, 1)},
               D3DPT_TRIANGLESTRIP);
    // The corner pixel is covered even by the 2-pixel quad: its centre lies exactly on the top and
    // left edges, which the fill rule counts as inside.
    EXPECT_EQ(scene.Pixel(0, 0), c.expected) << c.size;
  }
}

// A floor receding from the eye, striped along v: the stripe edges must sit where the
// perspective projection puts them, not where an affine interpolation would.
TEST(TextureSampling, PerspectiveCorrectStripes) {
  Texture texture(1, 8);
  for (int i = 0; i < 8; ++i) texture.Set(0, i, (i & 1) ? kWhite : kBlack);
  Scene scene(64, 64);
  // Grey is neither stripe colour, so a probe that misses the floor fails whichever stripe it
  // expects.
  scene.Clear(0xFF808080u);
  scene.state.textures[0] = &texture.view;
  scene.state.stageState[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
  scene.state.stageState[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
  // Near edge at w = 1 across the bottom of the screen, far edge at w = 4 near the middle.
  constexpr float wn = 1.0f, wf = 4.0f;
  // Multiplying by w beforehand cancels the perspective divide, so x and y are given as final
  // screen positions from -1 to 1 while w still bends the interpolation of v.
  auto clip = [](float x, float y, float w, float v) { return ClipVertex(x * w, y * w, 0.5f * w, w, kWhite, 0, v); };
  scene.Draw({clip(-1, -1, wn, 0), clip(1, -1, wn, 0), clip(-0.25f, 0, wf, 1), clip(0.25f, 0, wf, 1)},
             D3DPT_TRIANGLESTRIP, false);
  const auto image = scene.Resolve();
  // Along the centre column, at the fraction s of the way from the near edge (row 64) to the far
  // edge (row 32), 1/w = 1 - s (1 - 1/wf) and v/w = s / wf, both linear on screen; so v reaches
  // a value at s = v / (1/wf + v (1 - 1/wf)).
  int affineWouldDiffer = 0;
  for (int stripe = 0; stripe < 8; ++stripe) {
    const float v = (stripe + 0.5f) / 8.0f;  // the middle of the stripe
    // For stripe 0, v = 0.0625 and s = 0.0625 / (0.25 + 0.0469) = 0.21, which is row 57. Taken as
    // an affine v, 0.21 * 8 = 1.7 would fall in stripe 1 and read white instead of black.
    const float s = v / (1.0f / wf + v * (1.0f - 1.0f / wf));
    const int y = static_cast<int>(std::lround(64.0f - 32.0f * s));
    EXPECT_EQ(image[y * 64 + 32], (stripe & 1) ? kWhite : kBlack) << "stripe " << stripe << " row " << y;
    // Interpolated without perspective, v would be s there.
    affineWouldDiffer += static_cast<int>(s * 8.0f) != stripe;
  }
  // Guards the test itself: if the affine stripes fell on the same rows, the comparisons above
  // would prove nothing about perspective.
  EXPECT_GE(affineWouldDiffer, 4);
}

TEST(AlphaTest, DiscardsFailingPixelsBeforeDepthWrites) {
  Scene scene(32, 16);
  scene.Clear(kBlack, 1.0f);
  scene.state.renderState[D3DRS_ALPHATESTENABLE] = TRUE;
  scene.state.renderState[D3DRS_ALPHAFUNC] = D3DCMP_GREATEREQUAL;
  scene.state.renderState[D3DRS_ALPHAREF] = 0x80;
  // The two quads sit on either side of the reference: 0x7F fails GREATEREQUAL 0x80 and 0x80 just
  // passes.
  scene.DrawQuad(0, 0, 16, 16, 0x7FFFFFFFu, 0.2f);
  scene.DrawQuad(16, 0, 32, 16, 0x80FFFFFFu, 0.2f);
  EXPECT_EQ(scene.Pixel(8, 8), kBlack);
  EXPECT_EQ(scene.Pixel(24, 8), kWhite);
  // The discarded quad was at 0.2, so writing depth before the alpha test would show here.
  EXPECT_FLOAT_EQ(scene.Depth(8, 8, 0), 1.0f);
}

TEST(Blending, CommonFactors) {
  // The channels differ within each colour, so factors taken from colour, from alpha or from the
  // wrong side give different results.
  constexpr uint32_t kDst = 0x40806040u;
  constexpr uint32_t kSrc = 0x80FF2000u;
  struct Case {
    const char* name;
    DWORD src, dst, op;
    uint32_t expected;
  };
  // Red traced through some rows, with source 255, destination 128 and source alpha 128: SRCALPHA
  // with INVSRCALPHA gives 128 + 63.7 = 192 (0xC0); ONE with ONE clamps to 0xFF. SRCALPHASAT
  // scales colour by the smaller of source alpha and inverse destination alpha, here 0x80 against
  // 0xBF, and leaves alpha at 0x80. REVSUBTRACT takes the source from the destination, so red
  // clamps to 0 while green is 0x60 - 0x20 = 0x40.
  const Case cases[] = {
      {"ZERO ONE", D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLENDOP_ADD, kDst},
      {"ONE ONE", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xC0FF8040u},
      {"SRCALPHA INVSRCALPHA", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0x60C04020u},
      {"SRCCOLOR ZERO", D3DBLEND_SRCCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x40FF0400u},
      {"INVSRCCOLOR ZERO", D3DBLEND_INVSRCCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x40001C00u},
      {"DESTCOLOR ZERO", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x20800C00u},
      {"INVDESTCOLOR ZERO", D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x607F1400u},
      {"DESTALPHA ZERO", D3DBLEND_DESTALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x20400800u},
      {"INVDESTALPHA ZERO", D3DBLEND_INVDESTALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x60BF1800u},
      {"SRCALPHASAT ZERO", D3DBLEND_SRCALPHASAT, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x80801000u},
      {"ONE ONE SUBTRACT", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0x00004040u},
  };
  for (const Case& c : cases) {
    Scene scene(16, 16, D3DFMT_A8R8G8B8);
    scene.Clear(kDst);
    scene.state.renderState[D3DRS_ALPHABLENDENABLE] = TRUE;
    scene.state.renderState[D3DRS_SRCBLEND] = c.src;
    scene.state.renderState[D3DRS_DESTBLEND] = c.dst;
    scene.state.renderState[D3DRS_BLENDOP] = c.op;
    scene.DrawQuad(0, 0, 16, 16, kSrc);
    EXPECT_TRUE(Near(scene.Pixel(8, 8), c.expected)) << c.name;
  }
}

TEST(ColourWrites, WriteMaskAndTargetFormats) {
  Scene scene(16, 16, D3DFMT_A8R8G8B8);
  scene.Clear(0x11223344u);
  scene.state.renderState[D3DRS_COLORWRITEENABLE] = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA;
  scene.DrawQuad(0, 0, 16, 16, 0xAABBCCDDu);
  // Alpha and red come from the quad, while green and blue keep the cleared 0x33 and 0x44.
  EXPECT_EQ(scene.Pixel(8, 8), 0xAABB3344u);

  // R5G6B5 rounds each channel to nearest: 0x84 -> 16 of 31 (0x84), 0x42 -> 16 of 63 (0x41).
  Scene rgb(16, 16, D3DFMT_R5G6B5);
  rgb.Clear(kBlack);
  rgb.DrawQuad(0, 0, 16, 16, 0xFF844284u);
  EXPECT_EQ(rgb.Pixel(8, 8), 0xFF844184u);
  // Reads the stored 16-bit word directly, so the packing is checked apart from the widening that
  // Pixel's result has been through.
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(rgb.color->Bits())[8 * 16 + 8], (16 << 11) | (16 << 5) | 16);

  // X8R8G8B8 reads back opaque whatever alpha was drawn.
  Scene x(16, 16, D3DFMT_X8R8G8B8);
  x.Clear(0);
  x.DrawQuad(0, 0, 16, 16, 0x10203040u);
  EXPECT_EQ(x.Pixel(8, 8), 0xFF203040u);
}

TEST(Clear, RectanglesAreClippedToTheViewport) {
  Scene scene(32, 32);
  // The whole target must be blackened before the viewport is narrowed, because the viewport
  // limits later clears.
  scene.Clear(kBlack);
  scene.state.viewport = D3DVIEWPORT8{0, 0, 16, 32, 0.0f, 1.0f};
  // Given as left, top, right, bottom, with right and bottom excluded. The first crosses the
  // viewport's right side; the second hangs over the left and bottom of the target.
  const D3DRECT rects[] = {{8, 8, 24, 12}, {-5, 30, 3, 40}};
  scene.renderer->Clear(scene.state, 2, rects, D3DCLEAR_TARGET, kWhite, 1.0f, 0, scene.color.get(), nullptr);
  const auto image = scene.Resolve();
  int white = 0;
  for (uint32_t p : image) white += p == kWhite;
  // The first rectangle keeps columns 8 to 15 of 4 rows, the second columns 0 to 2 of rows 30 and
  // 31: 32 + 6 = 38 pixels.
  EXPECT_EQ(white, 8 * 4 + 3 * 2);
  EXPECT_EQ(image[8 * 32 + 15], kWhite);
  // Column 16 is inside the first rectangle but just outside the viewport.
  EXPECT_EQ(image[8 * 32 + 16], kBlack);
}

}  // namespace
}  // namespace d3d8::raster::testing
