// The screen font on the software device: the ink's place and colour in the frame, line feeds,
// state round trips through Begin and End, and multisampled targets.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "headless_device.h"
#include "platform/d3dx8/d3dx8.h"

namespace {

// Every channel differs from yellow's: red 0x33 and green 0xA0 have to rise to 0xFF, blue 0x0E has
// to fall to 0. Any real coverage therefore moves a pixel away from the background in a known
// direction.
constexpr D3DCOLOR kBackground = 0xFF33A00E;
constexpr D3DCOLOR kYellow = 0xFFFFFF00;

// The starting values are an empty box turned inside out, so the first ink pixel sets all four
// edges through min and max. Without ink the edges mean nothing, which is why tests check count
// before they trust them.
struct Box {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;  // inclusive
  int count = 0, solid = 0;
};

// Where the frame differs from the background; every such pixel must lie between the background
// and yellow, channel by channel (coverage blends one into the other).
Box Ink(const std::vector<uint32_t>& pixels, int width) {
  Box box;
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Alpha is masked off, so only the colour channels decide what counts as ink.
    const uint32_t p = pixels[i] & 0xFFFFFF;
    if (p == (kBackground & 0xFFFFFF)) continue;
    // Relies on rows packed without padding: at width 160, element 165 is x 5, y 1.
    const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
    // One bound per channel is enough, because yellow's red and green are already the largest byte
    // value and its blue the smallest.
    EXPECT_GE((p >> 16) & 0xFF, 0x33u) << x << "," << y;
    EXPECT_GE((p >> 8) & 0xFF, 0xA0u) << x << "," << y;
    EXPECT_LE(p & 0xFF, 0x0Eu) << x << "," << y;
    box.left = std::min(box.left, x), box.right = std::max(box.right, x);
    box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    ++box.count;
    // Adds one only on an exact match with yellow, so solid counts the fully covered pixels.
    box.solid += p == (kYellow & 0xFFFFFF);
  }
  return box;
}

LOGFONTA OverlayLogFont() {
  LOGFONTA lf{};
  // A negative height asks for the character height, not the cell height. The line is taller: the
  // tests expect 20 pixels.
  lf.lfHeight = -18;
  lf.lfWeight = FW_BOLD;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfQuality = ANTIALIASED_QUALITY;
  std::strcpy(lf.lfFaceName, "Courier New");
  return lf;
}

class FontDeviceTest : public d3dx_test::HeadlessDeviceTest {
 protected:
  void TearDown() override {
    // The font is null if Setup didn't get as far as creating it. Otherwise the test's reference
    // must be the last one, and it goes before the base fixture's teardown because the font was
    // made on that fixture's device.
    if (font) {
      EXPECT_EQ(font->Release(), 0u);
    }
    HeadlessDeviceTest::TearDown();
  }
  // Returns void because the ASSERT macros need a function without a result. Frame returns the
  // height and so uses EXPECT.
  void Setup(int w, int h, D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE) {
    MakeDevice(w, h, samples);
    ASSERT_NE(device, nullptr);
    const LOGFONTA lf = OverlayLogFont();
    ASSERT_EQ(D3DXCreateFontIndirect(device, &lf, &font), D3D_OK);
  }
  // One frame the way the demo draws its read-out: clear, scene, Begin, text, End.
  int Frame(const char* text, int x, int y) {
    // Depth is cleared to the far value along with the colour, so an earlier frame can't hide this
    // one's text when the depth test is on.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(font->Begin(), D3D_OK);
    // The right and bottom edges lie far beyond the targets used here, so only the frame's own
    // edges can cut the text.
    RECT rect = {x, y, 10000, 10000};
    const int height = font->DrawTextA(text, -1, &rect, 0, kYellow);
    EXPECT_EQ(font->End(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    return height;
  }
  ID3DXFont* font = nullptr;
};

TEST_F(FontDeviceTest, ReadOutInkSitsInItsCellAtTheTopLeft) {
  Setup(160, 60);
  const int height = Frame("FPS: 59.50", 0, 8);
  EXPECT_EQ(height, 20);
  const Box ink = Ink(BackBuffer(), width);
  ASSERT_GT(ink.count, 0) << "nothing drawn";
  EXPECT_GE(ink.top, 8) << "no ink above the rectangle";
  EXPECT_LE(ink.top, 8 + 6);
  EXPECT_LT(ink.bottom, 8 + height);
  EXPECT_GE(ink.left, 0);
  EXPECT_LE(ink.left, 3);
  EXPECT_LT(ink.right, 110) << "ten 11-pixel cells";
  // The tenth cell covers x 99 to 109, so ink beyond 100 shows that the last digit was drawn.
  EXPECT_GT(ink.right, 100);
  EXPECT_GT(ink.solid, 100) << "bold strokes are fully covered";
}

TEST_F(FontDeviceTest, LineFeedDrawsASecondLineBelowAtTheSameX) {
  Setup(120, 80);
  Frame("FPS", 10, 5);
  const Box one = Ink(BackBuffer(), width);
  Frame("FPS\nFPS", 10, 5);
  const Box two = Ink(BackBuffer(), width);
  EXPECT_EQ(two.left, one.left);
  EXPECT_EQ(two.right, one.right);
  EXPECT_EQ(two.top, one.top);
  EXPECT_EQ(two.bottom, one.bottom + 20);
  // Frame clears first, so the second picture holds only its own two lines. They are 20 pixels
  // apart and don't overlap, hence exactly twice the ink.
  EXPECT_EQ(two.count, 2 * one.count);
}

TEST_F(FontDeviceTest, NullAndEmptyTextLeaveTheFrameAlone) {
  Setup(64, 32);
  Frame(nullptr, 0, 0);
  EXPECT_EQ(Ink(BackBuffer(), width).count, 0);
  Frame("", 0, 0);
  EXPECT_EQ(Ink(BackBuffer(), width).count, 0);
}

TEST_F(FontDeviceTest, ClipsToTheRectangle) {
  Setup(160, 60);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
  device->BeginScene();
  // Six 11-pixel cells would need 66 pixels, and a line needs 20 rows. The right edge at 30 cuts
  // through the third cell, and both limits are exclusive.
  RECT rect = {0, 0, 30, 14};
  font->DrawTextA("WWWWWW", -1, &rect, 0, kYellow);  // outside Begin/End: saves and restores itself
  device->EndScene();
  const Box ink = Ink(BackBuffer(), width);
  ASSERT_GT(ink.count, 0);
  EXPECT_LT(ink.right, 30);
  EXPECT_LT(ink.bottom, 14);
}

TEST_F(FontDeviceTest, EndLeavesTheDeviceStateAsBeginFoundIt) {
  Setup(64, 32);
  // The demo's own state: depth on, clockwise culling, lighting off, the torus textures' stage
  // setup; plus a bound stream.
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  // Differs from Direct3D's default of counter-clockwise culling, as lighting off differs from its
  // default of on. Restoring defaults instead of the saved values would therefore show up.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  device->SetTexture(0, texture);
  IDirect3DVertexBuffer8* buffer = nullptr;
  // Room for ten vertices of 24 bytes, each three floats of position and three of normal.
  ASSERT_EQ(device->CreateVertexBuffer(240, 0, D3DFVF_XYZ | D3DFVF_NORMAL, D3DPOOL_MANAGED, &buffer), D3D_OK);
  device->SetStreamSource(0, buffer, 24);
  device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);

  const auto capture = [&] {
    std::vector<DWORD> state;
    for (DWORD rs = 1; rs <= 173; ++rs) {
      DWORD value = 0xDEAD;
      if (SUCCEEDED(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(rs), &value))) state.push_back(value);
      // The state's number is stored even when the read fails, so a state that becomes readable or
      // unreadable between two captures changes the vector too.
      state.push_back(rs);
    }
    for (DWORD stage = 0; stage < 2; ++stage) {
      for (DWORD tss = 1; tss <= 28; ++tss) {
        DWORD value = 0xDEAD;
        if (SUCCEEDED(device->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(tss), &value))) {
          state.push_back(value);
        }
        // Stage 1, type 11 gives 111. Types stop at 28, so the numbers of the two stages can't
        // collide.
        state.push_back(stage * 100 + tss);
      }
    }
    IDirect3DBaseTexture8* bound = nullptr;
    device->GetTexture(0, &bound);
    // Only the low 32 bits are kept on a 64-bit build; the value serves for comparison and is
    // never turned back into a pointer.
    state.push_back(static_cast<DWORD>(reinterpret_cast<uintptr_t>(bound)));
    // GetTexture adds a reference. Without this release the texture's final count below would not
    // reach 0; the same goes for the stream.
    if (bound) bound->Release();
    IDirect3DVertexBuffer8* stream = nullptr;
    UINT stride = 0;
    device->GetStreamSource(0, &stream, &stride);
    state.push_back(static_cast<DWORD>(reinterpret_cast<uintptr_t>(stream)));
    state.push_back(stride);
    if (stream) stream->Release();
    DWORD shader = 0;
    device->GetVertexShader(&shader);
    state.push_back(shader);
    return state;
  };

  const std::vector<DWORD> before = capture();
  Frame("FPS: 59.50", 0, 8);
  EXPECT_EQ(capture(), before);
  EXPECT_GT(Ink(BackBuffer(), width).count, 0) << "drawn with depth and culling as the demo leaves them";

  // The bindings are dropped first so that the test's own references are the last ones when the
  // counts are checked.
  device->SetTexture(0, nullptr);
  device->SetStreamSource(0, nullptr, 0);
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(buffer->Release(), 0u);
}

TEST_F(FontDeviceTest, TextLandsInEverySampleOfAMultisampledTarget) {
  Setup(160, 60, D3DMULTISAMPLE_4_SAMPLES);
  Frame("FPS: 59.50", 0, 8);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const Box ink = Ink(Presented(), width);
  ASSERT_GT(ink.count, 0);
  EXPECT_GE(ink.top, 8);
  EXPECT_GE(ink.left, 0);
  EXPECT_LT(ink.right, 110);
  // Had the text reached only some of the four samples, the resolve would mix in background and no
  // pixel would be pure yellow.
  EXPECT_GT(ink.solid, 100) << "a pixel fully inside a stroke is yellow after the resolve";
}

TEST_F(FontDeviceTest, ImpossibleRequestsFail) {
  MakeDevice(32, 32);
  LOGFONTA lf = OverlayLogFont();
  lf.lfHeight = 0x7FFFFFFF;
  // Starts as a non-null junk value, so the null check proves that the failing call cleared it.
  ID3DXFont* out = reinterpret_cast<ID3DXFont*>(0x1);
  EXPECT_TRUE(FAILED(D3DXCreateFontIndirect(device, &lf, &out)));
  EXPECT_EQ(out, nullptr);
  // The name has 31 characters and fills the 32-byte field exactly with its terminator; a longer
  // one would overrun it.
  std::strcpy(lf.lfFaceName, "Certainly Not An Installed Face");
  lf.lfHeight = -12;
  // Created into the fixture's member, so TearDown releases it and checks its count.
  ASSERT_EQ(D3DXCreateFontIndirect(device, &lf, &font), D3D_OK) << "fontconfig always substitutes";
}

}  // namespace
