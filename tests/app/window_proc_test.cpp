// Which messages the framework's window procedure answers itself and which reach default
// handling. The binary links with --wrap on DefWindowProcA's (Itanium-mangled) symbol, so every
// default call made from another object file lands in the function below.
#include <gtest/gtest.h>

#include <vector>

#include "framework/framework.h"
#include "platform/win32/headless/headless.h"

namespace {

// One call that reached default handling, with its arguments exactly as received, so that a test
// can tell whether they were altered on the way.
struct DefaultCall {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Filled by the wrapper below and shared by the tests; the loops clear it before each message,
// because their size checks count the calls of a single one.
std::vector<DefaultCall> defaultCalls;
// Differs from 0, the result for a message the procedure answers itself, so the return value alone
// shows which way it went.
constexpr LRESULT kDefaultResult = 0x5EED;

}  // namespace

// The name is __wrap_ plus the mangled symbol, and extern "C" keeps it from being mangled again.
// The ending P6HWND__jml encodes the parameter types (pointer, unsigned int, unsigned long, long),
// so changing one of those typedefs changes the symbol to wrap.
extern "C" LRESULT __wrap__Z14DefWindowProcAP6HWND__jml(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  defaultCalls.push_back({hwnd, message, wParam, lParam});
  return kDefaultResult;
}

namespace {

class WindowProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::headless::Install();
    defaultCalls.clear();
  }
  // Takes the quit off the queue, so a second call sees only a newer one.
  static bool QuitPosted() {
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
  }
  // A made-up value, not a created window: the tests call the procedure directly and only compare
  // the handle.
  const HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
};

TEST_F(WindowProcTest, CloseRequestPostsQuitWithoutDefaultHandling) {
  EXPECT_EQ(FrameworkWindowProc(hwnd, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(defaultCalls.empty());
  EXPECT_TRUE(QuitPosted());
}

TEST_F(WindowProcTest, OnlyTheExactScreenSaverAndPowerCommandsAreRefused) {
  struct Case {
    WPARAM command;
    bool refused;
  };
  // Pins a comparison of the whole value, without masking the low four bits: SC_SCREENSAVE | 1
  // must go to default handling.
  const Case cases[] = {
      {SC_SCREENSAVE, true},       {SC_MONITORPOWER, true},       {SC_SCREENSAVE | 1, false},
      {SC_SCREENSAVE | 0xF, false}, {SC_MONITORPOWER | 2, false}, {SC_CLOSE, false},
      {SC_MINIMIZE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    defaultCalls.clear();
    LRESULT result = FrameworkWindowProc(hwnd, WM_SYSCOMMAND, c.command, 7);
    if (c.refused) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(defaultCalls.empty());
    } else {
      EXPECT_EQ(result, kDefaultResult);
      ASSERT_EQ(defaultCalls.size(), 1u);
      EXPECT_EQ(defaultCalls[0].wParam, c.command);
    }
  }
  // SC_CLOSE was among the commands, but its default handling is replaced here, so no quit may
  // follow from it.
  EXPECT_FALSE(QuitPosted());
}

// Before Framework::Shutdown (which clears hwnd first), only the window system destroys the
// framework's window: the run ends, as a failure. Any other window's destruction changes nothing.
TEST_F(WindowProcTest, TheFrameworksWindowDestroyedFromOutsideEndsTheRunAsAFailure) {
  const HWND other = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5678));
  for (HWND framework : {hwnd, other, static_cast<HWND>(nullptr)}) {
    SCOPED_TRACE(framework);
    Framework::Instance().hwnd = framework;
    defaultCalls.clear();
    EXPECT_EQ(FrameworkWindowProc(hwnd, WM_DESTROY, 0, 0), kDefaultResult);
    EXPECT_EQ(defaultCalls.size(), 1u);
    MSG msg{};
    const bool quit = PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    if (framework == hwnd) {
      EXPECT_EQ(Framework::Instance().hwnd, nullptr);
      ASSERT_TRUE(quit);
      EXPECT_EQ(msg.wParam, 1u);
    } else {
      EXPECT_EQ(Framework::Instance().hwnd, framework);
      EXPECT_FALSE(quit);
    }
  }
  Framework::Instance().hwnd = nullptr;
}

TEST_F(WindowProcTest, EverythingElseGoesToDefaultHandlingUnchanged) {
  // WM_DESTROY fits here only while the framework's hwnd is not this test's handle; otherwise it
  // would also post a quit.
  const UINT messages[] = {WM_KEYDOWN, WM_LBUTTONDOWN, WM_PAINT, WM_DESTROY, WM_ACTIVATE, WM_USER + 5};
  for (UINT message : messages) {
    SCOPED_TRACE(message);
    defaultCalls.clear();
    EXPECT_EQ(FrameworkWindowProc(hwnd, message, 0xABCD, -42), kDefaultResult);
    ASSERT_EQ(defaultCalls.size(), 1u);
    EXPECT_EQ(defaultCalls[0].hwnd, hwnd);
    EXPECT_EQ(defaultCalls[0].message, message);
    EXPECT_EQ(defaultCalls[0].wParam, 0xABCDu);
    EXPECT_EQ(defaultCalls[0].lParam, -42);
  }
  EXPECT_FALSE(QuitPosted());
}

}  // namespace
