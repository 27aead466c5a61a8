#include <gtest/gtest.h>

#include <cstring>

#include "message_log.h"
#include "platform/win32/window_system.h"

using namespace win32_test;
namespace headless = win32::headless;

namespace {

class WindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
};

void Fill(HWND hwnd, uint32_t xrgb) {
  win32::PixelView view{};
  ASSERT_TRUE(win32::LockWindowPixels(hwnd, &view));
  for (int y = 0; y < view.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(view.pixels + static_cast<size_t>(y) * view.pitch);
    for (int x = 0; x < view.width; ++x) row[x] = xrgb;
  }
  win32::PresentWindowPixels(hwnd);
}

TEST_F(WindowSystemTest, DesktopModeAndModeList) {
  Reset({800, 600, 16, {{640, 480, 32, 60}, {800, 600, 16, 60}}});
  win32::DisplayMode mode{};
  ASSERT_TRUE(win32::GetDesktopMode(&mode));
  EXPECT_EQ(mode.width, 800);
  EXPECT_EQ(mode.height, 600);
  EXPECT_EQ(mode.bitsPerPixel, 16);
  ASSERT_EQ(win32::GetDisplayModeCount(), 2);  // the duplicate of the desktop is listed once
  ASSERT_TRUE(win32::GetDisplayModeAt(1, &mode));
  EXPECT_EQ(mode.width, 640);
  EXPECT_FALSE(win32::GetDisplayModeAt(2, &mode));
  EXPECT_FALSE(win32::GetDisplayModeAt(-1, &mode));
}

TEST_F(WindowSystemTest, WithoutADisplayNothingOpens) {
  headless::ScreenConfig config;
  config.displayAvailable = false;
  Reset(config);
  win32::DisplayMode mode{};
  EXPECT_FALSE(win32::GetDesktopMode(&mode));
  EXPECT_EQ(win32::GetDisplayModeCount(), 0);
  EXPECT_EQ(CreateTopLevel(WS_POPUP, 0, 0, 10, 10), nullptr);
  uint32_t pixel = 0;
  EXPECT_FALSE(win32::ReadScreenPixels(&pixel, 1, 1, 4));
}

TEST_F(WindowSystemTest, PresentedFramesComposeOntoABlackScreen) {
  HWND hwnd = CreateTopLevel(WS_OVERLAPPED | WS_SYSMENU, 0, 0, 640, 480);
  ShowWindow(hwnd, SW_SHOW);
  win32::PixelView view{};
  ASSERT_TRUE(win32::LockWindowPixels(hwnd, &view));
  EXPECT_EQ(view.width, 634);
  EXPECT_EQ(view.height, 455);
  EXPECT_EQ(view.format.bitsPerPixel, 32);
  EXPECT_EQ(view.format.redMask, 0x00FF0000u);
  EXPECT_EQ(headless::PresentCount(hwnd), 0);
  Fill(hwnd, 0x00336699);
  EXPECT_EQ(headless::PresentCount(hwnd), 1);

  int width = 0, height = 0;
  const std::vector<uint32_t> frame = headless::WindowPixels(hwnd, &width, &height);
  ASSERT_EQ(frame.size(), 634u * 455u);
  EXPECT_EQ(frame[0], 0xFF336699u);

  std::vector<uint32_t> screen(1280 * 1024, 0x12345678u);
  ASSERT_TRUE(win32::ReadScreenPixels(screen.data(), 1280, 1024, 1280 * 4));
  EXPECT_EQ(screen[0], 0xFF000000u);                  // the frame is not drawn: black desktop
  EXPECT_EQ(screen[22 * 1280 + 3], 0xFF336699u);      // the client area's first pixel
  EXPECT_EQ(screen[(22 + 454) * 1280 + 636], 0xFF336699u);
  EXPECT_EQ(screen[(22 + 455) * 1280 + 3], 0xFF000000u);
  EXPECT_EQ(screen[22 * 1280 + 637], 0xFF000000u);

  // A hidden window is not on the screen.
  ShowWindow(hwnd, SW_HIDE);
  ASSERT_TRUE(win32::ReadScreenPixels(screen.data(), 1280, 1024, 1280 * 4));
  EXPECT_EQ(screen[22 * 1280 + 3], 0xFF000000u);
  EXPECT_FALSE(win32::ReadScreenPixels(nullptr, 1280, 1024, 1280 * 4));
  EXPECT_FALSE(win32::ReadScreenPixels(screen.data(), 1280, 1024, 100));
}

TEST_F(WindowSystemTest, ChildViewsAreTheirPartOfTheParentSurface) {
  HWND parent = CreateTopLevel(WS_POPUP | WS_VISIBLE, 100, 50, 200, 100);
  HWND child = CreateChild(parent, 1, 20, 10, 30, 40);
  Fill(parent, 0x00000000);
  win32::PixelView view{};
  ASSERT_TRUE(win32::LockWindowPixels(child, &view));
  EXPECT_EQ(view.width, 30);
  EXPECT_EQ(view.height, 40);
  Fill(child, 0x00FF0000);
  int width = 0, height = 0;
  const auto frame = headless::WindowPixels(parent, &width, &height);
  ASSERT_EQ(width, 200);
  EXPECT_EQ(frame[10 * 200 + 20], 0xFFFF0000u);
  EXPECT_EQ(frame[49 * 200 + 49], 0xFFFF0000u);
  EXPECT_EQ(frame[10 * 200 + 19], 0xFF000000u);
  EXPECT_EQ(frame[50 * 200 + 20], 0xFF000000u);
  EXPECT_EQ(headless::PresentCount(parent), 2);
  // A child reaching past the parent's right edge is cut; a hidden one has no pixels.
  HWND wide = CreateChild(parent, 2, 190, 0, 50, 10);
  ASSERT_TRUE(win32::LockWindowPixels(wide, &view));
  EXPECT_EQ(view.width, 10);
  ShowWindow(wide, SW_HIDE);
  EXPECT_FALSE(win32::LockWindowPixels(wide, &view));
  HWND left = CreateChild(parent, 3, -5, 0, 50, 10);
  EXPECT_FALSE(win32::LockWindowPixels(left, &view));
  DestroyWindow(parent);
  EXPECT_FALSE(win32::LockWindowPixels(parent, &view));
  EXPECT_TRUE(headless::WindowPixels(parent, &width, &height).empty());
}

TEST_F(WindowSystemTest, SixteenBitScreensGiveSixteenBitSurfaces) {
  Reset({640, 480, 16, {}});
  HWND hwnd = CreateTopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 4, 4);
  win32::PixelView view{};
  ASSERT_TRUE(win32::LockWindowPixels(hwnd, &view));
  EXPECT_EQ(view.format.bitsPerPixel, 16);
  EXPECT_EQ(view.format.greenMask, 0x07E0u);
  EXPECT_EQ(view.pitch, 8);
  const uint16_t pure[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  std::memcpy(view.pixels, pure, sizeof pure);
  win32::PresentWindowPixels(hwnd);
  int width = 0, height = 0;
  const auto frame = headless::WindowPixels(hwnd, &width, &height);
  EXPECT_EQ(frame[0], 0xFFFF0000u);
  EXPECT_EQ(frame[1], 0xFF00FF00u);
  EXPECT_EQ(frame[2], 0xFF0000FFu);
  EXPECT_EQ(frame[3], 0xFFFFFFFFu);
}

TEST_F(WindowSystemTest, FullscreenSwitchCoversTheScreenAndDestroyRestoresIt) {
  Reset({1280, 1024, 32, {{1024, 768, 32, 60}, {640, 480, 16, 60}}});
  HWND hwnd = CreateTopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768);
  EXPECT_FALSE(win32::SetFullscreenMode(hwnd, {800, 600, 32, 0}));  // not offered
  EXPECT_EQ(headless::CurrentMode().width, 1280);
  ASSERT_TRUE(win32::SetFullscreenMode(hwnd, {640, 480, 16, 0}));
  EXPECT_EQ(headless::CurrentMode().width, 640);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  win32::PixelView view{};
  ASSERT_TRUE(win32::LockWindowPixels(hwnd, &view));
  EXPECT_EQ(view.width, 640);
  EXPECT_EQ(view.height, 480);
  EXPECT_EQ(view.format.bitsPerPixel, 16);
  win32::RestoreDisplayMode(hwnd);
  EXPECT_EQ(headless::CurrentMode().width, 1280);
  RECT rect;
  GetWindowRect(hwnd, &rect);
  EXPECT_EQ(rect.right, 1024);  // back where it was

  // A framed window's client area, not its frame, covers the screen.
  HWND framed = CreateTopLevel(WS_OVERLAPPED | WS_SYSMENU | WS_VISIBLE, 0, 0, 640, 480);
  ASSERT_TRUE(win32::SetFullscreenMode(framed, {1024, 768, 32, 60}));
  POINT origin{0, 0};
  ClientToScreen(framed, &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  ASSERT_TRUE(GetClientRect(framed, &rect));
  EXPECT_EQ(rect.right, 1024);
  EXPECT_EQ(rect.bottom, 768);
  DestroyWindow(framed);
  EXPECT_EQ(headless::CurrentMode().width, 1280);

  headless::FailCall("SetFullscreenMode");
  EXPECT_FALSE(win32::SetFullscreenMode(hwnd, {1024, 768, 32, 0}));
}

}  // namespace
