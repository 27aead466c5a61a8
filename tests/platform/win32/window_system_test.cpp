/*
 * Checks that windows, their client areas and a simulated screen agree with one another. A test
 * resets the headless window system, creates windows through the Win32 calls, then presents pixels
 * or has the window system place a window. Results come back as 32-bit pixels, through the
 * geometry calls, and as messages in a shared log. The log keeps growing until it is cleared, so
 * tests clear it just before the step whose messages they compare.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "message_log.h"
#include "platform/win32/backend/backend.h"
#include "platform/win32/window_system.h"

using namespace win32_test;
namespace headless = win32::headless;

namespace {

// Starts from a freshly reset window system with a decorator around it, whose Fail can make a
// named call fail. A test that wants another screen calls Reset with its own configuration first.
class WindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { system = &ResetDecorated(); }
  win32test::WindowSystemDecorator* system = nullptr;
};

// Writes one colour to the whole surface and presents it. Pixels are written as 32-bit values, so
// the surface must be a 32-bit one. A failed ASSERT_TRUE returns from this helper alone; the
// calling test goes on with its next line.
void Fill(HWND hwnd, uint32_t xrgb) {
  win32::PixelView view{};
  ASSERT_TRUE(win32::LockWindowPixels(hwnd, &view));
  for (int y = 0; y < view.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(view.pixels + static_cast<size_t>(y) * view.pitch);
    for (int x = 0; x < view.width; ++x) row[x] = xrgb;
  }
  win32::PresentWindowPixels(hwnd);
}

TEST_F(WindowSystemTest, DesktopMode) {
  Reset({800, 600, 16});
  win32::DisplayMode mode{};
  ASSERT_TRUE(win32::GetDesktopMode(&mode));
  EXPECT_EQ(mode.width, 800);
  EXPECT_EQ(mode.height, 600);
  EXPECT_EQ(mode.bitsPerPixel, 16);
}

// A window system without a display, and no window system at all (the program before its entry
// point installs one: nothing falls back to another): no mode, no top-level window, no screen.
// What needs no display still works.
TEST_F(WindowSystemTest, WithoutADisplayNothingOpens) {
  for (const bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "no display" : "no window system");
    headless::ScreenConfig config;
    config.displayAvailable = false;
    Reset(config);
    if (!installed) win32::backend::Install(nullptr);
    WNDCLASSA cls{};
    cls.lpfnWndProc = RecordingProc;
    cls.lpszClassName = "Recorder";
    // With a window system installed, || stops before RegisterClassA. The call is made in the
    // second pass alone, where registering a class must work although nothing is installed.
    EXPECT_TRUE(installed || RegisterClassA(&cls) != 0);
    win32::DisplayMode mode{};
    EXPECT_FALSE(win32::GetDesktopMode(&mode));
    EXPECT_EQ(CreateTopLevel(WS_POPUP, 0, 0, 10, 10), nullptr);
    uint32_t pixel = 0;
    EXPECT_FALSE(win32::ReadScreenPixels(&pixel, 1, 1, 4));
    POINT cursor{};
    EXPECT_FALSE(GetCursorPos(&cursor));
    EXPECT_NE(timeGetTime(), 0u);
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER, 1, 2));
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  }
}

TEST_F(WindowSystemTest, PresentedFramesComposeOntoABlackScreen) {
  // The frame takes 3 pixels on the left, right and bottom and 22 on top, so 640 x 480 outside
  // leaves 640 - 6 = 634 by 480 - 25 = 455 for the client area.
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
  // Last client pixel: row 22 + 454 and column 3 + 633 = 636. The two checks after it look one row
  // below and one column to the right, where the undrawn frame leaves black.
  EXPECT_EQ(screen[(22 + 454) * 1280 + 636], 0xFF336699u);
  EXPECT_EQ(screen[(22 + 455) * 1280 + 3], 0xFF000000u);
  EXPECT_EQ(screen[22 * 1280 + 637], 0xFF000000u);

  // A hidden window is not on the screen.
  ShowWindow(hwnd, SW_HIDE);
  ASSERT_TRUE(win32::ReadScreenPixels(screen.data(), 1280, 1024, 1280 * 4));
  EXPECT_EQ(screen[22 * 1280 + 3], 0xFF000000u);
  EXPECT_FALSE(win32::ReadScreenPixels(nullptr, 1280, 1024, 1280 * 4));
  // A row of 1280 pixels needs 5120 bytes, so a pitch of 100 is refused.
  EXPECT_FALSE(win32::ReadScreenPixels(screen.data(), 1280, 1024, 100));
}

TEST_F(WindowSystemTest, ChildViewsAreTheirPartOfTheParentSurface) {
  HWND parent = CreateTopLevel(WS_POPUP | WS_VISIBLE, 100, 50, 200, 100);
  // The child covers columns 20 to 49 and rows 10 to 49 of the parent. The checks below take its
  // first and last pixel, then a pixel just left of it and one just beneath.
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
  // Presenting the child counts for the parent, as both share one surface: one Fill each makes 2.
  EXPECT_EQ(headless::PresentCount(parent), 2);
  // A child reaching past the parent's right edge is cut; a hidden one has no pixels.
  HWND wide = CreateChild(parent, 2, 190, 0, 50, 10);
  ASSERT_TRUE(win32::LockWindowPixels(wide, &view));
  EXPECT_EQ(view.width, 10);
  ShowWindow(wide, SW_HIDE);
  EXPECT_FALSE(win32::LockWindowPixels(wide, &view));
  // Crossing the left edge is not cut like the right one: a view starting at -5 gets no pixels at
  // all.
  HWND left = CreateChild(parent, 3, -5, 0, 50, 10);
  EXPECT_FALSE(win32::LockWindowPixels(left, &view));
  DestroyWindow(parent);
  EXPECT_FALSE(win32::LockWindowPixels(parent, &view));
  EXPECT_TRUE(headless::WindowPixels(parent, &width, &height).empty());
}

TEST_F(WindowSystemTest, SixteenBitScreensGiveSixteenBitSurfaces) {
  Reset({640, 480, 16});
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
  // Full 5-bit and 6-bit channels widen to FF, not to F8 or FC, so pure colours stay pure.
  EXPECT_EQ(frame[0], 0xFFFF0000u);
  EXPECT_EQ(frame[1], 0xFF00FF00u);
  EXPECT_EQ(frame[2], 0xFF0000FFu);
  EXPECT_EQ(frame[3], 0xFFFFFFFFu);
}

RECT WindowRect(HWND hwnd) {
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  return rect;
}

POINT ClientOrigin(HWND hwnd) {
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  return origin;
}

// Dispatches what the input left in the queue, so that the recording procedure sees it.
void DispatchQueued() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

void ExpectRect(const RECT& rect, LONG left, LONG top, LONG right, LONG bottom) {
  EXPECT_EQ(rect.left, left);
  EXPECT_EQ(rect.top, top);
  EXPECT_EQ(rect.right, right);
  EXPECT_EQ(rect.bottom, bottom);
}

TEST_F(WindowSystemTest, FullscreenCoversTheScreenWithoutAFrameAndLeavingPutsTheWindowBack) {
  HWND hwnd = CreateTopLevel(WS_OVERLAPPED | WS_SYSMENU | WS_VISIBLE, 0, 0, 640, 480);
  Log().clear();
  ASSERT_TRUE(win32::EnterFullscreen(hwnd));
  ExpectRect(WindowRect(hwnd), 0, 0, 1280, 1024);  // the client area is the whole window
  RECT client{};
  ASSERT_TRUE(GetClientRect(hwnd, &client));
  ExpectRect(client, 0, 0, 1280, 1024);
  EXPECT_EQ(ClientOrigin(hwnd).y, 0);
  // WM_MOVE carries the client origin, which goes from (3, 22) to (0, 0) although the outer corner
  // stays at (0, 0).
  EXPECT_EQ(Only(WM_MOVE), (std::vector<Received>{{hwnd, WM_MOVE, 0, MAKELPARAM(0, 0)}}));
  EXPECT_EQ(Only(WM_SIZE), (std::vector<Received>{{hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(1280, 1024)}}));
  win32::PixelView view{};
  ASSERT_TRUE(win32::LockWindowPixels(hwnd, &view));
  EXPECT_EQ(view.width, 1280);
  EXPECT_EQ(view.height, 1024);
  // The display's mode never changes.
  win32::DisplayMode desktop{};
  ASSERT_TRUE(win32::GetDesktopMode(&desktop));
  EXPECT_EQ(desktop.width, 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);

  win32::LeaveFullscreen(hwnd);
  ExpectRect(WindowRect(hwnd), 0, 0, 640, 480);
  EXPECT_EQ(ClientOrigin(hwnd).x, 3);
  EXPECT_EQ(ClientOrigin(hwnd).y, 22);

  // Under a manager the window goes back inside the manager's frame.
  headless::PlaceWindow(hwnd, {4, 42, 638, 497}, win32::FrameInsets{1, 20, 1, 1});
  ASSERT_TRUE(win32::EnterFullscreen(hwnd));
  ExpectRect(WindowRect(hwnd), 0, 0, 1280, 1024);
  win32::LeaveFullscreen(hwnd);
  // Outer edges are the client edges widened by the insets: 4 - 1 = 3, 42 - 20 = 22, 638 + 1 =
  // 639, 497 + 1 = 498.
  ExpectRect(WindowRect(hwnd), 3, 22, 639, 498);
  EXPECT_EQ(ClientOrigin(hwnd).y, 42);

  // Destroyed while fullscreen; a failing call leaves the window as it is.
  HWND other = CreateTopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  ASSERT_TRUE(win32::EnterFullscreen(other));
  DestroyWindow(other);
  system->Fail("SetFullscreen");
  EXPECT_FALSE(win32::EnterFullscreen(hwnd));
  ExpectRect(WindowRect(hwnd), 3, 22, 639, 498);
}

// Where the window system puts a window, and the frame it reports around it, are what every
// geometry call and the mouse go by.
TEST_F(WindowSystemTest, TheWindowIsWhereTheWindowSystemPutsIt) {
  // A frame without a value stands for the program's own frame of 3, 22, 3, 3. The outer rectangle
  // is the client one widened by the insets, as in 203 - 3 = 200 and 172 - 22 = 150.
  const struct Case {
    const char* what;
    std::optional<win32::FrameInsets> frame;
    RECT client;
    RECT outer;
  } kCases[] = {
      {"our own frame dragged", std::nullopt, {203, 172, 837, 627}, {200, 150, 840, 630}},
      {"a manager's thin frame", win32::FrameInsets{1, 20, 1, 1}, {201, 170, 835, 625}, {200, 150, 836, 626}},
      {"a manager's title bar alone", win32::FrameInsets{0, 37, 0, 0}, {200, 187, 834, 642}, {200, 150, 834, 642}},
      {"over the whole screen", win32::FrameInsets{0, 0, 0, 0}, {0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Reset();
    HWND hwnd = CreateTopLevel(WS_OVERLAPPED | WS_SYSMENU | WS_VISIBLE, 0, 0, 640, 480);
    HWND child = CreateChild(hwnd, 7, 10, 20, 30, 40);
    DispatchQueued();
    Log().clear();
    headless::PlaceWindow(hwnd, c.client, c.frame);
    ExpectRect(WindowRect(hwnd), c.outer.left, c.outer.top, c.outer.right, c.outer.bottom);
    RECT client{};
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    ExpectRect(client, 0, 0, c.client.right - c.client.left, c.client.bottom - c.client.top);
    EXPECT_EQ(ClientOrigin(hwnd).x, c.client.left);
    EXPECT_EQ(ClientOrigin(hwnd).y, c.client.top);
    POINT point{c.client.left + 5, c.client.top + 6};
    ASSERT_TRUE(ScreenToClient(hwnd, &point));
    EXPECT_EQ(point.x, 5);
    EXPECT_EQ(point.y, 6);
    EXPECT_EQ(ClientOrigin(child).x, c.client.left + 10);  // children ride along
    // The whole list is compared, so the child must get no WM_MOVE of its own: its place relative
    // to the parent is unchanged.
    EXPECT_EQ(Only(WM_MOVE), (std::vector<Received>{{hwnd, WM_MOVE, 0, MAKELPARAM(c.client.left, c.client.top)}}));
    // The window starts with a client area of 634 x 455, which the first three cases keep; the
    // case over the whole screen changes it to 1280 x 1024.
    const bool resized = c.client.right - c.client.left != 634;
    EXPECT_EQ(Only(WM_SIZE).size(), resized ? 1u : 0u);
    win32::PixelView view{};
    ASSERT_TRUE(win32::LockWindowPixels(hwnd, &view));
    EXPECT_EQ(view.width, c.client.right - c.client.left);

    // A press where the window really is reaches it in its client coordinates (the child's area
    // excepted); one where it was asked to be reaches nothing.
    Log().clear();
    headless::Click(c.client.left + 100, c.client.top + 90);
    DispatchQueued();
    EXPECT_EQ(Only(WM_LBUTTONDOWN), (std::vector<Received>{{hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 90)}}));
    Log().clear();
    // Offset (12, 23) lies inside the child, which spans (10, 20) to (40, 60), while (100, 90)
    // above misses it.
    headless::Click(c.client.left + 12, c.client.top + 23);
    DispatchQueued();
    ASSERT_EQ(Only(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(Only(WM_LBUTTONDOWN)[0].hwnd, child);
    // A window over the whole screen contains (100, 100), so that case is left out.
    if (c.client.left > 100 || c.client.top > 100) {
      Log().clear();
      headless::Click(100, 100);
      DispatchQueued();
      EXPECT_TRUE(Only(WM_LBUTTONDOWN).empty());
    }

    // The program moving it afterwards places the client inside the frame the window system draws.
    MoveWindow(hwnd, 50, 60, 640, 480, FALSE);
    // With the thin frame, for example, the client origin becomes (51, 80) and its height 480 - 20
    // - 1 = 459.
    const win32::FrameInsets insets = c.frame.value_or(win32::FrameInsets{3, 22, 3, 3});
    EXPECT_EQ(ClientOrigin(hwnd).x, 50 + insets.left);
    EXPECT_EQ(ClientOrigin(hwnd).y, 60 + insets.top);
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(client.bottom, 480 - insets.top - insets.bottom);
  }
}

TEST_F(WindowSystemTest, ReportsThatChangeNothingSendNothing) {
  HWND hwnd = CreateTopLevel(WS_OVERLAPPED | WS_SYSMENU | WS_VISIBLE, 0, 0, 640, 480);
  Log().clear();
  // This is where creation already put the client area: 0 + 3, 0 + 22, then 634 and 455 further
  // on.
  headless::PlaceWindow(hwnd, {3, 22, 637, 477}, std::nullopt);
  EXPECT_TRUE(Only(WM_MOVE).empty());
  EXPECT_TRUE(Only(WM_SIZE).empty());
  // A manager's frame of another size moves the outer rectangle, not the client area.
  headless::PlaceWindow(hwnd, {3, 22, 637, 477}, win32::FrameInsets{3, 22, 3, 3});
  headless::PlaceWindow(hwnd, {3, 22, 637, 477}, win32::FrameInsets{0, 22, 0, 0});
  EXPECT_TRUE(Only(WM_MOVE).empty());
  // The insets 0, 22, 0, 0 leave the left, right and bottom edges on the client area and put the
  // top at 22 - 22 = 0.
  ExpectRect(WindowRect(hwnd), 3, 0, 637, 477);
}

}  // namespace
