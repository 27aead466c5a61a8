// Real input through SDL2 on an X display reaches a Win32 window as the platform's messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "x_session.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "win32 input probe";

class InputE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.Ready()) << "no X display and no Xvfb";
    setenv("LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS, 0);  // for sanitizer builds
    probe.emplace(std::vector<std::string>{PROBE_PATH});
    const auto ready = probe->WaitFor("READY", 10s);
    ASSERT_TRUE(ready) << "the probe did not open its window";
    ASSERT_EQ(std::sscanf(ready->c_str(), "READY %d %d", &clientX, &clientY), 2);
  }
  void TearDown() override {
    if (probe && probe->Alive()) session.RequestClose(kTitle);
  }

  // The next line of the probe that starts with `prefix`, failing the test after 5 s.
  std::string Expect(const std::string& prefix, std::vector<std::string>* skipped = nullptr) {
    const auto line = probe->WaitFor(prefix, 5s, skipped);
    EXPECT_TRUE(line) << "no \"" << prefix << "\" (probe alive: " << probe->Alive() << ")";
    return line.value_or("");
  }

  e2e::XSession& session = Session();
  std::optional<e2e::ChildProcess> probe;
  int clientX = 0;
  int clientY = 0;

  static e2e::XSession& Session() {
    static e2e::XSession shared;
    return shared;
  }
};

TEST_F(InputE2eTest, WindowSitsAtTheClientPositionOfItsFrame) {
  // 640 x 480 outside at the screen's corner: the client area starts inside the frame and caption.
  EXPECT_EQ(clientX, 3);
  EXPECT_EQ(clientY, 22);
}

TEST_F(InputE2eTest, KeysArriveAsVirtualKeyMessages) {
  ASSERT_TRUE(session.Xdotool({"key", "F1"}));
  EXPECT_EQ(Expect("KEYDOWN"), "KEYDOWN 70 prev=0");
  EXPECT_EQ(Expect("KEYUP"), "KEYUP 70 prev=1");
  ASSERT_TRUE(session.Xdotool({"key", "Escape"}));
  EXPECT_EQ(Expect("KEYDOWN"), "KEYDOWN 1B prev=0");
  EXPECT_EQ(Expect("CHAR"), "CHAR 1B prev=0");
  ASSERT_TRUE(session.Xdotool({"key", "a"}));
  EXPECT_EQ(Expect("KEYDOWN"), "KEYDOWN 41 prev=0");
  EXPECT_EQ(Expect("CHAR"), "CHAR 61 prev=0");
  ASSERT_TRUE(session.Xdotool({"key", "F10"}));
  EXPECT_EQ(Expect("SYSKEYDOWN"), "SYSKEYDOWN 79 prev=0");
  EXPECT_EQ(Expect("SYSKEYUP"), "SYSKEYUP 79 prev=1");
}

TEST_F(InputE2eTest, HeldKeysRepeat) {
  ASSERT_TRUE(session.Xdotool({"keydown", "Right"}));
  EXPECT_EQ(Expect("KEYDOWN"), "KEYDOWN 27 prev=0");
  // Xvfb's auto-repeat starts after its delay (660 ms by default).
  EXPECT_EQ(Expect("KEYDOWN"), "KEYDOWN 27 prev=1");
  ASSERT_TRUE(session.Xdotool({"keyup", "Right"}));
  EXPECT_EQ(Expect("KEYUP"), "KEYUP 27 prev=1");
}

TEST_F(InputE2eTest, ButtonsOverTheWindowAndCursorInScreenPixels) {
  // Warp to a known place, then move with XTest motion, which the global cursor state sees too.
  ASSERT_TRUE(session.Xdotool({"mousemove", "100", "100"}));
  ASSERT_TRUE(session.Xdotool({"mousemove_relative", "--", "10", "20"}));
  const int expectedX = 110 - clientX, expectedY = 120 - clientY;
  int x = -1, y = -1, cursorX = 0, cursorY = 0;
  unsigned mk = 0;
  while (x != expectedX || y != expectedY) {
    const std::string move = Expect("MOUSEMOVE");
    ASSERT_EQ(std::sscanf(move.c_str(), "MOUSEMOVE %d %d mk=%u cursor=%d,%d", &x, &y, &mk, &cursorX, &cursorY), 5)
        << move;
  }
  EXPECT_EQ(cursorX, 110);
  EXPECT_EQ(cursorY, 120);
  EXPECT_EQ(mk, 0u);

  ASSERT_TRUE(session.Xdotool({"click", "1"}));
  const std::string down = Expect("LBUTTONDOWN");
  int downX = 0, downY = 0;
  ASSERT_EQ(std::sscanf(down.c_str(), "LBUTTONDOWN %d %d mk=%u cursor=%d,%d", &downX, &downY, &mk, &cursorX, &cursorY), 5);
  EXPECT_EQ(mk, 1u);  // MK_LBUTTON
  EXPECT_EQ(downX, expectedX);
  EXPECT_EQ(downY, expectedY);
  EXPECT_EQ(cursorX, 110);
  EXPECT_EQ(cursorY, 120);
  EXPECT_NE(Expect("LBUTTONUP"), "");
  ASSERT_TRUE(session.Xdotool({"click", "3"}));
  EXPECT_NE(Expect("RBUTTONDOWN"), "");
  EXPECT_NE(Expect("RBUTTONUP"), "");

  // A press outside the window gives no button-down; the F1 after it fences the check.
  ASSERT_TRUE(session.Xdotool({"mousemove_relative", "--", "800", "700"}));
  ASSERT_TRUE(session.Xdotool({"click", "1"}));
  ASSERT_TRUE(session.Xdotool({"key", "F1"}));
  std::vector<std::string> before;
  EXPECT_EQ(Expect("KEYDOWN", &before), "KEYDOWN 70 prev=0");
  for (const std::string& line : before) EXPECT_EQ(line.find("BUTTONDOWN"), std::string::npos) << line;
}

// Presenting goes through the window surface; reading the screen back through X11 sees it.
TEST_F(InputE2eTest, PresentedPixelsAreOnTheScreen) {
  ASSERT_TRUE(session.Xdotool({"key", "F2"}));
  const std::string screen = Expect("SCREEN");
  EXPECT_NE(screen.find("1280x1024 32 bpp"), std::string::npos) << screen;
  EXPECT_NE(screen.find("inside=FF336699"), std::string::npos) << screen;
  EXPECT_NE(screen.find("outside=FF000000"), std::string::npos) << screen;
}

TEST_F(InputE2eTest, CloseRequestArrivesAsWmClose) {
  ASSERT_TRUE(session.RequestClose(kTitle));
  EXPECT_EQ(Expect("CLOSE"), "CLOSE");
  EXPECT_EQ(Expect("QUIT"), "QUIT");
  EXPECT_EQ(probe->Wait(5s), std::optional<int>(0));
}

}  // namespace

namespace {

// Without a display SDL would fall back to an invisible driver; the window system must refuse.
TEST(InputE2eNoDisplay, NoWindowOpensWithoutADisplay) {
  e2e::ChildProcess probe({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", PROBE_PATH});
  const auto line = probe.NextLine(10s);
  ASSERT_TRUE(line) << "the probe printed nothing";
  EXPECT_EQ(*line, "NO WINDOW");
  EXPECT_EQ(probe.Wait(5s), std::optional<int>(1));
}

}  // namespace
