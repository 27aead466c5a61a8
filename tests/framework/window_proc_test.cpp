// What the framework's window procedure answers itself and what it leaves to default handling, on
// windows of the headless window system made the way Framework::Create makes its own: with the
// Framework as their creation parameter. Default handling shows by what it does.
#include <gtest/gtest.h>

#include <string>

#include "framework/framework.h"
#include "platform/win32/headless/headless.h"

namespace {

// The platform asks an activated window with the exact SC_SCREENSAVE and SC_MONITORPOWER; this
// procedure hands FrameworkWindowProc those commands with the low bits set here instead.
WPARAM screenSaveBits = 0;
WPARAM monitorPowerBits = 0;

LRESULT CALLBACK WithLowBits(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SYSCOMMAND && wParam == SC_SCREENSAVE) wParam |= screenSaveBits;
  if (message == WM_SYSCOMMAND && wParam == SC_MONITORPOWER) wParam |= monitorPowerBits;
  return FrameworkWindowProc(hwnd, message, wParam, lParam);
}

class WindowProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::headless::Install();
    for (auto [name, proc] : {std::pair{"Direct3D", &FrameworkWindowProc}, std::pair{"LowBits", &WithLowBits}}) {
      WNDCLASSA windowClass = {};
      windowClass.lpfnWndProc = proc;
      windowClass.lpszClassName = name;
      ASSERT_NE(RegisterClassA(&windowClass), 0);
    }
  }

  // A shown 640 x 480 window of the class, made for `owner` (none: no creation parameter).
  HWND CreateFrameworkWindow(Framework* owner, const char* className = "Direct3D") {
    HWND hwnd = CreateWindowExA(0, className, "Cel Shading", WS_OVERLAPPED | WS_SYSMENU, 0, 0, 640, 480, nullptr,
                                nullptr, nullptr, owner);
    EXPECT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    return hwnd;
  }

  // Takes a waiting quit message from the queue: its exit code, or -1 when there is none.
  static int TakeQuit() {
    MSG msg{};
    if (!PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return -1;
    return static_cast<int>(msg.wParam);
  }

  ErrorLog log;
  Framework framework{log};
};

TEST_F(WindowProcTest, CloseRequestPostsQuitWithoutDefaultHandling) {
  HWND hwnd = CreateFrameworkWindow(&framework);
  EXPECT_EQ(FrameworkWindowProc(hwnd, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(IsWindow(hwnd)) << "default handling destroys the window";
  EXPECT_EQ(TakeQuit(), 0);
}

// The active window holds off the screen saver and the monitor's power-down by answering the
// platform's exact commands itself; the same commands with their low bits set go to default
// handling, which lets both start.
TEST_F(WindowProcTest, OnlyTheExactScreenSaverAndPowerCommandsAreRefused) {
  struct Case {
    WPARAM screenSaveBits, monitorPowerBits;
    bool heldOff;
  };
  const Case cases[] = {{0, 0, true}, {1, 0, true}, {0, 2, true}, {1, 2, false}, {0xF, 0xF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screenSaveBits << " " << c.monitorPowerBits);
    screenSaveBits = c.screenSaveBits;
    monitorPowerBits = c.monitorPowerBits;
    HWND hwnd = CreateFrameworkWindow(&framework, "LowBits");
    SetForegroundWindow(hwnd);
    EXPECT_EQ(win32::headless::ScreenSaverInhibited(), c.heldOff);
    DestroyWindow(hwnd);
    EXPECT_FALSE(win32::headless::ScreenSaverInhibited());
  }
  screenSaveBits = monitorPowerBits = 0;
  EXPECT_EQ(TakeQuit(), -1);

  HWND hwnd = CreateFrameworkWindow(&framework);
  for (WPARAM command : {WPARAM(SC_SCREENSAVE), WPARAM(SC_MONITORPOWER)}) {
    EXPECT_EQ(FrameworkWindowProc(hwnd, WM_SYSCOMMAND, command, 2), 0);
  }
  EXPECT_EQ(TakeQuit(), -1);
}

// Before Framework::Shutdown (which clears hwnd first), only the window system destroys the
// framework's window: the run ends, as a failure. Any other window's destruction changes nothing,
// and so does one of a window made without a Framework.
TEST_F(WindowProcTest, TheFrameworksWindowDestroyedFromOutsideEndsTheRunAsAFailure) {
  HWND other = CreateFrameworkWindow(&framework);
  enum class Known { kThisWindow, kAnotherWindow, kNone, kNoFramework };
  for (Known known : {Known::kThisWindow, Known::kAnotherWindow, Known::kNone, Known::kNoFramework}) {
    SCOPED_TRACE(static_cast<int>(known));
    HWND hwnd = CreateFrameworkWindow(known == Known::kNoFramework ? nullptr : &framework);
    framework.hwnd = known == Known::kThisWindow ? hwnd : known == Known::kAnotherWindow ? other : nullptr;
    const HWND before = framework.hwnd;
    win32::headless::DestroyByWindowSystem(hwnd);
    EXPECT_FALSE(IsWindow(hwnd));
    if (known == Known::kThisWindow) {
      EXPECT_EQ(framework.hwnd, nullptr);
      EXPECT_EQ(TakeQuit(), 1);
    } else {
      EXPECT_EQ(framework.hwnd, before);
      EXPECT_EQ(TakeQuit(), -1);
    }
  }
}

TEST_F(WindowProcTest, EverythingElseGoesToDefaultHandlingUnchanged) {
  HWND hwnd = CreateFrameworkWindow(&framework);  // WM_NCCREATE's default answer lets it be made
  EXPECT_EQ(FrameworkWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Renamed")), TRUE);
  char text[16] = {};
  EXPECT_EQ(GetWindowTextA(hwnd, text, sizeof text), 7);
  EXPECT_STREQ(text, "Renamed");
  char cut[4] = {};
  EXPECT_EQ(FrameworkWindowProc(hwnd, WM_GETTEXT, sizeof cut, reinterpret_cast<LPARAM>(cut)), 3);
  EXPECT_STREQ(cut, "Ren");
  EXPECT_EQ(FrameworkWindowProc(hwnd, WM_GETTEXTLENGTH, 0, 0), 7);

  SetFocus(nullptr);
  EXPECT_EQ(FrameworkWindowProc(hwnd, WM_ACTIVATE, WA_ACTIVE, 0), 0);
  EXPECT_EQ(GetFocus(), hwnd) << "an activated window takes the focus";
  EXPECT_EQ(TakeQuit(), -1);

  // Default handling turns SC_CLOSE, whose low four bits it ignores, into WM_CLOSE, which quits.
  EXPECT_EQ(FrameworkWindowProc(hwnd, WM_SYSCOMMAND, SC_CLOSE | 0x2, 0), 0);
  EXPECT_EQ(TakeQuit(), 0);
  EXPECT_TRUE(IsWindow(hwnd));
}

}  // namespace
