/*
 * Injects key presses, clicks and cursor moves through the headless calls and checks what the
 * window then retrieves, or what the key-state, cursor and tick calls report. Before each test the
 * fixture makes a fresh window system with one shown and focused window and empties the queue. A
 * test mostly injects its input first, then calls Pump and compares the messages it returns. Pump
 * also dispatches them, so effects of the default handling, such as a closed window, appear only
 * after it.
 */
#include <gtest/gtest.h>

#include "message_log.h"

using namespace win32_test;
namespace headless = win32::headless;

namespace {

constexpr LPARAM kAltBit = LPARAM{1} << 29;
constexpr LPARAM kPreviousBit = LPARAM{1} << 30;
constexpr LPARAM kReleasedBit = LPARAM{1} << 31;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    // The demo's windowed layout: 640 x 480 outside at the screen's corner, client at (3, 22).
    window = CreateTopLevel(WS_OVERLAPPED | WS_SYSMENU, 0, 0, 640, 480);
    ShowWindow(window, SW_SHOW);
    SetFocus(window);
    // Takes what showing and focusing queued, so a test's first Pump starts with its own input.
    Pump();
  }
  // Retrieves and dispatches everything waiting; returns what was retrieved.
  std::vector<MSG> Pump() {
    std::vector<MSG> taken;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Paint is dispatched but not returned: expected lists then hold only what the input caused,
      // whether or not the window needed painting.
      if (msg.message != WM_PAINT) taken.push_back(msg);
      DispatchMessageA(&msg);
    }
    return taken;
  }
  HWND window = nullptr;
};

struct KeyMsg {
  UINT message;
  WPARAM key;
  LPARAM flags;  // the Alt, previous-state and released bits
};

// Reduces a pumped list to its key messages and the three lParam bits under test. WM_CHAR has a
// number between WM_KEYDOWN and WM_SYSKEYUP, so the range alone would let it in.
std::vector<KeyMsg> Keys(const std::vector<MSG>& messages) {
  std::vector<KeyMsg> keys;
  for (const MSG& m : messages) {
    if (m.message >= WM_KEYDOWN && m.message <= WM_SYSKEYUP && m.message != WM_CHAR && m.message != WM_SYSCHAR) {
      // An auto-repeated key must come as separate messages of count 1, not as one message with a
      // higher count.
      EXPECT_EQ(m.lParam & 0xFFFF, 1) << "repeat count";
      keys.push_back({m.message, m.wParam, m.lParam & (kAltBit | kPreviousBit | kReleasedBit)});
    }
  }
  return keys;
}

// Lets EXPECT_EQ compare whole vectors; it has to stay in the namespace of KeyMsg to be found
// there.
bool operator==(const KeyMsg& a, const KeyMsg& b) {
  return a.message == b.message && a.key == b.key && a.flags == b.flags;
}

TEST_F(InputTest, KeysGoToTheFocusWithRepeatAndReleaseBits) {
  headless::KeyDown(VK_F1);
  // The second argument marks an auto-repeat, which sets the previous-state bit. A release carries
  // that bit too, as the key was down until then.
  headless::KeyDown(VK_F1, true);
  headless::KeyDown(VK_F1, true);
  headless::KeyUp(VK_F1);
  const std::vector<MSG> messages = Pump();
  const std::vector<KeyMsg> expected = {
      {WM_KEYDOWN, VK_F1, 0},
      {WM_KEYDOWN, VK_F1, kPreviousBit},
      {WM_KEYDOWN, VK_F1, kPreviousBit},
      {WM_KEYUP, VK_F1, kPreviousBit | kReleasedBit},
  };
  EXPECT_EQ(Keys(messages), expected);
  for (const MSG& m : messages) EXPECT_EQ(m.hwnd, window);
}

// The message kind and the Alt bit are separate. F10 is a system key without the bit; X under
// Ctrl+Alt has the bit but comes as a plain WM_KEYDOWN. Alt carries the bit on its own press and
// release, and Ctrl, released last, does not.
TEST_F(InputTest, F10AndAltCombinationsAreSystemKeys) {
  headless::KeyDown(VK_F10);
  headless::KeyUp(VK_F10);
  headless::KeyDown(VK_MENU);
  headless::KeyDown('X');
  headless::KeyUp('X');
  headless::KeyUp(VK_MENU);
  headless::KeyDown(VK_CONTROL);
  headless::KeyDown(VK_MENU);
  headless::KeyDown('X');  // Ctrl+Alt is not a system combination
  headless::KeyUp('X');
  headless::KeyUp(VK_MENU);
  headless::KeyUp(VK_CONTROL);
  const std::vector<KeyMsg> expected = {
      {WM_SYSKEYDOWN, VK_F10, 0},
      {WM_SYSKEYUP, VK_F10, kPreviousBit | kReleasedBit},
      {WM_SYSKEYDOWN, VK_MENU, kAltBit},
      {WM_SYSKEYDOWN, 'X', kAltBit},
      {WM_SYSKEYUP, 'X', kAltBit | kPreviousBit | kReleasedBit},
      {WM_SYSKEYUP, VK_MENU, kAltBit | kPreviousBit | kReleasedBit},
      {WM_KEYDOWN, VK_CONTROL, 0},
      {WM_KEYDOWN, VK_MENU, kAltBit},
      {WM_KEYDOWN, 'X', kAltBit},
      {WM_KEYUP, 'X', kAltBit | kPreviousBit | kReleasedBit},
      {WM_KEYUP, VK_MENU, kAltBit | kPreviousBit | kReleasedBit},
      {WM_KEYUP, VK_CONTROL, kPreviousBit | kReleasedBit},
  };
  EXPECT_EQ(Keys(Pump()), expected);
}

TEST_F(InputTest, SidedModifiersArriveAsTheSidelessCode) {
  headless::KeyDown(VK_RSHIFT);
  headless::KeyDown(VK_LCONTROL);
  const auto keys = Keys(Pump());
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].key, static_cast<WPARAM>(VK_SHIFT));
  EXPECT_EQ(keys[1].key, static_cast<WPARAM>(VK_CONTROL));
  // The down state is the top bit of a signed 16-bit value, so a held key reads as negative.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetKeyState(VK_RSHIFT), 0);
  EXPECT_EQ(GetKeyState(VK_LSHIFT) & 0x8000, 0);
  headless::KeyUp(VK_RSHIFT);
  // There is no Pump after the release: the state follows the injected key, not the retrieval of
  // its message.
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
}

TEST_F(InputTest, AltF4AsksToClose) {
  headless::KeyDown(VK_MENU);
  headless::KeyDown(VK_F4);
  Pump();
  // Log() is asked rather than Pump's result because it holds sent messages as well as posted
  // ones.
  EXPECT_EQ(Only(WM_CLOSE).size(), 1u);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(InputTest, KeysWithoutAnyWindowOnlyChangeTheKeyState) {
  DestroyWindow(window);
  headless::KeyDown('A');
  EXPECT_TRUE(Pump().empty());
  EXPECT_NE(GetAsyncKeyState('A') & 0x8000, 0);
}

// Bit 15 means down now and bit 0 means pressed since the last query of that key. Reading clears
// bit 0, so a held button gives 0x8001 first and 0x8000 after.
TEST_F(InputTest, AsyncKeyStateHasDownNowAndPressedSinceLastQuery) {
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
  headless::MoveCursor(100, 100);
  headless::ButtonDown(VK_LBUTTON);
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_LBUTTON)), 0x8001);
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_LBUTTON)), 0x8000);  // the low bit was taken
  headless::ButtonUp(VK_LBUTTON);
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
  // A click between two queries leaves only the low bit.
  headless::Click(100, 100, VK_RBUTTON);
  EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 1);
  EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0);
  // Keys alike, and each key keeps its own low bit.
  headless::KeyDown(VK_ESCAPE);
  headless::KeyUp(VK_ESCAPE);
  headless::KeyDown(VK_F1);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 1);
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_F1)), 0x8001);
  // Codes outside 0 to 255 name no key and give 0.
  EXPECT_EQ(GetAsyncKeyState(-1), 0);
  EXPECT_EQ(GetAsyncKeyState(256), 0);
}

TEST_F(InputTest, ButtonDownOnlyOverTheWindowInClientCoordinates) {
  Log().clear();
  headless::MoveCursor(103 + 0, 22 + 7);  // client (100, 7)
  headless::ButtonDown(VK_LBUTTON);
  headless::MoveCursor(2, 2);  // on the frame, outside the client area: the press keeps the mouse
  headless::ButtonUp(VK_LBUTTON);
  headless::MoveCursor(1000, 900);  // outside the window
  headless::ButtonDown(VK_RBUTTON);
  headless::MoveCursor(50, 50);  // dragged in
  headless::ButtonUp(VK_RBUTTON);
  const std::vector<MSG> messages = Pump();
  std::vector<std::tuple<UINT, WPARAM, int, int>> got;
  // The coordinate macros keep the sign: a point left of the client area reads as -1, not 65535.
  for (const MSG& m : messages) got.emplace_back(m.message, m.wParam, GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam));
  // Client coordinates are screen minus (3, 22): (2, 2) becomes (-1, -20) and (50, 50) becomes
  // (47, 28). The move to (1000, 900) and the press there leave no entry, yet the move back in
  // carries MK_RBUTTON because the button is still held. A button-up no longer counts its own
  // button in wParam.
  const std::vector<std::tuple<UINT, WPARAM, int, int>> expected = {
      {WM_MOUSEMOVE, 0, 100, 7},
      {WM_LBUTTONDOWN, MK_LBUTTON, 100, 7},
      {WM_MOUSEMOVE, MK_LBUTTON, -1, -20},
      {WM_LBUTTONUP, 0, -1, -20},
      {WM_MOUSEMOVE, MK_RBUTTON, 47, 28},
      {WM_RBUTTONUP, 0, 47, 28},
  };
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(Only(WM_RBUTTONDOWN).empty());
}

TEST_F(InputTest, ButtonsGoToTheChildUnderTheCursorUnlessItIsDisabled) {
  HWND child = CreateChild(window, 7, 10, 10, 50, 20);
  Pump();
  headless::Click(3 + 15, 22 + 15);
  auto messages = Pump();
  ASSERT_GE(messages.size(), 2u);
  // A click moves the cursor first, so entry 0 is the move and entry 1 the press. Client x 15 less
  // the child's left edge at 10 gives 5.
  EXPECT_EQ(messages[1].hwnd, child);
  EXPECT_EQ(messages[1].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(GET_X_LPARAM(messages[1].lParam), 5);
  EnableWindow(child, FALSE);
  headless::Click(3 + 16, 22 + 15);
  // Pump returns messages of both windows, so this also shows that the press does not fall through
  // to the parent.
  for (const MSG& m : Pump()) EXPECT_NE(m.message, static_cast<UINT>(WM_LBUTTONDOWN));
  // A disabled top-level window hears no clicks either.
  EnableWindow(window, FALSE);
  headless::Click(300, 300);
  EXPECT_TRUE(Pump().empty());
}

TEST_F(InputTest, ButtonFlagsCarryShiftAndControl) {
  headless::KeyDown(VK_SHIFT);
  headless::KeyDown(VK_CONTROL);
  headless::MoveCursor(200, 200);
  // Takes the key and move messages, leaving the button press as the only one to come.
  Pump();
  headless::ButtonDown(VK_LBUTTON);
  const auto messages = Pump();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].wParam, static_cast<WPARAM>(MK_LBUTTON | MK_SHIFT | MK_CONTROL));
}

TEST_F(InputTest, CursorPositionIsInScreenPixels) {
  headless::MoveCursor(-5, 2000);  // anywhere, even off the windows
  POINT p{};
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, -5);
  EXPECT_EQ(p.y, 2000);
  EXPECT_FALSE(GetCursorPos(nullptr));
}

TEST_F(InputTest, CloseBoxSendsCloseToItsWindow) {
  headless::RequestClose(window);
  const auto messages = Pump();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, static_cast<UINT>(WM_CLOSE));
  EXPECT_FALSE(IsWindow(window));  // the default handling destroyed it
}

// The count is not clamped either way: two hides need two shows to get back to 0, and a further
// show goes to 1.
TEST_F(InputTest, ShowCursorKeepsADisplayCount) {
  EXPECT_EQ(headless::CursorDisplayCount(), 0);
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_EQ(ShowCursor(TRUE), 1);
  EXPECT_EQ(headless::CursorDisplayCount(), 1);
  Reset();
  EXPECT_EQ(headless::CursorDisplayCount(), 0);
}

// The demo's procedure answers the screen-saver requests itself; a plain one passes them on.
TEST_F(InputTest, AWindowThatRefusesTheScreenSaverHoldsItOffWhileActive) {
  EXPECT_FALSE(headless::ScreenSaverInhibited());
  SetOverride([](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
    *result = 0;
    return message == WM_SYSCOMMAND && (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER);
  });
  HWND refusing = CreateTopLevel(WS_POPUP, 0, 0, 10, 10);
  ShowWindow(refusing, SW_SHOW);
  EXPECT_TRUE(headless::ScreenSaverInhibited());
  // Both windows share one procedure and so one override. It has to go before the other window
  // becomes active, or that window would refuse as well.
  SetOverride({});
  SetForegroundWindow(window);
  EXPECT_FALSE(headless::ScreenSaverInhibited());
  SetOverride([](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
    *result = 0;
    // Refusing just one of the two requests is enough to hold the screen saver off.
    return message == WM_SYSCOMMAND && wParam == SC_MONITORPOWER;
  });
  SetForegroundWindow(refusing);
  EXPECT_TRUE(headless::ScreenSaverInhibited());
  DestroyWindow(refusing);
  // The hold ends with the window, although the override is still set.
  EXPECT_FALSE(headless::ScreenSaverInhibited());
}

TEST_F(InputTest, TickCountIsTheBootClockOrTheFrozenValue) {
  Reset();
  const DWORD a = timeGetTime();
  Sleep(20);
  const DWORD b = GetTickCount();
  // The two readings come from different functions, which must share one clock. Unsigned
  // subtraction stays right across a wrap: from 0xFFFFFFF0 to 0x10 is 32. The limit of 19 for a
  // sleep of 20 allows for rounding to whole milliseconds.
  EXPECT_GE(static_cast<DWORD>(b - a), 19u);
  EXPECT_LT(static_cast<DWORD>(b - a), 5000u);
  headless::SetTickCount(0xFFFFFFF0u);
  EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
}

}  // namespace
