/*
 * Posts, sends and injects messages and checks in which order, through which filters and after how
 * much waiting they come back. The fixture gives each test one window, an empty queue and an empty
 * log. Drain and PeekMessageA show what the queue holds, while Log() shows what reached the window
 * procedure, which a posted message does only when dispatched. Waits are driven by an idle handler
 * that plays the outside world: it runs when nothing suitable is queued and may post something.
 */
#include <gtest/gtest.h>

#include "message_log.h"

using namespace win32_test;
namespace headless = win32::headless;

namespace {

class MessageQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    window = CreateTopLevel(WS_OVERLAPPED | WS_SYSMENU, 0, 0, 200, 100);
    ASSERT_NE(window, nullptr);
    Drain();
    // Drain does not touch the log, which still holds the messages sent while the window was
    // created.
    Log().clear();
  }
  // Takes everything that is waiting (the first paint included) without dispatching it.
  static std::vector<UINT> Drain(HWND filter = nullptr) {
    std::vector<UINT> taken;
    MSG msg;
    while (PeekMessageA(&msg, filter, 0, 0, PM_REMOVE)) taken.push_back(msg.message);
    return taken;
  }
  HWND window = nullptr;
};

TEST_F(MessageQueueTest, PostedMessagesComeOutInOrderAndOnlyOnce) {
  ASSERT_TRUE(PostMessageA(window, WM_USER + 1, 10, 20));
  // A null window addresses the thread; the message keeps its place among those posted to windows.
  ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 2, 0, 0));
  ASSERT_TRUE(PostMessageA(window, WM_USER + 3, 0, 0));

  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, window);
  EXPECT_EQ(msg.message, WM_USER + 1u);
  EXPECT_EQ(msg.wParam, 10u);
  EXPECT_EQ(msg.lParam, 20);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, nullptr);  // a thread message
  EXPECT_EQ(msg.message, WM_USER + 2u);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 3u);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, NoRemoveLeavesTheMessageFirstInLine) {
  PostMessageA(window, WM_USER, 1, 0);
  PostMessageA(window, WM_USER, 2, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
}

TEST_F(MessageQueueTest, FiltersByWindowAndRange) {
  HWND other = CreateTopLevel(WS_POPUP, 300, 0, 50, 50);
  HWND child = CreateChild(window, 5, 0, 0, 10, 10);
  // Clears what creating the two windows queued, so only the four numbered posts remain.
  Drain();
  // wParam numbers the posts, to show which one each filter picks. The window filter passes over 1
  // (another window) and 2 (the thread) and takes 3, the child's. The range takes 4, sent as
  // WM_USER + 9, then the thread filter takes 2, and 1 is left for the unfiltered call.
  PostMessageA(other, WM_USER, 1, 0);
  PostMessageA(nullptr, WM_USER, 2, 0);
  PostMessageA(child, WM_USER + 5, 3, 0);
  PostMessageA(window, WM_USER + 9, 4, 0);

  MSG msg;
  // A window filter takes that window's messages and its children's, never thread messages.
  ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  // A range filter skips what lies outside it.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 8, WM_USER + 10, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 4u);
  // (HWND)-1 takes thread messages only.
  ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, QuitComesAfterEveryPostedMessageWithItsExitCode) {
  PostMessageA(window, WM_KEYDOWN, VK_F1, 0);
  PostQuitMessage(7);
  PostMessageA(window, WM_USER, 0, 0);  // posted after the quit, still retrieved first

  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  // A window filter never sees the quit, which belongs to no window.
  EXPECT_FALSE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  // GetMessageA returns 0 for a quit and removes it, which is how a message loop ends. The peek
  // before it used PM_NOREMOVE and left the quit in place.
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // delivered once
}

TEST_F(MessageQueueTest, SendCallsTheProcedureAtOnceAndReturnsItsResult) {
  SetOverride([](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
    // Other messages are declined and get the default handling. For WM_USER the answer is twice
    // wParam, so 21 gives 42.
    if (message != WM_USER) return false;
    *result = static_cast<LRESULT>(wParam) * 2;
    return true;
  });
  EXPECT_EQ(SendMessageA(window, WM_USER, 21, 0), 42);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0], (Received{window, WM_USER, 21, 0}));
  MSG msg;
  // A sent message goes straight to the procedure and never enters the queue.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0), 0);  // no such window
}

TEST_F(MessageQueueTest, DispatchDeliversToTheAddressedWindow) {
  PostMessageA(window, WM_USER, 3, 4);
  PostMessageA(nullptr, WM_USER, 5, 6);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  ASSERT_EQ(Log().size(), 1u);  // the thread message has no procedure
  EXPECT_EQ(Log()[0], (Received{window, WM_USER, 3, 4}));
}

TEST_F(MessageQueueTest, PostingToADestroyedWindowFailsAndItsMessagesGo) {
  HWND other = CreateTopLevel(WS_POPUP, 0, 0, 10, 10);
  PostMessageA(other, WM_USER, 0, 0);
  ASSERT_TRUE(DestroyWindow(other));
  EXPECT_FALSE(PostMessageA(other, WM_USER, 0, 0));
  // An empty result shows that the message posted before the destruction was dropped with its
  // window.
  EXPECT_EQ(Drain(), std::vector<UINT>{});
}

TEST_F(MessageQueueTest, TranslateMakesTheCharacterTheNextMessage) {
  SetFocus(window);
  Drain();
  headless::KeyDown('A');
  // F1 is already waiting when A is translated, so the character has to be put ahead of it rather
  // than at the end. Otherwise typed text would fall behind later keys.
  headless::KeyDown(VK_F1);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  ASSERT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_TRUE(TranslateMessage(&msg));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('a'));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_F1));
  EXPECT_FALSE(TranslateMessage(&msg));  // F1 gives no character
}

TEST_F(MessageQueueTest, CharactersFollowShiftCapsLockAndCtrl) {
  SetFocus(window);
  struct Case {
    std::vector<int> held;
    int key;
    // The expected wParam of the character message, or 0 where the key gives none and
    // TranslateMessage returns FALSE. Ctrl with a letter gives its place in the alphabet, so
    // Ctrl+C is 3; Ctrl+Alt with Q gives nothing.
    int expected;
  };
  const Case cases[] = {
      {{}, 'Q', 'q'},           {{VK_SHIFT}, 'Q', 'Q'},    {{VK_CONTROL}, 'C', 3},
      {{}, '1', '1'},           {{VK_SHIFT}, '1', '!'},    {{VK_SHIFT}, VK_OEM_2, '?'},
      {{}, VK_SPACE, ' '},      {{}, VK_RETURN, '\r'},     {{}, VK_ESCAPE, 0x1B},
      {{}, VK_NUMPAD7, '7'},    {{}, VK_LEFT, 0},          {{VK_CONTROL, VK_MENU}, 'Q', 0},
  };
  for (const Case& c : cases) {
    for (int held : c.held) headless::KeyDown(held);
    headless::KeyDown(c.key);
    // Takes the real key messages, so that the next peek can find only the translated character.
    Drain();
    // A message made by hand is enough, because the modifiers come from the current key state and
    // not from the message.
    MSG key{window, WM_KEYDOWN, static_cast<WPARAM>(c.key), 1, 0, {0, 0}};
    EXPECT_EQ(TranslateMessage(&key), c.expected != 0 ? TRUE : FALSE) << c.key;
    MSG msg{};
    if (c.expected != 0) {
      ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
      EXPECT_EQ(msg.wParam, static_cast<WPARAM>(c.expected)) << c.key;
    }
    // Key state outlasts a case: a Shift left down here would change the character of the next
    // one.
    headless::KeyUp(c.key);
    for (int held : c.held) headless::KeyUp(held);
    Drain();
  }
  // Caps Lock toggles on its press and inverts Shift for letters.
  headless::KeyDown(VK_CAPITAL);
  headless::KeyUp(VK_CAPITAL);
  Drain();
  MSG key{window, WM_KEYDOWN, 'Q', 1, 0, {0, 0}};
  TranslateMessage(&key);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  // Caps Lock was released before this, so the capital comes from its toggled state and not from a
  // held key.
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('Q'));
}

TEST_F(MessageQueueTest, PaintComesWhenNothingElseWaitsAndOnceOnly) {
  ShowWindow(window, SW_SHOW);
  Drain();
  InvalidateRect(window, nullptr, TRUE);
  PostMessageA(window, WM_USER, 0, 0);
  // The window was invalidated before the post, yet its paint comes last: paint waits until no
  // posted message is left.
  EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER, WM_PAINT}));
  // UpdateWindow paints at once, outside the queue, and only when needed.
  InvalidateRect(window, nullptr, FALSE);
  Log().clear();
  UpdateWindow(window);
  // The first call's paint leaves nothing invalid, so the second has nothing to do and one
  // WM_PAINT is logged.
  UpdateWindow(window);
  EXPECT_EQ(Only(WM_PAINT).size(), 1u);
  EXPECT_EQ(Drain(), std::vector<UINT>{});
  // A hidden window does not paint.
  ShowWindow(window, SW_HIDE);
  InvalidateRect(window, nullptr, FALSE);
  EXPECT_EQ(Drain(), std::vector<UINT>{});
}

TEST_F(MessageQueueTest, WaitRunsTheIdleHandlerAndGetMessageFailsWhenNothingCanArrive) {
  int calls = 0;
  headless::SetIdleHandler([&] {
    // The wait runs the handler again each time it still finds nothing. The third run posts, so
    // GetMessageA returns with calls at 3.
    if (++calls == 3) PostMessageA(window, WM_USER, 9, 0);
  });
  MSG msg;
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(calls, 3);

  // A waiting message makes WaitMessage return at once.
  PostMessageA(window, WM_USER, 0, 0);
  EXPECT_TRUE(WaitMessage());
  EXPECT_EQ(calls, 3);
  Drain();

  headless::SetIdleHandler({});
  // With no handler nothing could ever arrive, so the wait fails instead of blocking. The result
  // is -1 and not 0: a loop that tests only for nonzero would take it for a message.
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), -1);
  // A handler that never produces anything ends the wait too, instead of spinning forever.
  headless::SetIdleHandler([] {});
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), -1);
}

TEST_F(MessageQueueTest, AnIdleHandlerThatReinstallsTheWindowSystemEndsTheWait) {
  // The handler replaces the window system in the middle of the wait that is calling it. The wait
  // has to carry on with the new one and must not rely on anything of the old.
  headless::SetIdleHandler([] { headless::Install(); });
  MSG msg;
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), -1);  // the new one has no handler
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(MessageQueueTest, AFilteredWaitSkipsWhatWasAlreadySeen) {
  PostMessageA(nullptr, WM_USER, 1, 0);  // a thread message the window filter never takes
  int calls = 0;
  headless::SetIdleHandler([&] {
    if (++calls == 2) PostMessageA(window, WM_USER, 2, 0);
  });
  MSG msg;
  ASSERT_EQ(GetMessageA(&msg, window, 0, 0), TRUE);
  EXPECT_EQ(msg.wParam, 2u);
  // Had the queued thread message counted as a reason to wake, the wait would have kept looking at
  // it without running the handler. The second run posts the message that fits, and the skipped
  // one is still there for the unfiltered peek.
  EXPECT_EQ(calls, 2);  // it waited instead of spinning on the thread message
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 1u);
}

TEST_F(MessageQueueTest, MessagesCarryTheTickCountAndCursor) {
  headless::SetTickCount(123456);
  headless::MoveCursor(40, 50);
  // The cursor now lies within the window's 200 by 100 area; a mouse message from the move would
  // otherwise be retrieved first.
  Drain();
  PostMessageA(window, WM_USER, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  // The clock is frozen, so the time stamp can be compared exactly.
  EXPECT_EQ(msg.time, 123456u);
  EXPECT_EQ(msg.pt.x, 40);
  EXPECT_EQ(msg.pt.y, 50);
}

}  // namespace
