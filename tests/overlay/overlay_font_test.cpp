// OverlayFont on the software device: the typeface it asks for, its log lines, and what a print
// puts on the back buffer and into its print buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "scene/demo.h"
#include "tests/support/d3d8/instrumented.h"
#include "tests/support/headless_demo.h"

namespace {

using demotest::HeadlessDemo;

// Fixture over one demo whose device and font are up before each test body runs. Tests print
// through Draw and then check the pixels that reached the window, or look at the font's own
// fields.
class Overlay : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the bodies use the device and the
  // font without checking InitDirect3D again.
  void SetUp() override {
    demo.framework.hInstance = demotest::TestInstance();
    ASSERT_TRUE(InitDirect3D(demo));  // creates overlayFont's font
  }

  // Clears to black, prints in one scene, presents, and returns the bounding box of the pixels the
  // text lit (left, top, right, bottom) with the colour of its brightest pixel.
  RECT Draw(const char* format, const char* argument, D3DCOLOR colour, int x, int y, uint32_t* brightest) {
    IDirect3DDevice8* device = demo.scene.device;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    demo.overlayFont.Begin();
    // Without an argument the format goes to Print alone, so it must hold no conversions. A null
    // format also takes this path.
    if (argument)
      demo.overlayFont.Print(x, y, colour, format, argument);
    else
      demo.overlayFont.Print(x, y, colour, format);
    demo.overlayFont.End();
    device->EndScene();
    // The pixels are read from the window, so the frame must be presented first.
    device->Present(nullptr, nullptr, nullptr, nullptr);

    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = win32::headless::WindowPixels(demo.framework.hwnd, &width, &height);
    // The box starts inside out, so the first lit pixel sets all four sides. If nothing is lit,
    // right and bottom stay -1, which is how a caller recognises an empty frame.
    RECT box = {width, height, -1, -1};
    *brightest = 0;
    int best = -1;
    for (int py = 0; py < height; ++py)
      for (int px = 0; px < width; ++px) {
        // The top byte is masked off, so the cleared background counts as 0 and opaque yellow
        // 0xFFFFFF00 comes back as 0xFFFF00.
        const uint32_t c = pixels[size_t(py) * width + px] & 0xFFFFFF;
        if (!c) continue;
        box.left = std::min<LONG>(box.left, px);
        box.top = std::min<LONG>(box.top, py);
        box.right = std::max<LONG>(box.right, px);
        box.bottom = std::max<LONG>(box.bottom, py);
        // Antialiased edges are dimmer than the text colour, so the largest channel sum finds a
        // fully covered pixel: 255 + 255 + 0 = 510 for yellow. On a tie the first pixel found
        // stays.
        const int sum = ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
        if (sum > best) best = sum, *brightest = c;
      }
    return box;
  }

  // Must be declared before the reference below, which is bound to its member.
  HeadlessDemo harness_;
  Demo& demo = harness_.demo;
};

TEST_F(Overlay, AsksForBoldEighteenPixelCourierNewAndLogsItsSuccess) {
  ASSERT_NE(demo.overlayFont.font, nullptr);
  LOGFONTA logFont;
  // The filler makes a field that GetLogFont leaves unwritten differ from the zeros expected
  // below.
  std::memset(&logFont, 0x55, sizeof logFont);
  ASSERT_TRUE(SUCCEEDED(demo.overlayFont.font->GetLogFont(&logFont)));
  // A negative height asks for the character height, where a positive one would ask for the cell
  // height.
  EXPECT_EQ(logFont.lfHeight, -18);
  EXPECT_EQ(logFont.lfWidth, 0);
  EXPECT_EQ(logFont.lfEscapement, 0);
  EXPECT_EQ(logFont.lfOrientation, 0);
  EXPECT_EQ(logFont.lfWeight, FW_BOLD);
  EXPECT_EQ(logFont.lfItalic, 0);
  EXPECT_EQ(logFont.lfUnderline, 0);
  EXPECT_EQ(logFont.lfStrikeOut, 0);
  EXPECT_EQ(logFont.lfCharSet, ANSI_CHARSET);
  EXPECT_EQ(logFont.lfOutPrecision, OUT_TT_PRECIS);
  EXPECT_EQ(logFont.lfClipPrecision, CLIP_DEFAULT_PRECIS);
  EXPECT_EQ(logFont.lfQuality, ANTIALIASED_QUALITY);
  EXPECT_EQ(logFont.lfPitchAndFamily, DEFAULT_PITCH | FF_DONTCARE);
  // The initialiser fills the rest of the array with zeros, so memcmp also checks the bytes behind
  // the terminator, which a string comparison would ignore.
  char face[LF_FACESIZE] = "Courier New";
  EXPECT_EQ(0, std::memcmp(logFont.lfFaceName, face, LF_FACESIZE)) << "zero bytes to the end of the field";
  EXPECT_EQ(harness_.LogLines().back(), "<-> Font created successfully");
}

TEST_F(Overlay, PrintsInItsColourFromTheGivenCorner) {
  uint32_t brightest = 0;
  const RECT box = Draw("FPS: %s", "59.50", 0xFFFFFF00, 0, 8, &brightest);
  EXPECT_STREQ(demo.overlayFont.printBuffer, "FPS: 59.50");
  EXPECT_EQ(brightest, 0xFFFF00u) << "opaque yellow at full coverage";
  EXPECT_GE(box.top, 8);
  EXPECT_LE(box.top, 14) << "the cap height starts just below the line's top";
  EXPECT_LE(box.left, 3);
  EXPECT_LE(box.bottom, 8 + 22) << "one line of an 18-pixel font";
  EXPECT_GT(box.right, 80) << "ten characters of about 11 pixels";

  const RECT moved = Draw("FPS: %s", "59.50", 0xFFFFFF00, 100, 50, &brightest);
  // The same text has the same shape at both places, so the boxes differ by the corners alone: 100
  // - 0 across and 50 - 8 = 42 down.
  EXPECT_EQ(moved.left - box.left, 100);
  EXPECT_EQ(moved.top - box.top, 42);
}

TEST_F(Overlay, ALineFeedStartsASecondLineBelowAtTheSameColumn) {
  uint32_t brightest = 0;
  const RECT one = Draw("FPS", nullptr, 0xFFFFFFFF, 20, 8, &brightest);
  const RECT two = Draw("FPS\nFPS", nullptr, 0xFFFFFFFF, 20, 8, &brightest);
  EXPECT_EQ(two.left, one.left);
  EXPECT_EQ(two.right, one.right) << "not placed side by side";
  EXPECT_GE(two.bottom - one.bottom, 16) << "the second line lies a line height below";
}

TEST_F(Overlay, ANullFormatDrawsNothingAndKeepsTheBuffer) {
  uint32_t brightest = 0;
  Draw("kept %s", "text", 0xFFFFFFFF, 0, 8, &brightest);
  // Draw clears the target again, so pixels of the first print cannot be mistaken for output of
  // this one.
  const RECT box = Draw(nullptr, nullptr, 0xFFFFFFFF, 0, 8, &brightest);
  EXPECT_STREQ(demo.overlayFont.printBuffer, "kept text");
  EXPECT_EQ(box.right, -1) << "nothing lit";
}

TEST_F(Overlay, TextLongerThanTheBufferIsCutAt255Characters) {
  const std::string longText(300, 'W');
  uint32_t brightest = 0;
  // 255 characters of about 11 pixels come to some 2800 pixels, enough to run past the window's
  // right edge on one line.
  const RECT box = Draw("%s", longText.c_str(), 0xFFFFFFFF, 0, 8, &brightest);
  EXPECT_EQ(std::strlen(demo.overlayFont.printBuffer), 255u);
  EXPECT_EQ(std::string(demo.overlayFont.printBuffer), longText.substr(0, 255));
  int width = 0, height = 0;
  win32::headless::WindowPixels(demo.framework.hwnd, &width, &height);
  EXPECT_EQ(box.right, width - 1) << "not wrapped: it runs on to the right edge";
  EXPECT_LE(box.bottom, 8 + 22);
}

TEST(OverlayCreation, AFailingFontLogsOneErrorAndLeavesTheFieldAsItWas) {
  auto instruments = std::make_shared<d3d8test::Instruments>();
  instruments->plan = d3d8test::FailurePlan({"CreateTexture"});  // the font's glyph texture
  demotest::Options options;
  options.createDirect3D = d3d8test::InstrumentedCreate(instruments);
  HeadlessDemo harness(options);
  Demo& demo = harness.demo;
  demo.framework.hInstance = demotest::TestInstance();
  // Only the device is made here, because InitDirect3D would create the font too and meet the
  // planned failure before the test can watch it.
  ASSERT_TRUE(demo.framework.Create({"Cel Shading", 640, 480, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8, false,
                                     &demo.scene.direct3d, &demo.scene.device}));
  // Creating the device may log lines of its own, so the count taken here singles out the one line
  // the font adds.
  const size_t before = harness.LogLines().size();
  EXPECT_FALSE(demo.overlayFont.Create(demo.scene.device, demo.log));
  EXPECT_EQ(demo.overlayFont.font, nullptr);
  const std::vector<std::string> lines = harness.LogLines();
  ASSERT_EQ(lines.size(), before + 1);
  EXPECT_EQ(lines.back(), "<!> Unable to create font");

  // The creation writes the field only when it succeeds.
  ID3DXFont* const marker = reinterpret_cast<ID3DXFont*>(alignof(ID3DXFont));
  // The marker is non-null and aligned but points at no object; it may be compared, never
  // dereferenced.
  demo.overlayFont.font = marker;
  EXPECT_FALSE(demo.overlayFont.Create(demo.scene.device, demo.log));
  EXPECT_EQ(demo.overlayFont.font, marker);
  // Taken out again so that nothing can treat the marker as a real font when the demo is torn
  // down.
  demo.overlayFont.font = nullptr;
}

}  // namespace
