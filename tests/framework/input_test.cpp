// The message pump and the input update, through the real queue and the headless window system.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/framework.h"
#include "platform/win32/headless/headless.h"

namespace {

// What reached the window procedure, forwarded to the framework's own.
std::vector<MSG> dispatched;

// Recorded before forwarding, so a message is on the list whatever the framework does with it.
// Time and position stay zero because the tests look only at message and wParam.
LRESULT CALLBACK RecordingWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  dispatched.push_back(MSG{hwnd, message, wParam, lParam, 0, {0, 0}});
  return FrameworkWindowProc(hwnd, message, wParam, lParam);
}

// Tells only whether such a message arrived at least once, not how often or in what order.
bool WasDispatched(UINT message, WPARAM wParam) {
  for (const MSG& msg : dispatched) {
    if (msg.message == message && msg.wParam == wParam) return true;
  }
  return false;
}

class MessagePumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::headless::Install();
    // The list is global and outlives the fixture, so messages of the previous test must be
    // dropped.
    dispatched.clear();
  }

  // A shown, focused 640 x 480 window at the screen's top-left corner; its start-up messages
  // are drained.
  HWND CreateTestWindow() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = RecordingWindowProc;
    windowClass.lpszClassName = "PumpTest";
    EXPECT_NE(RegisterClassA(&windowClass), 0);
    // A popup window has no frame, so at 0,0 its client coordinates equal screen coordinates. The
    // framework goes along as the creation parameter, which reaches the window procedure with the
    // creation messages.
    HWND hwnd = CreateWindowExA(0, "PumpTest", "pump", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                                &framework);
    EXPECT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    SetFocus(hwnd);
    EXPECT_TRUE(framework.PumpMessages());
    // Cleared after the pump, so WasDispatched reports only what the test itself causes.
    dispatched.clear();
    return hwnd;
  }

  // Declared before `framework`, which is built with it, and therefore also destroyed after it.
  ErrorLog log;
  Framework framework{log};
};

TEST_F(MessagePumpTest, EmptyQueueReturnsTrueAndChangesNothing) {
  EXPECT_TRUE(framework.PumpMessages());
  for (int i = 0; i < 256; ++i) EXPECT_FALSE(framework.keyDown[i]) << i;
  EXPECT_FALSE(framework.leftButtonDown);
  EXPECT_FALSE(framework.rightButtonDown);
  EXPECT_EQ(framework.cursorX, 0);
  EXPECT_EQ(framework.cursorY, 0);
  EXPECT_EQ(framework.hwnd, nullptr);
}

TEST_F(MessagePumpTest, KeyRetrievedBeforeTheQuitMessageIsRecordedThenFalse) {
  HWND hwnd = CreateTestWindow();
  win32::headless::KeyDown(VK_F1);
  PostQuitMessage(0);
  // One call handles the key first and then meets the quit message, so it returns false with the
  // key already recorded.
  EXPECT_FALSE(framework.PumpMessages());
  EXPECT_TRUE(framework.keyDown[VK_F1]);
  EXPECT_TRUE(WasDispatched(WM_KEYDOWN, VK_F1));
  EXPECT_FALSE(WasDispatched(WM_QUIT, 0));
  // The quit message was consumed; the window stays.
  EXPECT_TRUE(framework.PumpMessages());
  EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(MessagePumpTest, KeyDownSetsKeyUpClearsRepeatSetsAgain) {
  CreateTestWindow();
  win32::headless::KeyDown(VK_ESCAPE);
  EXPECT_TRUE(framework.PumpMessages());
  EXPECT_TRUE(framework.keyDown[VK_ESCAPE]);
  win32::headless::KeyUp(VK_ESCAPE);
  EXPECT_TRUE(framework.PumpMessages());
  EXPECT_FALSE(framework.keyDown[VK_ESCAPE]);
  win32::headless::KeyDown(VK_F1);
  EXPECT_TRUE(framework.PumpMessages());
  ASSERT_TRUE(framework.keyDown[VK_F1]);
  framework.keyDown[VK_F1] = false;  // consumed, as a screenshot does
  win32::headless::KeyDown(VK_F1, true);  // held: the auto-repeat sets it again
  EXPECT_TRUE(framework.PumpMessages());
  EXPECT_TRUE(framework.keyDown[VK_F1]);
}

TEST_F(MessagePumpTest, OnlyKeyCodesFromZeroTo255AreRecorded) {
  HWND hwnd = CreateTestWindow();
  struct Case {
    WPARAM wParam;
    int index;  // the entry that must be set, or -1 for none
  };
  // The codes past 255 catch truncation: cut to one byte, 256 would set entry 0 and 0xFFFFFF41
  // would set entry 65. The large values catch a signed comparison that checks only the upper
  // bound.
  const Case cases[] = {
      {0, 0},
      {255, 255},
      {256, -1},
      {static_cast<WPARAM>(-1), -1},
      {0x7FFFFFFF, -1},
      {0x80000000u, -1},
      {0xFFFFFF41u, -1},  // negative as a 32-bit number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wParam);
    std::memset(framework.keyDown, 0, sizeof framework.keyDown);
    PostMessageA(hwnd, WM_KEYDOWN, c.wParam, 0);
    EXPECT_TRUE(framework.PumpMessages());
    for (int i = 0; i < 256; ++i) EXPECT_EQ(framework.keyDown[i], i == c.index) << i;
    // Codes that are not recorded must still reach the window procedure.
    EXPECT_TRUE(WasDispatched(WM_KEYDOWN, c.wParam));

    // The reverse check: with all entries set, a key-up must clear exactly one, or none for a code
    // out of range.
    std::memset(framework.keyDown, 1, sizeof framework.keyDown);
    PostMessageA(hwnd, WM_KEYUP, c.wParam, 0);
    EXPECT_TRUE(framework.PumpMessages());
    for (int i = 0; i < 256; ++i) EXPECT_EQ(framework.keyDown[i], i != c.index) << i;
  }
}

TEST_F(MessagePumpTest, ClickBetweenTwoFramesKeepsTheFlagForOneMoreQuery) {
  CreateTestWindow();
  win32::headless::Click(100, 100);  // press and release before the next frame
  EXPECT_TRUE(framework.PumpMessages());
  EXPECT_TRUE(framework.leftButtonDown);
  // The button is already up, but this update still reports the press made since the last query.
  // Reporting uses it up, so the next update clears the flag.
  framework.UpdateInput();  // only the pressed-since bit is reported
  EXPECT_TRUE(framework.leftButtonDown);
  framework.UpdateInput();
  EXPECT_FALSE(framework.leftButtonDown);
}

TEST_F(MessagePumpTest, DragThatLeavesTheWindowGoesOnUntilTheButtonIsReleased) {
  CreateTestWindow();
  win32::headless::MoveCursor(320, 240);
  win32::headless::ButtonDown(VK_LBUTTON);
  EXPECT_TRUE(framework.PumpMessages());
  ASSERT_TRUE(framework.leftButtonDown);
  // Makes 320,240 the current position, which the next update then moves to the previous one.
  framework.UpdateInput();

  win32::headless::MoveCursor(1100, 900);  // far outside the window
  EXPECT_TRUE(framework.PumpMessages());
  framework.UpdateInput();
  // At 1100,900 the cursor is outside the 640 x 480 window, so the flag must follow the button and
  // not the cursor's place.
  EXPECT_TRUE(framework.leftButtonDown);
  EXPECT_EQ(framework.previousCursorX, 320);
  EXPECT_EQ(framework.previousCursorY, 240);
  EXPECT_EQ(framework.cursorX, 1100);
  EXPECT_EQ(framework.cursorY, 900);

  win32::headless::ButtonUp(VK_LBUTTON);
  EXPECT_TRUE(framework.PumpMessages());
  framework.UpdateInput();
  EXPECT_FALSE(framework.leftButtonDown);
}

TEST_F(MessagePumpTest, PressOutsideTheWindowDraggedInNeverSetsTheFlag) {
  CreateTestWindow();
  win32::headless::MoveCursor(1000, 800);
  // The press lands at 1000,800, outside the window, so the window gets no button-down message.
  // UpdateInput then finds the button held over the window and must still not set the flag: it may
  // keep or clear a press, but not begin one.
  win32::headless::ButtonDown(VK_LBUTTON);
  win32::headless::MoveCursor(100, 100);
  EXPECT_TRUE(framework.PumpMessages());
  framework.UpdateInput();
  EXPECT_FALSE(framework.leftButtonDown);
  win32::headless::ButtonUp(VK_LBUTTON);
  EXPECT_TRUE(framework.PumpMessages());
  framework.UpdateInput();
  EXPECT_FALSE(framework.leftButtonDown);
}

TEST_F(MessagePumpTest, RightButtonHasItsOwnFlag) {
  CreateTestWindow();
  win32::headless::MoveCursor(50, 60);
  win32::headless::ButtonDown(VK_RBUTTON);
  EXPECT_TRUE(framework.PumpMessages());
  EXPECT_TRUE(framework.rightButtonDown);
  EXPECT_FALSE(framework.leftButtonDown);
  framework.UpdateInput();
  EXPECT_TRUE(framework.rightButtonDown);
  win32::headless::ButtonUp(VK_RBUTTON);
  // No pump runs between the release and this update, so the flag is cleared by querying the
  // button and not by the button-up message.
  framework.UpdateInput();
  EXPECT_FALSE(framework.rightButtonDown);
}

TEST_F(MessagePumpTest, FirstInputUpdateSpansFromTheScreenOriginThenFrameToFrame) {
  // No window is created: the update reads the cursor in screen pixels without needing messages.
  // The first step is 300,200 from the origin, the second is -10,+15.
  win32::headless::MoveCursor(300, 200);
  framework.UpdateInput();
  EXPECT_EQ(framework.previousCursorX, 0);
  EXPECT_EQ(framework.previousCursorY, 0);
  EXPECT_EQ(framework.cursorX, 300);
  EXPECT_EQ(framework.cursorY, 200);
  win32::headless::MoveCursor(290, 215);
  framework.UpdateInput();
  EXPECT_EQ(framework.previousCursorX, 300);
  EXPECT_EQ(framework.previousCursorY, 200);
  EXPECT_EQ(framework.cursorX, 290);
  EXPECT_EQ(framework.cursorY, 215);
  framework.UpdateInput();  // no movement
  EXPECT_EQ(framework.previousCursorX, framework.cursorX);
  EXPECT_EQ(framework.previousCursorY, framework.cursorY);
}

TEST_F(MessagePumpTest, CloseRequestQuitsButLeavesTheWindow) {
  HWND hwnd = CreateTestWindow();
  win32::headless::RequestClose(hwnd);
  EXPECT_FALSE(framework.PumpMessages());
  EXPECT_TRUE(WasDispatched(WM_CLOSE, 0));
  // Default handling of WM_CLOSE destroys the window, so its survival shows that the framework
  // turns the request into a quit and leaves the window to be destroyed later.
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_TRUE(IsWindowVisible(hwnd));
}

}  // namespace
