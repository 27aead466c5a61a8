// Pixels of the presented dialog, probed inside flat areas and over captions, in both surface
// layouts the window system may give.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/win32/dialog/dialog_fixture.h"

namespace dialog_test {
namespace {

constexpr uint32_t kFace = 0xD4D0C8;

// A colour as a 16-bit R5G6B5 surface stores it and the window system reads it back, each
// channel rounded to the nearest level both ways.
uint32_t Through565(uint32_t rgb) {
  auto channel = [](uint32_t value, uint32_t max) { return ((value * max + 127) / 255 * 255 + max / 2) / max; };
  return channel((rgb >> 16) & 0xFF, 31) << 16 | channel((rgb >> 8) & 0xFF, 63) << 8 | channel(rgb & 0xFF, 31);
}

class DialogPaintTest : public DialogTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    win32::headless::ScreenConfig screen;
    screen.bitsPerPixel = GetParam();
    win32::headless::Install(screen);
  }

  uint32_t Expected(uint32_t rgb) const { return GetParam() == 16 ? Through565(rgb) : rgb; }

  // Takes what the dialog presented last.
  void Capture() {
    pixels_ = win32::headless::WindowPixels(dialog, &width_, &height_);
    ASSERT_FALSE(pixels_.empty());
  }
  uint32_t At(int x, int y) const {
    EXPECT_TRUE(x >= 0 && y >= 0 && x < width_ && y < height_) << x << "," << y;
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<size_t>(y) * width_ + x] & 0xFFFFFF;
  }
  RECT ControlRect(int id) const {
    RECT rect{};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    return {rect.left - origin.x, rect.top - origin.y, rect.right - origin.x, rect.bottom - origin.y};
  }
  // The colours over a control's caption (right of its check box or radio circle).
  std::vector<uint32_t> CaptionColours(int id) const {
    const RECT r = ControlRect(id);
    std::vector<uint32_t> colours;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left + 17; x < r.right; ++x) colours.push_back(At(x, y));
    }
    return colours;
  }

  std::vector<uint32_t> pixels_;
  int width_ = 0;
  int height_ = 0;
};

bool Darkest(uint32_t rgb, uint32_t below) {
  return ((rgb >> 16) & 0xFF) < below && ((rgb >> 8) & 0xFF) < below && (rgb & 0xFF) < below;
}

TEST_P(DialogPaintTest, FaceColourInFlatAreas) {
  Run({[&] {
    Capture();
    EXPECT_EQ(width_, 195);
    EXPECT_EQ(height_, 179);
    EXPECT_EQ(At(100, 5), Expected(kFace));    // between OK and the radio buttons, above both
    EXPECT_EQ(At(191, 150), Expected(kFace));  // right of the group box
    EXPECT_EQ(At(60, 140), Expected(kFace));   // inside the group box, below its buttons
  }});
}

TEST_P(DialogPaintTest, DisabledCaptionIsGreyEnabledIsBlack) {
  Run({[&] {
    Capture();
    // Antialiased: the darkest caption pixel is the grey text colour, or close to it at an edge.
    const std::vector<uint32_t> disabled = CaptionColours(kDisabled);
    const uint32_t darkest = *std::min_element(disabled.begin(), disabled.end(), [](uint32_t a, uint32_t b) {
      return (a & 0xFF) < (b & 0xFF);
    });
    EXPECT_TRUE(Darkest(darkest, 0x98)) << std::hex << darkest;
    EXPECT_FALSE(Darkest(darkest, 0x78)) << std::hex << darkest;
    // The white emboss shows beside the grey.
    EXPECT_TRUE(std::any_of(disabled.begin(), disabled.end(), [](uint32_t c) { return !Darkest(c, 0xE8); }));
    const std::vector<uint32_t> enabled = CaptionColours(kCheck);
    EXPECT_TRUE(std::any_of(enabled.begin(), enabled.end(), [](uint32_t c) { return Darkest(c, 0x30); }));
  }});
}

TEST_P(DialogPaintTest, CheckedRadioHasItsDotAndCheckBoxItsMark) {
  onInit = [](HWND d) { CheckRadioButton(d, kRadioA, kRadioD, kRadioB); };
  Run({[&] {
         Capture();
         const RECT b = ControlRect(kRadioB);
         const RECT a = ControlRect(kRadioA);
         const int circleTopB = b.top + (b.bottom - b.top - 12) / 2;
         const int circleTopA = a.top + (a.bottom - a.top - 12) / 2;
         EXPECT_EQ(At(b.left + 5, circleTopB + 5), Expected(0x000000));
         EXPECT_EQ(At(a.left + 5, circleTopA + 5), Expected(0xFFFFFF));
         ClickItem(kCheck);
       },
       [&] {
         Capture();
         const RECT c = ControlRect(kCheck);
         const int boxTop = c.top + (c.bottom - c.top - 13) / 2;
         // The mark's lowest pixel sits at (5, 9) of the box; the box's inside is white.
         EXPECT_EQ(At(c.left + 5, boxTop + 9), Expected(0x000000));
         EXPECT_EQ(At(c.left + 9, boxTop + 9), Expected(0xFFFFFF));
       }});
}

TEST_P(DialogPaintTest, FocusMarkFollowsTheFocus) {
  Run({[&] {
         Capture();
         const RECT ok = ControlRect(IDOK);
         // The dotted frame inside the default button's black edge and its 3D edges.
         EXPECT_EQ(At(ok.left + 4, ok.top + 4), Expected(0x000000));
         EXPECT_EQ(At(ok.left, ok.top + 5), Expected(0x000000));  // the default button's frame
         Press(VK_TAB);
       },
       [&] {
         Capture();
         const RECT ok = ControlRect(IDOK);
         EXPECT_EQ(At(ok.left + 4, ok.top + 4), Expected(kFace));
       }});
}

TEST_P(DialogPaintTest, RedrawsOnChangeOnly) {
  int shown = 0;
  Run({[&] { shown = win32::headless::PresentCount(dialog); },
       [] {},
       [] {},
       [&] {
         EXPECT_EQ(win32::headless::PresentCount(dialog), shown);  // idle passes draw nothing
         EnableWindow(Item(kRadioD), FALSE);
       },
       [&] {
         EXPECT_EQ(win32::headless::PresentCount(dialog), shown + 1);
         ClickItem(kCheck);
       },
       [&] { EXPECT_GT(win32::headless::PresentCount(dialog), shown + 1); }});
  EXPECT_GE(shown, 1);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DialogPaintTest, ::testing::Values(32, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "bit";
                         });

}  // namespace
}  // namespace dialog_test
