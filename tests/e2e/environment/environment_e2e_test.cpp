// The real program in surroundings that turn against it, each on a private Xvfb, bare or with
// openbox: the display lost (the server killed, or the connection killed with xdotool windowkill)
// while it runs or under the dialog; the main window destroyed by another program (xdotool
// windowclose); SIGTERM and SIGINT; screens it cannot present to; and the start-ups that fail with
// a word on stderr. Every run must end by itself, in its own way, and without a sanitizer report.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_probes.h"
#include "demo_run.h"
#include "private_x_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using demoe2e::kEndLines;
using demoe2e::kStartLines;
using e2e::Concatenate;
using e2e::Lines;

// A private server (with openbox when asked) and one run of the program on it.
class Surroundings {
 public:
  explicit Surroundings(bool withWindowManager = false, const std::string& screen = "1280x1024x24")
      : server_(screen, /*setDisplay=*/false, withWindowManager ? e2e::kOpenbox.command : ""),
        run_(server_.Display(), CELSHADE_BINARY, SHADER_SOURCE) {
    setenv("LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS, 0);  // for sanitizer builds
  }

  bool Ready() const { return server_.Ready(); }
  e2e::PrivateXServer& server() { return server_; }
  e2e::DemoRun& run() { return run_; }

  // The program's own lines on stdout and stderr, without what a sanitizer build adds.
  std::string ProgramLines() const {
    std::istringstream in(run_.Output());
    std::string lines;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("celshade: ", 0) == 0) lines += line + "\n";
    }
    return lines;
  }

  // Also run in an AddressSanitizer build: its reports go to stderr, and one with the expected
  // exit status must still fail.
  void ExpectNoSanitizerReport() const {
    const std::string output = run_.Output();
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error:"), std::string::npos) << output;
  }

 private:
  e2e::PrivateXServer server_;
  e2e::DemoRun run_;
};

// Without its window (the window system took it), the shut-down has no window to destroy.
const Lines& kEndWithoutWindow = demotest::kEndWithoutWindowLines;

// ---- The display lost ---------------------------------------------------------------------------

enum class Loss { kServerKilledWhileRunning, kServerKilledUnderTheDialog, kConnectionKilled };

struct LostDisplay {
  const char* name;
  Loss loss;
  bool withWindowManager;
};

std::ostream& operator<<(std::ostream& out, const LostDisplay& c) { return out << c.name; }

class DisplayLost : public testing::TestWithParam<LostDisplay> {};

// Xlib would end the process inside whatever call noticed; the run ends through its shut-down.
TEST_P(DisplayLost, EndsTheRunWithStatusOneAndTheExitLineLast) {
  const LostDisplay& c = GetParam();
  Surroundings surroundings(c.withWindowManager);
  ASSERT_TRUE(surroundings.Ready());
  e2e::DemoRun& run = surroundings.run();
  ASSERT_TRUE(run.Start());
  if (c.loss == Loss::kServerKilledUnderTheDialog) {
    ASSERT_TRUE(run.FindWindow("Select Screen Mode", 30));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    surroundings.server().Kill();
  } else {
    const auto window = run.PassDialog();
    ASSERT_TRUE(window) << "the main window did not appear: " << run.Describe();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // frames going to the server
    if (c.loss == Loss::kConnectionKilled) {
      ASSERT_TRUE(run.Xdotool("windowkill " + std::to_string(*window)));
    } else {
      surroundings.server().Kill();
    }
  }
  const std::optional<int> status = run.Exit(20);
  ASSERT_TRUE(status) << "still running after the display went: " << run.Describe();
  EXPECT_EQ(*status, 1);
  const Lines lines = run.LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "<-> Exiting...");
  if (c.loss != Loss::kServerKilledUnderTheDialog) {
    EXPECT_EQ(lines, Concatenate({kStartLines, kEndWithoutWindow}));
  }
  EXPECT_EQ(surroundings.ProgramLines().rfind("celshade: lost the connection to the display :", 0), 0u)
      << run.Output();
  surroundings.ExpectNoSanitizerReport();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DisplayLost,
    testing::Values(LostDisplay{"ServerKilledWhileRunning", Loss::kServerKilledWhileRunning, false},
                    LostDisplay{"ServerKilledUnderTheDialog", Loss::kServerKilledUnderTheDialog, false},
                    LostDisplay{"ConnectionKilled", Loss::kConnectionKilled, false},
                    LostDisplay{"ConnectionKilledUnderOpenbox", Loss::kConnectionKilled, true}),
    [](const testing::TestParamInfo<LostDisplay>& info) { return std::string(info.param.name); });

// ---- The main window destroyed by another program -----------------------------------------------

class WindowDestroyed : public testing::TestWithParam<bool> {};

TEST_P(WindowDestroyed, EndsTheRunWithinTwoSecondsWithStatusOne) {
  Surroundings surroundings(GetParam());
  ASSERT_TRUE(surroundings.Ready());
  e2e::DemoRun& run = surroundings.run();
  ASSERT_TRUE(run.Start());
  const auto window = run.PassDialog();
  ASSERT_TRUE(window);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  const auto asked = Clock::now();
  ASSERT_TRUE(run.Xdotool("windowclose " + std::to_string(*window)));
  const std::optional<int> status = run.Exit(10);
  ASSERT_TRUE(status) << "still running without its window: " << run.Describe();
  EXPECT_LT(Clock::now() - asked, std::chrono::seconds(2));
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(run.LogLines(), Concatenate({kStartLines, kEndWithoutWindow}));
  surroundings.ExpectNoSanitizerReport();
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowDestroyed, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "UnderOpenbox" : "Bare");
                         });

// ---- Signals ------------------------------------------------------------------------------------

struct EndSignal {
  const char* name;
  std::vector<int> signals;  // sent back to back
  bool underTheDialog;
  bool withWindowManager;
};

std::ostream& operator<<(std::ostream& out, const EndSignal& c) { return out << c.name; }

class Signalled : public testing::TestWithParam<EndSignal> {};

// One signal ends the run as its close box does; a second one, before the shut-down is over,
// ends the process at once, killed by the signal.
TEST_P(Signalled, OneEndsTheRunInOrderASecondAtOnce) {
  const EndSignal& c = GetParam();
  Surroundings surroundings(c.withWindowManager);
  ASSERT_TRUE(surroundings.Ready());
  e2e::DemoRun& run = surroundings.run();
  ASSERT_TRUE(run.Start());
  if (c.underTheDialog) {
    ASSERT_TRUE(run.FindWindow("Select Screen Mode", 30));
  } else {
    ASSERT_TRUE(run.PassDialog());
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
  }
  for (int number : c.signals) ASSERT_TRUE(run.process().Signal(number));
  const std::optional<int> status = run.Exit(20);
  ASSERT_TRUE(status) << run.Describe();
  if (c.signals.size() == 1) {
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(run.LogLines(), Concatenate({kStartLines, kEndLines}));
  } else {
    EXPECT_TRUE(*status == 128 + SIGINT || *status == 128 + SIGTERM) << "status " << *status;
  }
  surroundings.ExpectNoSanitizerReport();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Signalled,
    testing::Values(EndSignal{"Term", {SIGTERM}, false, false}, EndSignal{"Interrupt", {SIGINT}, false, false},
                    EndSignal{"TermUnderOpenbox", {SIGTERM}, false, true},
                    EndSignal{"InterruptUnderOpenbox", {SIGINT}, false, true},
                    EndSignal{"TermUnderTheDialog", {SIGTERM}, true, false},
                    EndSignal{"TermUnderTheDialogAndOpenbox", {SIGTERM}, true, true},
                    // Two kinds, since a second signal of the same kind may merge with the first.
                    EndSignal{"TermThenInterrupt", {SIGTERM, SIGINT}, false, false}),
    [](const testing::TestParamInfo<EndSignal>& info) { return std::string(info.param.name); });

// ---- Screens the device cannot present to -------------------------------------------------------

class Screen : public testing::TestWithParam<const char*> {};

// A palette (8 bits) or 5-5-5 channels (15): no adapter, so no dialog and nothing shown.
TEST_P(Screen, WithoutAFormatOfTheDeviceEndsWithUnableToCreateD3D) {
  Surroundings surroundings(false, GetParam());
  ASSERT_TRUE(surroundings.Ready());
  e2e::DemoRun& run = surroundings.run();
  ASSERT_TRUE(run.Start());
  const std::optional<int> status = run.Exit(20);
  ASSERT_TRUE(status) << run.Describe();
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(run.LogLines(),
            (Lines{"<-> Creating Window", "", "<!> Unable to create D3D", "<!> Direct3D Initiation Failed"}));
  EXPECT_EQ(surroundings.ProgramLines(), "celshade: Direct3D Initiation Failed: Unable to create D3D\n");
  surroundings.ExpectNoSanitizerReport();
}

INSTANTIATE_TEST_SUITE_P(Depths, Screen, testing::Values("1280x1024x8", "1280x1024x15"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(10) + "Bits";
                         });

// ---- Start-ups that fail, and what stderr says --------------------------------------------------

struct StartUp {
  const char* name = "";
  bool noFonts = false;
  bool logUnwritable = false;  // "Error Log.txt" is a directory, which no one can open as a file
  bool noShader = false;
  bool throughTheDialog = false;
  std::string output;
};

std::ostream& operator<<(std::ostream& out, const StartUp& c) { return out << c.name; }

class FailedStartUp : public testing::TestWithParam<StartUp> {};

TEST_P(FailedStartUp, SaysWhyOnStderr) {
  const StartUp& c = GetParam();
  Surroundings surroundings;
  ASSERT_TRUE(surroundings.Ready());
  e2e::DemoRun& run = surroundings.run();
  std::vector<std::string> environment;
  if (c.noFonts) {
    // A fontconfig configuration that names no font directory at all.
    const fs::path config = run.directory().parent_path() / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><cachedir>"
                          << (run.directory().parent_path() / "font-cache").string() << "</cachedir></fontconfig>\n";
    environment.push_back("FONTCONFIG_FILE=" + config.string());
  }
  if (c.logUnwritable) fs::create_directory(run.directory() / "Error Log.txt");
  if (c.noShader) fs::remove(run.directory() / "celVS.txt");
  ASSERT_TRUE(run.Start(environment));
  if (c.throughTheDialog) run.PassDialog();
  const std::optional<int> status = run.Exit(30);
  ASSERT_TRUE(status) << run.Describe();
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(surroundings.ProgramLines(), c.output);
  if (c.noFonts) {
    EXPECT_FALSE(fs::exists(run.directory() / "Error Log.txt")) << "it stopped before the dialog";
  }
  surroundings.ExpectNoSanitizerReport();
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, FailedStartUp,
    testing::Values(
        StartUp{.name = "NoFontInstalled",
                .noFonts = true,
                .output = "celshade: no usable font: nothing installed stands in for \"MS Sans Serif\" (install a "
                          "font package such as fonts-liberation2)\n"},
        StartUp{.name = "NoShader",
                .noShader = true,
                .throughTheDialog = true,
                .output = "celshade: Demo Initiation Failed: Unable to load vertex shader\n"},
        StartUp{.name = "NoShaderNorLog",
                .logUnwritable = true,
                .noShader = true,
                .throughTheDialog = true,
                .output = "celshade: cannot write \"Error Log.txt\" in the working directory: Is a directory; "
                          "running without it\n"
                          "celshade: Demo Initiation Failed: Unable to load vertex shader\n"}),
    [](const testing::TestParamInfo<StartUp>& info) { return std::string(info.param.name); });

}  // namespace
