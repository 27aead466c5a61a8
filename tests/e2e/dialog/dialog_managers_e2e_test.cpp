// The screen-mode dialog under real window managers, which frame it and put it elsewhere than it
// asked: every control answers a click at the place the screen shows it, and the manager's close
// button is the dialog's Cancel.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "private_x_server.h"
#include "program_process.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;

struct Rect {
  long left, top, right, bottom;
};

// SetUp starts the server with its manager, then the probe, and reads two kinds of position: where
// the dialog believed it and its controls were when it initialised, and where the window settled.
// Clicks are computed from both, and the probe's printed lines tell what the dialog made of them.
class DialogUnderAManager : public testing::TestWithParam<e2e::WindowManager> {
 protected:
  void SetUp() override {
    server = std::make_unique<e2e::PrivateXServer>("1280x1024x24", /*setDisplay=*/true, GetParam().command);
    ASSERT_TRUE(server->Ready()) << "no Xvfb with " << GetParam().command;
    // Set before the probe starts, since the probe reads its environment at start-up; otherwise
    // only 2 and 4 samples would work windowed and only 2 fullscreen.
    setenv("DIALOG_PROBE_EVERY_LEVEL", "1", 1);
    probe.emplace(std::vector<std::string>{PROBE_PATH});
    const auto layout = probe->WaitFor("DIALOG", 15s);
    ASSERT_TRUE(layout) << "the probe did not open its dialog";
    Rect outer{};
    long width = 0, height = 0;
    ASSERT_EQ(std::sscanf(layout->c_str(), "DIALOG %ld %ld %ld %ld CLIENT %ld %ld %ld %ld", &outer.left, &outer.top,
                          &outer.right, &outer.bottom, &asked.left, &asked.top, &width, &height),
              8);
    // One line for each of the probe's control ids: OK, 1000 to 1003 and 1005 to 1020, so 5 + 16 =
    // 21.
    for (int i = 0; i < 21; ++i) {
      const auto line = probe->WaitFor("CONTROL", 5s);
      ASSERT_TRUE(line);
      int id = 0;
      Rect rect{};
      ASSERT_EQ(std::sscanf(line->c_str(), "CONTROL %d %ld %ld %ld %ld", &id, &rect.left, &rect.top, &rect.right,
                            &rect.bottom),
                5);
      controls[id] = rect;
    }
    // Where the dialog really is, once the manager has framed and placed it.
    const auto ids = e2e::RunCommand(server->Display(), "xdotool search --sync --name '^Select Screen Mode$'", 10);
    ASSERT_TRUE(ids && !ids->empty());
    window = std::stoul(*ids);
    e2e::Geometry last{};
    for (int i = 0; i < 50; ++i) {
      const e2e::Geometry now = e2e::WindowGeometry(server->Display(), window);
      // Two equal readings in a row and a frame count as settled. The first pass cannot match, as
      // `last` is still zero and a window at 0,0 would pass for settled.
      if (i > 0 && now.x == last.x && now.y == last.y && e2e::ManagerFrame(server->Display(), window)) break;
      last = now;
      std::this_thread::sleep_for(100ms);
    }
    shown = last;
  }
  void TearDown() override {
    probe.reset();
    unsetenv("DIALOG_PROBE_EVERY_LEVEL");
  }

  // A click at the middle of a control where the screen shows it: its place in the dialog's client
  // area, from the dialog's real client origin.
  void Click(int id) {
    ASSERT_TRUE(controls.count(id)) << id;
    const Rect& r = controls[id];
    // If the dialog asked for client left 100 and is shown at 300, a control spanning 110 to 130
    // is clicked at 300 + 120 - 100 = 320.
    ClickAt(static_cast<int>(shown.x + (r.left + r.right) / 2 - asked.left),
            static_cast<int>(shown.y + (r.top + r.bottom) / 2 - asked.top));
  }
  void ClickAt(int x, int y) {
    const std::string display = server->Display();
    // Stopping one pixel short and stepping right makes the pointer really move, even when the
    // previous click was at the same place.
    ASSERT_TRUE(e2e::RunCommand(display, "xdotool mousemove " + std::to_string(x - 1) + " " + std::to_string(y)));
    ASSERT_TRUE(e2e::RunCommand(display, "xdotool mousemove_relative -- 1 0"));
    ASSERT_TRUE(e2e::RunCommand(display, "xdotool click 1"));
  }
  // A missing line is a non-fatal failure and gives an empty string, so the caller's comparison
  // fails too and the test goes on.
  std::string Expect(const std::string& prefix) {
    const auto line = probe->WaitFor(prefix, 5s);
    EXPECT_TRUE(line) << "no \"" << prefix << "\" (probe alive: " << probe->Alive() << ")";
    return line.value_or("");
  }

  std::unique_ptr<e2e::PrivateXServer> server;
  std::optional<e2e::ChildProcess> probe;
  Rect asked{};  // the client origin the dialog asked for
  std::map<int, Rect> controls;
  unsigned long window = 0;
  e2e::Geometry shown{};
};

TEST_P(DialogUnderAManager, EveryControlAnswersAClickAtItsVisiblePlace) {
  ASSERT_NE(shown.y, asked.top) << "the manager left the dialog where it asked to be: nothing is tested";
  // The order decides the final RESULT: 1000 (Fullscreen) is clicked twice and ends off, 1020 is
  // the last level and leaves 16 samples, and the closing 1003 leaves 1024 x 768.
  std::vector<int> order = {1002, 1003, 1001, 1000, 1000};
  for (int id = 1005; id <= 1020; ++id) order.push_back(id);
  order.push_back(1003);
  for (int id : order) {
    Click(id);
    EXPECT_EQ(Expect("COMMAND"), "COMMAND " + std::to_string(id) + " 0");
  }
  Click(1);
  EXPECT_EQ(Expect("COMMAND"), "COMMAND 1 0");
  EXPECT_EQ(Expect("RESULT"), "RESULT 1 1024 768 fullscreen=0 multisample=16");
  EXPECT_EQ(probe->Wait(5s), std::optional<int>(0));
}

TEST_P(DialogUnderAManager, TheManagersCloseButtonIsCancel) {
  const auto frame = e2e::ManagerFrame(server->Display(), window);
  ASSERT_TRUE(frame);
  // The button's place is measured from the frame's outer top right corner, so the client area is
  // first widened by the frame's right and top borders.
  ClickAt(shown.x + shown.width + frame->right - GetParam().closeFromRight,
          shown.y - frame->top + GetParam().closeFromTop);
  EXPECT_EQ(Expect("COMMAND"), "COMMAND 2 0");
  // Time for the probe to exit if Cancel had ended the dialog. It must stay open, and the OK below
  // then returns the probe's initial 640 x 480 without multisampling.
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(probe->Alive());
  Click(1);
  EXPECT_EQ(Expect("RESULT"), "RESULT 1 640 480 fullscreen=0 multisample=0");
  EXPECT_EQ(probe->Wait(5s), std::optional<int>(0));
}

// The manager's command doubles as the test name, so it may hold only letters, digits and
// underscores and must differ between managers.
INSTANTIATE_TEST_SUITE_P(Managers, DialogUnderAManager, testing::Values(e2e::kOpenbox, e2e::kMetacity),
                         [](const testing::TestParamInfo<e2e::WindowManager>& info) { return std::string(info.param.command); });

}  // namespace
