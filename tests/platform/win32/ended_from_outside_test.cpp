// What reaches a program from outside it: windows the window system takes away (another program
// destroys one, or the display goes), a quit asked for by a signal, and the window layer's own
// end, which comes in one order and never from static destruction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "message_log.h"
#include "platform/win32/backend/backend.h"
#include "platform/win32/window_system.h"

using namespace win32_test;
namespace headless = win32::headless;

namespace {

std::vector<UINT> DestructionMessagesOf(HWND hwnd) {
  std::vector<UINT> messages;
  for (const Received& r : Log()) {
    if (r.hwnd == hwnd && (r.message == WM_DESTROY || r.message == WM_NCDESTROY)) messages.push_back(r.message);
  }
  return messages;
}

struct TakenAway {
  const char* name;
  bool wholeDisplay;  // else one top-level window, destroyed by another program
};

class TakenAwayTest : public testing::TestWithParam<TakenAway> {
 protected:
  void SetUp() override { Reset(); }
};

TEST_P(TakenAwayTest, WindowsGoAsDestroyWindowTakesThem) {
  const bool wholeDisplay = GetParam().wholeDisplay;
  HWND first = CreateTopLevel(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100);
  HWND child = CreateChild(first, 7, 5, 5, 20, 20);
  HWND second = CreateTopLevel(WS_POPUP | WS_VISIBLE, 300, 10, 50, 50);
  ASSERT_TRUE(first && child && second);
  ASSERT_TRUE(PostMessageA(first, WM_USER, 1, 2));
  Log().clear();

  if (wholeDisplay) {
    headless::LoseDisplay();
  } else {
    headless::DestroyByWindowSystem(first);
  }

  const std::vector<UINT> destruction = {WM_DESTROY, WM_NCDESTROY};
  EXPECT_EQ(DestructionMessagesOf(first), destruction);
  EXPECT_EQ(DestructionMessagesOf(child), destruction);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(IsWindow(second) != FALSE, !wholeDisplay);
  EXPECT_EQ(DestructionMessagesOf(second).empty(), !wholeDisplay);

  // The destroyed window's posted message went with it; a lost display also ends the thread's loop.
  MSG msg{};
  const BOOL got = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
  if (wholeDisplay) {
    ASSERT_TRUE(got);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 1u);
    win32::DisplayMode mode{};
    EXPECT_FALSE(win32::GetDesktopMode(&mode));
    EXPECT_EQ(CreateTopLevel(WS_POPUP, 0, 0, 10, 10), nullptr);
  } else {
    EXPECT_FALSE(got && msg.message == WM_USER) << "a message of the destroyed window";
    EXPECT_FALSE(got && msg.message == WM_QUIT) << "another program's destruction is no quit";
  }
}

INSTANTIATE_TEST_SUITE_P(ByWindowSystem, TakenAwayTest,
                         testing::Values(TakenAway{"OneWindowByAnotherProgram", false},
                                         TakenAway{"TheWholeDisplay", true}),
                         [](const testing::TestParamInfo<TakenAway>& info) { return std::string(info.param.name); });

TEST(QuitRequest, TheNextLookAtTheQueueFindsAQuitAfterThePostedMessages) {
  Reset();
  HWND window = CreateTopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  ASSERT_TRUE(PostMessageA(window, WM_USER, 0, 0));
  win32::input::QuitRequest();
  std::vector<UINT> retrieved;
  MSG msg{};
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    retrieved.push_back(msg.message);
    if (msg.message == WM_QUIT) {
      EXPECT_EQ(msg.wParam, 0u);
      break;
    }
  }
  EXPECT_EQ(retrieved, (std::vector<UINT>{WM_USER, WM_QUIT}));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "one request, one quit";
}

// A window system that records, when it is torn down, whether its windows' records still exist.
class TeardownProbe final : public win32::backend::Backend {
 public:
  explicit TeardownProbe(std::vector<bool>* recordsAtTeardown, bool abortWhenTornDown = false)
      : recordsAtTeardown_(recordsAtTeardown), abortWhenTornDown_(abortWhenTornDown) {}
  ~TeardownProbe() override {
    if (abortWhenTornDown_) std::abort();
    for (HWND hwnd : windows_) recordsAtTeardown_->push_back(IsWindow(hwnd) != FALSE);
  }

  bool DesktopMode(win32::DisplayMode* mode) override {
    *mode = {640, 480, 32, 60};
    return true;
  }
  bool SetFullscreen(win32::backend::NativeWindow*, bool) override { return false; }
  win32::backend::NativeWindow* CreateWindow(HWND hwnd, const RECT&, const char*) override {
    windows_.push_back(hwnd);
    return reinterpret_cast<win32::backend::NativeWindow*>(&windows_);  // never looked into by the core
  }
  void DestroyWindow(win32::backend::NativeWindow*) override {}
  void SetTitle(win32::backend::NativeWindow*, const char*) override {}
  void SetClientRect(win32::backend::NativeWindow*, const RECT&) override {}
  void Show(win32::backend::NativeWindow*, bool) override {}
  void Raise(win32::backend::NativeWindow*) override {}
  bool Hidden(win32::backend::NativeWindow*) override { return false; }
  bool LockPixels(win32::backend::NativeWindow*, win32::PixelView*) override { return false; }
  bool Present(win32::backend::NativeWindow*) override { return false; }
  bool ReadScreen(uint32_t*, int, int, int) override { return false; }
  void PumpEvents() override {}
  bool WaitEvents() override { return false; }
  bool CursorPos(POINT*) override { return false; }
  void SetCursorVisible(bool) override {}
  void SetScreenSaverInhibited(bool) override {}
  DWORD TickCount() override { return 0; }

 private:
  std::vector<bool>* recordsAtTeardown_;
  bool abortWhenTornDown_;
  std::vector<HWND> windows_;
};

HWND CreateRecorderWindow() {
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProcA;
  cls.lpszClassName = "Probed";
  RegisterClassA(&cls);
  return CreateWindowExA(0, "Probed", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST(WindowLayerEnd, TheBackendGoesBeforeTheRecordsItMayStillLookUp) {
  std::vector<bool> recordsAtTeardown;
  win32::backend::Install(std::make_unique<TeardownProbe>(&recordsAtTeardown));
  ASSERT_NE(CreateRecorderWindow(), nullptr);
  win32::backend::Install(nullptr);
  EXPECT_EQ(recordsAtTeardown, std::vector<bool>{true});
  headless::Install();
}

// An exit() from anywhere (a library's fatal error path) leaves the window system to the end of
// the process: static destruction would tear it down with its records, or its connection, gone.
TEST(WindowLayerEndDeathTest, AnExitFromAnywhereTearsNothingDown) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static std::vector<bool> unused;
        win32::backend::Install(std::make_unique<TeardownProbe>(&unused, /*abortWhenTornDown=*/true));
        CreateRecorderWindow();
        std::exit(3);
      },
      testing::ExitedWithCode(3), "");
}

}  // namespace
