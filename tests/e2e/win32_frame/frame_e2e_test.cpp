// On an X display without a window manager our layer draws the frame itself: caption with the
// title, raised border, a working close box; the client window stays exactly as it was. With a
// window manager announced, no frame is drawn.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "private_x_server.h"
#include "x_session.h"

// After gtest: Xlib defines None and Bool as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

// Drives a separate probe program with xdotool on a private X server and judges the result twice:
// by the lines the probe prints and by pixels in screenshots of the root window. StartProbe comes
// first in a test, since it fills `window` and gives ScreenWhen a live process to watch. The pixel
// positions follow from an outer window of 640 x 480 at 0,0 with its client area at 3,22. Server
// and session are shared by the tests of a process, while the probe is started anew for each test,
// so whatever a test leaves on the root window would reach the next one.
constexpr const char* kTitle = "Frame probe";
constexpr uint32_t kClientFill = 0x336699;
constexpr uint32_t kCaptionLeft = 0x0A246A;
constexpr uint32_t kCaptionRight = 0xA6CAF0;

// Pixels lie row by row from the top, each packed as 0xRRGGBB, so they compare directly with the
// colour constants above.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
  // Does not check the range, so the point must lie on the screenshot. In an image 1280 wide,
  // At(3, 12) reads index 12 * 1280 + 3 = 15363.
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// A binary PPM (P6, 8 bits a channel) as import writes it.
std::optional<Image> LoadPpm(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  Image image;
  if (!(file >> magic >> image.width >> image.height >> maxValue) || magic != "P6" || maxValue != 255) return std::nullopt;
  // Exactly one whitespace byte parts the header from the pixels. Skipping whitespace in general
  // would also eat pixel bytes that happen to have such a value.
  file.get();
  std::vector<unsigned char> bytes(static_cast<size_t>(image.width) * image.height * 3);
  // A file cut short fails here instead of giving an image with black pixels at its end.
  if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
  image.rgb.resize(bytes.size() / 3);
  for (size_t i = 0; i < image.rgb.size(); ++i) {
    // The bytes 33 66 99 become 0x336699, which is kClientFill.
    image.rgb[i] = uint32_t{bytes[3 * i]} << 16 | uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
  }
  return image;
}

// A command's standard output; it is given 10 s at most.
std::string Output(const std::string& command) {
  std::string text;
  // The shell runs the command, so arguments with spaces need quotes. A command that fails, and
  // one that prints nothing, both give an empty string.
  if (FILE* pipe = popen(("timeout 10 " + command + " 2>/dev/null").c_str(), "r")) {
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe)) text += buffer.data();
    pclose(pipe);
  }
  return text;
}

// Screen position and size of the client area, then the outer rectangle. As in a Win32 RECT, right
// and bottom lie one past the last pixel: 640 means that column 639 is the last.
struct Geometry {
  int clientX = 0, clientY = 0, clientWidth = 0, clientHeight = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Gives a value only if all eight numbers are read. `tag` becomes part of the sscanf format, so it
// must not contain a percent sign.
std::optional<Geometry> ParseGeometry(const std::string& line, const char* tag) {
  Geometry g;
  const std::string format = std::string(tag) + " %d %d %d %d OUTER %d %d %d %d";
  if (std::sscanf(line.c_str(), format.c_str(), &g.clientX, &g.clientY, &g.clientWidth, &g.clientHeight, &g.left,
                  &g.top, &g.right, &g.bottom) != 8) {
    return std::nullopt;
  }
  return g;
}

class FrameE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ready()) << "no Xvfb";
    ASSERT_TRUE(session.Ready());
    // The final 0 keeps a value that is already set in the environment. LSAN_SUPPRESSIONS has to
    // be a string literal, as it is joined to the text before it at compile time.
    setenv("LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS, 0);  // for sanitizer builds
  }
  void TearDown() override { probe.reset(); }  // kills it if it still runs

  void StartProbe() {
    probe.emplace(std::vector<std::string>{PROBE_PATH});
    const auto ready = probe->WaitFor("READY", 10s);
    ASSERT_TRUE(ready) << "the probe did not open its window";
    const auto geometry = ParseGeometry(*ready, "READY");
    ASSERT_TRUE(geometry) << *ready;
    window = *geometry;
  }
  std::optional<Image> Screenshot() {
    // The process id keeps test processes that run side by side from overwriting each other's
    // file.
    const std::string path = (std::filesystem::temp_directory_path() / ("celshade_frame_e2e_" + std::to_string(getpid()) + ".ppm")).string();
    // A depth of 8 gives the maximum value of 255 that LoadPpm insists on, and the .ppm ending
    // selects the format.
    if (!session.Run({"import", "-display", session.Display(), "-window", "root", "-depth", "8", path})) return std::nullopt;
    auto image = LoadPpm(path);
    std::filesystem::remove(path);
    return image;
  }
  // Takes screenshots until `ready` holds for one (5 s at most, while the probe lives).
  template <typename Predicate>
  std::optional<Image> ScreenWhen(Predicate ready) {
    // When time runs out, the last screenshot is returned although `ready` did not hold for it. A
    // result therefore proves only that a screenshot was taken; the pixel checks that follow in a
    // test prove the state.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    std::optional<Image> image;
    while (std::chrono::steady_clock::now() < deadline && probe->Alive()) {
      image = Screenshot();
      if (image && ready(*image)) return image;
      std::this_thread::sleep_for(100ms);
    }
    return image;
  }
  // Samples the caption's left end and the client's first row, so both the frame and the probe's
  // own painting must have reached the screen. For a frame at 100,50 these are the pixels 103,62
  // and 103,72. It holds for an active window only, because an inactive caption is grey at that
  // point.
  static bool ShowsFrameAt(const Image& image, int left, int top) {
    return image.At(left + 3, top + 12) == kCaptionLeft && image.At(left + 3, top + 22) == kClientFill;
  }

  // Members are built in the order of declaration, so `server` must stay above `session`. They are
  // destroyed in reverse, which ends the session before its server.
  struct PrivateSession {
    e2e::PrivateXServer server;
    e2e::XSession session;  // built after the server has set DISPLAY
  };
  e2e::PrivateXServer& server = Shared().server;
  e2e::XSession& session = Shared().session;
  std::optional<e2e::ChildProcess> probe;
  Geometry window;

  // Always an Xvfb of our own: no window manager runs on it, and no other test's windows.
  static PrivateSession& Shared() {
    // Built on first use and then kept, so one server start serves all the tests of the process.
    static PrivateSession shared;  // its server ends with the process
    return shared;
  }
};

// The borders take 3 pixels on each side: 640 - 3 - 3 = 634. Above the client are 3 of border, 18
// of caption and 1 line, 22 together, which leaves 480 - 22 - 3 = 455 rows.
TEST_F(FrameE2eTest, ClientKeepsItsPlaceInsideTheFrame) {
  StartProbe();
  EXPECT_EQ(window.clientX, 3);
  EXPECT_EQ(window.clientY, 22);
  EXPECT_EQ(window.clientWidth, 634);
  EXPECT_EQ(window.clientHeight, 455);
  EXPECT_EQ(window.left, 0);
  EXPECT_EQ(window.top, 0);
  EXPECT_EQ(window.right, 640);
  EXPECT_EQ(window.bottom, 480);
}

TEST_F(FrameE2eTest, ScreenShowsBorderCaptionTitleAndCloseBox) {
  StartProbe();
  const auto image = ScreenWhen([](const Image& i) { return ShowsFrameAt(i, 0, 0); });
  ASSERT_TRUE(image) << "no screenshot";
  ASSERT_TRUE(ShowsFrameAt(*image, 0, 0)) << std::hex << image->At(3, 12) << " " << image->At(3, 22);

  // Positions hold for a frame at 0,0. The close box reaches from 619,5 to 634,18, both included,
  // which makes it 16 x 14.
  const struct {
    int x, y;
    uint32_t rgb;
    const char* what;
  } kPixels[] = {
      {0, 0, 0xD4D0C8, "outer light edge"},     {1, 1, 0xFFFFFF, "inner highlight"},
      {2, 2, 0xD4D0C8, "face"},                  {639, 479, 0x404040, "outer dark edge"},
      {638, 478, 0x808080, "inner shadow"},      {0, 300, 0xD4D0C8, "left edge"},
      {639, 300, 0x404040, "right edge"},        {3, 3, kCaptionLeft, "caption's left end"},
      {636, 20, kCaptionRight, "caption's right end"}, {300, 21, 0xD4D0C8, "line under the caption"},
      {619, 5, 0xFFFFFF, "close box's lit corner"}, {634, 18, 0x404040, "close box's dark corner"},
      {623, 8, 0x000000, "close box's cross"},   {621, 12, 0xD4D0C8, "close box's face"},
      {3, 22, kClientFill, "client's first pixel"}, {636, 476, kClientFill, "client's last pixel"},
  };
  // EXPECT rather than ASSERT, so one run reports every wrong pixel.
  for (const auto& p : kPixels) {
    EXPECT_EQ(image->At(p.x, p.y), p.rgb) << p.what << " at " << p.x << "," << p.y << ": " << std::hex << image->At(p.x, p.y);
  }
  // The title is white text at the caption's left; past it the gradient has no white.
  int white = 0, whiteFarRight = 0;
  // Rows 3 to 20 are the caption. The columns stop at 617, because the close box starts at 619
  // with a white edge that would count as text.
  for (int y = 3; y < 21; ++y) {
    for (int x = 3; x < 618; ++x) {
      const uint32_t c = image->At(x, y);
      // All three channels must be bright. The gradient's light end A6 CA F0 passes in blue alone,
      // so the background does not count as white.
      const bool isWhite = (c >> 16 & 0xFF) > 0xE0 && (c >> 8 & 0xFF) > 0xE0 && (c & 0xFF) > 0xE0;
      white += isWhite && x < 120;
      whiteFarRight += isWhite && x >= 120;
    }
  }
  EXPECT_GT(white, 30) << "no title text";
  EXPECT_EQ(whiteFarRight, 0);
}

TEST_F(FrameE2eTest, CloseBoxClickArrivesAsWmClose) {
  StartProbe();
  ASSERT_TRUE(ScreenWhen([](const Image& i) { return ShowsFrameAt(i, 0, 0); }));
  // The close box: 16 x 14, 2 pixels inside the caption's right end and top.
  const int x = window.right - 3 - 2 - 8, y = window.top + 3 + 2 + 7;
  // Goes to one pixel short of the target, so that the relative step after it is a real motion
  // that ends on the box before the click.
  ASSERT_TRUE(session.Xdotool({"mousemove", std::to_string(x - 1), std::to_string(y - 1)}));
  ASSERT_TRUE(session.Xdotool({"mousemove_relative", "--", "1", "1"}));
  ASSERT_TRUE(session.Xdotool({"click", "1"}));
  std::vector<std::string> skipped;
  EXPECT_TRUE(probe->WaitFor("CLOSE", 5s, &skipped)) << "probe alive: " << probe->Alive();
  // The probe prints QUIT only after its message loop has ended and its window is destroyed, so
  // this and the exit code 0 show an orderly end.
  EXPECT_TRUE(probe->WaitFor("QUIT", 5s));
  EXPECT_EQ(probe->Wait(5s), 0);
}

TEST_F(FrameE2eTest, CaptionClickIsNoClose) {
  StartProbe();
  ASSERT_TRUE(ScreenWhen([](const Image& i) { return ShowsFrameAt(i, 0, 0); }));
  // Ends at 301,12: inside the caption but far left of the close box, which starts at column 619.
  ASSERT_TRUE(session.Xdotool({"mousemove", "300", "11"}));
  ASSERT_TRUE(session.Xdotool({"mousemove_relative", "--", "1", "1"}));
  ASSERT_TRUE(session.Xdotool({"click", "1"}));
  // Nothing announces that a close did not happen, so a passing run waits out this whole second.
  EXPECT_FALSE(probe->WaitFor("CLOSE", 1s));
  EXPECT_TRUE(probe->Alive());
}

TEST_F(FrameE2eTest, SearchByTitleFindsOnlyTheClientWindow) {
  StartProbe();
  ASSERT_TRUE(ScreenWhen([](const Image& i) { return ShowsFrameAt(i, 0, 0); }));
  std::istringstream found(Output("xdotool search --name '" + std::string(kTitle) + "'"));
  std::vector<std::string> ids;
  for (std::string id; found >> id;) ids.push_back(id);
  // A second match would mean that the frame's own window carries the title too. The assertion
  // also guards ids[0] below.
  ASSERT_EQ(ids.size(), 1u);
  const std::string geometry = Output("xdotool getwindowgeometry --shell " + ids[0]);
  // The line break in the pattern ends the number; without it X=30 would match as well.
  EXPECT_NE(geometry.find("X=3\n"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Y=22\n"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("WIDTH=634\n"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("HEIGHT=455\n"), std::string::npos) << geometry;
}

TEST_F(FrameE2eTest, FrameMovesWithItsWindow) {
  StartProbe();
  ASSERT_TRUE(ScreenWhen([](const Image& i) { return ShowsFrameAt(i, 0, 0); }));
  ASSERT_TRUE(session.Xdotool({"key", "F3"}));
  const auto moved = probe->WaitFor("MOVED", 5s);
  ASSERT_TRUE(moved);
  const auto geometry = ParseGeometry(*moved, "MOVED");
  ASSERT_TRUE(geometry) << *moved;
  // The probe moves its outer corner to 100,50, so the client starts at 100 + 3 and 50 + 22.
  EXPECT_EQ(geometry->clientX, 103);
  EXPECT_EQ(geometry->clientY, 72);
  const auto image = ScreenWhen([](const Image& i) { return ShowsFrameAt(i, 100, 50); });
  ASSERT_TRUE(image);
  EXPECT_TRUE(ShowsFrameAt(*image, 100, 50));
  EXPECT_NE(image->At(3, 12), kCaptionLeft) << "the frame stayed behind";
  EXPECT_EQ(image->At(100, 50), 0xD4D0C8u);
}

// Dragging the caption moves the window as a manager would: the program hears WM_MOVE with the new
// place, and the frame and the client area are drawn there.
TEST_F(FrameE2eTest, DraggingTheCaptionMovesTheWindow) {
  StartProbe();
  ASSERT_TRUE(ScreenWhen([](const Image& i) { return ShowsFrameAt(i, 0, 0); }));
  ASSERT_TRUE(session.Xdotool({"mousemove", "299", "11"}));
  ASSERT_TRUE(session.Xdotool({"mousemove_relative", "--", "1", "0"}));
  ASSERT_TRUE(session.Xdotool({"mousedown", "1"}));
  // Five steps of 30,20 add up to 150,100. The pauses make the drag a series of motions instead of
  // one jump.
  for (int step = 0; step < 5; ++step) {
    ASSERT_TRUE(session.Xdotool({"mousemove_relative", "--", "30", "20"}));
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(session.Xdotool({"mouseup", "1"}));
  std::optional<Geometry> placed;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // Each WM_MOVE prints a PLACED line, so places along the way are read and dropped until the last
  // one, 150 + 3 and 100 + 22, arrives. After a timeout the latest place stays in `placed` for the
  // checks below to report.
  while (std::chrono::steady_clock::now() < deadline && !(placed && placed->clientX == 153 && placed->clientY == 122)) {
    const auto line = probe->WaitFor("PLACED", 1s);
    if (line) placed = ParseGeometry(*line, "PLACED");
  }
  ASSERT_TRUE(placed) << "no WM_MOVE";
  EXPECT_EQ(placed->clientX, 153);
  EXPECT_EQ(placed->clientY, 122);
  EXPECT_EQ(placed->left, 150);
  EXPECT_EQ(placed->top, 100);
  EXPECT_EQ(placed->clientWidth, 634);
  const auto image = ScreenWhen([](const Image& i) { return ShowsFrameAt(i, 150, 100); });
  ASSERT_TRUE(image);
  EXPECT_TRUE(ShowsFrameAt(*image, 150, 100));
  EXPECT_NE(image->At(3, 12), kCaptionLeft) << "the frame stayed behind";
  // Asks the X server where the client window is, independently of what the probe reports about
  // itself.
  const auto client = Output("xwininfo -id " + Output("xdotool search --name '^Frame probe$'"));
  EXPECT_NE(client.find("Absolute upper-left X:  153"), std::string::npos) << client;
  EXPECT_NE(client.find("Absolute upper-left Y:  122"), std::string::npos) << client;
}

TEST_F(FrameE2eTest, OnlyTheActiveWindowHasABlueCaption) {
  StartProbe();
  ASSERT_TRUE(ScreenWhen([](const Image& i) { return ShowsFrameAt(i, 0, 0); }));
  ASSERT_TRUE(session.Xdotool({"key", "F4"}));
  ASSERT_EQ(probe->WaitFor("SECOND", 5s).value_or(""), "SECOND");
  // Waits for both changes at once, as a screenshot may catch the new frame before the old caption
  // has turned grey.
  const auto image = ScreenWhen([](const Image& i) { return ShowsFrameAt(i, 700, 0) && i.At(3, 12) == 0x808080; });
  ASSERT_TRUE(image);
  EXPECT_TRUE(ShowsFrameAt(*image, 700, 0)) << "the new window is the active one";
  EXPECT_EQ(image->At(3, 12), 0x808080u) << "the first window's caption turns grey";
  EXPECT_EQ(image->At(636, 20), 0xC0C0C0u);
}

TEST_F(FrameE2eTest, FrameHidesAndShowsWithItsWindow) {
  StartProbe();
  ASSERT_TRUE(ScreenWhen([](const Image& i) { return ShowsFrameAt(i, 0, 0); }));
  ASSERT_TRUE(session.Xdotool({"key", "F4"}));  // the keys then go to the second window
  ASSERT_EQ(probe->WaitFor("SECOND", 5s).value_or(""), "SECOND");
  ASSERT_TRUE(ScreenWhen([](const Image& i) { return ShowsFrameAt(i, 700, 0); }));
  ASSERT_TRUE(session.Xdotool({"key", "F5"}));
  ASSERT_EQ(probe->WaitFor("HIDDEN", 5s).value_or(""), "HIDDEN");
  // HIDDEN says only that the probe made its call; the screen may follow later, hence the wait for
  // both the frame's corner and the client's fill to go.
  const auto hidden = ScreenWhen([](const Image& i) { return i.At(0, 0) != 0xD4D0C8 && i.At(3, 22) != kClientFill; });
  ASSERT_TRUE(hidden);
  for (const auto& [x, y] : {std::pair{0, 0}, {3, 12}, {300, 21}, {639, 479}, {627, 12}}) {
    EXPECT_NE(hidden->At(x, y), 0xD4D0C8u) << "frame left on screen at " << x << "," << y;
    EXPECT_NE(hidden->At(x, y), 0x808080u) << "frame left on screen at " << x << "," << y;
  }
  EXPECT_TRUE(ShowsFrameAt(*hidden, 700, 0)) << "the other window keeps its frame";
  ASSERT_TRUE(session.Xdotool({"key", "F5"}));
  ASSERT_EQ(probe->WaitFor("SHOWN", 5s).value_or(""), "SHOWN");
  // ShowsFrameAt would not hold here: the window returns without being activated, so its caption
  // is grey. The corner and the client's fill are tested instead.
  const auto shown = ScreenWhen([](const Image& i) { return i.At(0, 0) == 0xD4D0C8 && i.At(3, 22) == kClientFill; });
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->At(3, 12), 0x808080u) << "back, inactive";
  EXPECT_EQ(shown->At(639, 479), 0x404040u);
}

// A window manager announces itself on the root window through a window naming itself.
class FakeWindowManager {
 public:
  FakeWindowManager() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    const Window root = DefaultRootWindow(display_);
    check_ = XCreateSimpleWindow(display_, root, -10, -10, 1, 1, 0, 0, 0);
    const Atom atom = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    // The root names the check window and the check window names itself, which is how a client
    // tells a live manager from a leftover property. Format 32 makes Xlib read C longs, and a
    // Window is an unsigned long, so its address can be passed as it is.
    for (Window on : {check_, root}) {
      XChangeProperty(display_, on, atom, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&check_), 1);
    }
    // Xlib buffers requests. Waiting for the server here makes sure that a probe started
    // afterwards finds the property.
    XSync(display_, False);
  }
  ~FakeWindowManager() {
    if (!display_) return;
    // The root window outlives this object on the shared server; a property left there would make
    // later tests run as if a manager were present.
    XDeleteProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False));
    XDestroyWindow(display_, check_);
    XCloseDisplay(display_);
  }
  // A copy would destroy the window and close the display a second time.
  FakeWindowManager(const FakeWindowManager&) = delete;
  FakeWindowManager& operator=(const FakeWindowManager&) = delete;
  bool Ready() const { return display_ != nullptr; }

 private:
  Display* display_ = nullptr;
  Window check_ = 0;
};

TEST_F(FrameE2eTest, NoFrameWhereAWindowManagerRuns) {
  // Must announce itself before the probe starts, so that the probe's window opens with a manager
  // already present.
  FakeWindowManager manager;
  ASSERT_TRUE(manager.Ready());
  StartProbe();
  const auto image = ScreenWhen([](const Image& i) { return i.At(3, 22) == kClientFill; });
  ASSERT_TRUE(image);
  ASSERT_EQ(image->At(3, 22), kClientFill);
  std::this_thread::sleep_for(300ms);  // a frame would be mapped together with the client
  const auto settled = Screenshot();
  ASSERT_TRUE(settled);
  for (const auto& [x, y] : {std::pair{3, 12}, {0, 0}, {300, 10}, {627, 12}}) {
    EXPECT_NE(settled->At(x, y), kCaptionLeft) << x << "," << y;
    EXPECT_NE(settled->At(x, y), 0xD4D0C8u) << x << "," << y;
  }
}

}  // namespace
