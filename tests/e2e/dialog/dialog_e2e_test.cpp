// The screen-mode dialog in a real window: centred on the screen, drawn as the reference image
// shows, and operated by real keys and clicks. Set CELSHADE_UPDATE_GOLDEN=1 to rewrite the
// reference image from this run (look at it before committing).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "private_x_server.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "Select Screen Mode";
constexpr int kScreenWidth = 1280;  // the session's own Xvfb screen
constexpr int kScreenHeight = 1024;

struct Rect {
  long left, top, right, bottom;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

std::optional<Image> LoadPng(const std::string& path) {
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load(path.c_str(), &width, &height, &channels, 3),
                                                 stbi_image_free);
  if (!data) return std::nullopt;
  Image image{width, height, {}};
  image.rgb.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < image.rgb.size(); ++i) {
    image.rgb[i] = data.get()[3 * i] << 16 | data.get()[3 * i + 1] << 8 | data.get()[3 * i + 2];
  }
  return image;
}

class DialogE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.Ready()) << "no X display and no Xvfb";
    probe.emplace(std::vector<std::string>{PROBE_PATH});
    const auto layout = probe->WaitFor("DIALOG", 15s);
    ASSERT_TRUE(layout) << "the probe did not open its dialog";
    ASSERT_EQ(std::sscanf(layout->c_str(), "DIALOG %ld %ld %ld %ld CLIENT %ld %ld %ld %ld", &outer.left, &outer.top,
                          &outer.right, &outer.bottom, &client.left, &client.top, &client.right, &client.bottom),
              8)
        << *layout;
    client.right += client.left;
    client.bottom += client.top;
    for (int i = 0; i < 21; ++i) {  // OK, Fullscreen, three resolutions, sixteen levels
      const std::string line = Expect("CONTROL");
      int id = 0;
      Rect rect{};
      ASSERT_EQ(std::sscanf(line.c_str(), "CONTROL %d %ld %ld %ld %ld", &id, &rect.left, &rect.top, &rect.right,
                            &rect.bottom),
                5);
      controls[id] = rect;
    }
    EXPECT_EQ(Expect("FOCUS"), "FOCUS 1");  // OK, the first tab stop
  }
  void TearDown() override {
    if (probe && probe->Alive()) probe.reset();  // kills it
  }

  std::string Expect(const std::string& prefix, std::vector<std::string>* skipped = nullptr) {
    const auto line = probe->WaitFor(prefix, 5s, skipped);
    EXPECT_TRUE(line) << "no \"" << prefix << "\" (probe alive: " << probe->Alive() << ")";
    return line.value_or("");
  }
  void Key(const std::string& key) { ASSERT_TRUE(session.Xdotool({"key", key})); }
  // XTest motion for the last pixel, so every layer sees the cursor where it is.
  void Click(int id) {
    ASSERT_TRUE(controls.count(id)) << id;
    const Rect& r = controls[id];
    const long x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    ASSERT_TRUE(session.Xdotool({"mousemove", std::to_string(x - 1), std::to_string(y - 1)}));
    ASSERT_TRUE(session.Xdotool({"mousemove_relative", "--", "1", "1"}));
    ASSERT_TRUE(session.Xdotool({"click", "1"}));
  }
  // The client area as the screen shows it now.
  std::optional<Image> Screenshot(const std::string& path) {
    const std::string crop = std::to_string(client.right - client.left) + "x" +
                             std::to_string(client.bottom - client.top) + "+" + std::to_string(client.left) +
                             "+" + std::to_string(client.top);
    if (!session.Run({"import", "-display", session.Display(), "-window", "root", "-crop", crop, "+repage", path})) {
      return std::nullopt;
    }
    return LoadPng(path);
  }
  // Waits until the dialog has drawn and the screen has settled.
  void SettlePainting() {
    std::this_thread::sleep_for(500ms);
  }

  e2e::XSession& session = Session();
  std::optional<e2e::ChildProcess> probe;
  Rect outer{};
  Rect client{};
  std::map<int, Rect> controls;

  // Always a server of our own: other end-to-end tests running at the same time must not put
  // their windows over the screenshot or take the keys.
  struct PrivateSession {
    e2e::PrivateXServer server;  // sets DISPLAY to its server
    e2e::XSession session;       // built after that
  };
  static e2e::XSession& Session() {
    static PrivateSession shared;
    return shared.session;
  }
};

TEST_F(DialogE2eTest, CentredAndDrawnAsTheReferenceImage) {
  // 231 x 186 dialog units at base units 6 x 13.
  EXPECT_EQ(client.right - client.left, 347);
  EXPECT_EQ(client.bottom - client.top, 302);
  EXPECT_EQ(outer.left, (kScreenWidth - (outer.right - outer.left)) / 2);
  EXPECT_EQ(outer.top, (kScreenHeight - (outer.bottom - outer.top)) / 2);

  SettlePainting();
  const std::string shot = (std::filesystem::temp_directory_path() / "celshade_dialog_e2e.png").string();
  const auto image = Screenshot(shot);
  ASSERT_TRUE(image) << "import failed";
  ASSERT_EQ(image->width, 347);
  ASSERT_EQ(image->height, 302);
  EXPECT_EQ(image->At(5, 5), 0xD4D0C8u);      // the face colour in the top-left margin
  EXPECT_EQ(image->At(340, 295), 0xD4D0C8u);  // and in the bottom-right one

  if (const char* update = std::getenv("CELSHADE_UPDATE_GOLDEN"); update && *update == '1') {
    std::filesystem::copy_file(shot, GOLDEN_PATH, std::filesystem::copy_options::overwrite_existing);
    GTEST_SKIP() << "reference image rewritten: " << GOLDEN_PATH;
  }
  const auto golden = LoadPng(GOLDEN_PATH);
  ASSERT_TRUE(golden) << "no reference image at " << GOLDEN_PATH;
  ASSERT_EQ(golden->width, image->width);
  ASSERT_EQ(golden->height, image->height);
  int differing = 0;
  for (size_t i = 0; i < golden->rgb.size(); ++i) differing += golden->rgb[i] != image->rgb[i];
  EXPECT_EQ(differing, 0) << "pixels differ from the reference; this run's image: " << shot;
}

TEST_F(DialogE2eTest, KeyboardOperatesIt) {
  // Tab: OK -> the checked resolution -> Fullscreen -> the checked level -> OK.
  Key("Tab");
  EXPECT_EQ(Expect("FOCUS"), "FOCUS 1001");
  Key("Tab");
  EXPECT_EQ(Expect("FOCUS"), "FOCUS 1000");
  Key("Tab");
  EXPECT_EQ(Expect("FOCUS"), "FOCUS 1005");
  // Down selects the next working level: 2x, then 4x past the disabled 3x.
  Key("Down");
  EXPECT_EQ(Expect("COMMAND"), "COMMAND 1006 0");
  EXPECT_EQ(Expect("STATE"), "STATE fullscreen=0 multisample=2");
  Key("Down");
  EXPECT_EQ(Expect("COMMAND"), "COMMAND 1008 0");
  EXPECT_EQ(Expect("STATE"), "STATE fullscreen=0 multisample=4");
  EXPECT_EQ(Expect("FOCUS"), "FOCUS 1008");
  // Shift+Tab back to Fullscreen; Space ticks it, and 4x does not work fullscreen.
  Key("shift+Tab");
  EXPECT_EQ(Expect("FOCUS"), "FOCUS 1000");
  Key("space");
  EXPECT_EQ(Expect("COMMAND"), "COMMAND 1000 0");
  EXPECT_EQ(Expect("STATE"), "STATE fullscreen=1 multisample=0");
  // Escape is Cancel, which this dialog ignores.
  Key("Escape");
  EXPECT_EQ(Expect("COMMAND"), "COMMAND 2 0");
  EXPECT_TRUE(probe->Alive());
  // Enter presses OK.
  Key("Return");
  EXPECT_EQ(Expect("COMMAND"), "COMMAND 1 0");
  EXPECT_EQ(Expect("RESULT"), "RESULT 1 640 480 fullscreen=1 multisample=0");
  EXPECT_EQ(probe->Wait(5s), std::optional<int>(0));
}

TEST_F(DialogE2eTest, ClicksOperateItAndDisabledLevelsIgnoreThem) {
  Click(1003);
  EXPECT_EQ(Expect("COMMAND"), "COMMAND 1003 0");
  Click(1007);  // 3x: disabled
  Click(1008);
  std::vector<std::string> before;
  EXPECT_EQ(Expect("COMMAND", &before), "COMMAND 1008 0");
  for (const std::string& line : before) EXPECT_EQ(line.find("COMMAND"), std::string::npos) << line;
  EXPECT_EQ(Expect("STATE"), "STATE fullscreen=0 multisample=4");
  Click(1);
  EXPECT_EQ(Expect("COMMAND"), "COMMAND 1 0");
  EXPECT_EQ(Expect("RESULT"), "RESULT 1 1024 768 fullscreen=0 multisample=4");
  EXPECT_EQ(probe->Wait(5s), std::optional<int>(0));
}

TEST_F(DialogE2eTest, CloseRequestIsCancelAndTheDialogStays) {
  ASSERT_TRUE(session.RequestClose(kTitle));
  EXPECT_EQ(Expect("COMMAND"), "COMMAND 2 0");
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(probe->Alive());
  Key("Return");
  EXPECT_EQ(Expect("RESULT"), "RESULT 1 640 480 fullscreen=0 multisample=0");
  EXPECT_EQ(probe->Wait(5s), std::optional<int>(0));
}

}  // namespace
