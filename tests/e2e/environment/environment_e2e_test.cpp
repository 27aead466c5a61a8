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
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "private_x_server.h"
#include "program_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One run of the program: its own X server (with openbox when asked), a temporary working
// directory holding celVS.txt, and the program with its stdout and stderr in a file.
class ProgramRun {
 public:
  explicit ProgramRun(const std::string& screen = "1280x1024x24", bool withWindowManager = false)
      : server_(screen, /*setDisplay=*/false) {
    setenv("LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS, 0);  // for sanitizer builds
    std::string pattern = (fs::temp_directory_path() / "celshade-environment-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory");
    root_ = pattern;
    directory_ = root_ / "run";
    fs::create_directory(directory_);
    fs::copy_file(SHADER_SOURCE, directory_ / "celVS.txt");
    serverAnswers_ = server_.Ready() && e2e::RunCommand(server_.Display(), "xdpyinfo", 10).has_value();
    if (withWindowManager && serverAnswers_) StartWindowManager();
  }
  ~ProgramRun() {
    program_.Kill();
    if (windowManager_) windowManager_->Kill();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  bool Ready() const { return serverAnswers_ && (!managed_ || managerUp_); }
  // Why not, for the failure message.
  std::string NotReadyBecause() const {
    if (!serverAnswers_) return "no Xvfb, or it does not answer";
    return managed_ && !managerUp_ ? "openbox did not come up: " + ReadFile(root_ / "openbox.txt") : "";
  }
  e2e::PrivateXServer& server() { return server_; }
  e2e::Process& program() { return program_; }
  const fs::path& directory() const { return directory_; }
  const fs::path& root() const { return root_; }

  // Starts the program, with the environment variables given ("NAME=value") added to its own.
  bool Start(const std::vector<std::string>& environment = {}) {
    std::vector<std::string> argv = {"/usr/bin/env"};
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.push_back(CELSHADE_BINARY);
    return program_.Start(argv, directory_, server_.Display(), root_ / "output.txt");
  }

  std::optional<unsigned long> FindWindow(const std::string& title, double seconds) {
    return e2e::FindWindow(program_, server_.Display(), title, seconds);
  }
  bool Xdotool(const std::string& arguments) {
    return e2e::RunCommand(server_.Display(), "xdotool " + arguments).has_value();
  }

  // Enter in the dialog (OK, the defaults: 640 x 480 windowed), then the main window, given a
  // moment to draw frames. A manager may still be placing the dialog when it first gets the key,
  // and hand the focus back: the key is pressed again until the dialog goes.
  std::optional<unsigned long> PassDialog() {
    const auto dialog = FindWindow("Select Screen Mode", 30);
    if (!dialog) return std::nullopt;
    std::optional<unsigned long> window;
    for (int attempt = 0; attempt < 4 && !window && program_.Alive(); ++attempt) {
      Xdotool((managed_ ? "windowactivate --sync " : "windowfocus ") + std::to_string(*dialog));
      Xdotool("key Return");
      window = FindWindow("Cel Shading", 5);
    }
    if (window) std::this_thread::sleep_for(std::chrono::milliseconds(700));
    return window;
  }

  Lines LogLines() const {
    const std::string bytes = ReadFile(directory_ / "Error Log.txt");
    Lines lines;
    size_t start = 0;
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(bytes.substr(start, end - start));
    if (start != bytes.size()) lines.push_back("(unterminated) " + bytes.substr(start));
    return lines;
  }
  // What the program wrote on stdout and stderr.
  std::string Output() const { return ReadFile(root_ / "output.txt"); }
  // Its own lines of that, without what a sanitizer build adds.
  std::string ProgramLines() const {
    std::istringstream in(Output());
    std::string lines;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("celshade: ", 0) == 0) lines += line + "\n";
    }
    return lines;
  }

 private:
  // A manager that ends at once (it happens, rarely, on a loaded machine) gets a second start.
  void StartWindowManager() {
    managed_ = true;
    for (int attempt = 0; attempt < 2 && !managerUp_; ++attempt) {
      windowManager_ = std::make_unique<e2e::Process>();
      windowManager_->Start({"/usr/bin/openbox", "--sm-disable"}, root_, server_.Display(), root_ / "openbox.txt");
      managerUp_ = e2e::WaitFor(
          *windowManager_,
          [&] {
            const auto check = e2e::RunCommand(server_.Display(), "xprop -root _NET_SUPPORTING_WM_CHECK", 5);
            return check && check->find("window id") != std::string::npos;
          },
          10);
    }
  }

  e2e::PrivateXServer server_;
  bool serverAnswers_ = false;
  std::unique_ptr<e2e::Process> windowManager_;
  bool managed_ = false;
  bool managerUp_ = false;
  fs::path root_, directory_;
  e2e::Process program_;
};

const Lines kStartLines = {
    "<-> Creating Window",
    "",
    "<-> Chosen front buffer format is available in fullscreen mode",
    "<-> Chosen back buffer format is available in windowed mode",
    "<-> Chosen back buffer format is available in fullscreen mode",
    "<-> Chosen depth format is available in windowed mode",
    "<-> Chosen depth format is available in fullscreen mode",
    "<-> Window class registered",
    "<-> Window Created",
    "<-> D3D device created",
    "<-> Window created successfully",
    "<-> Font created successfully",
    "<-> Direct3D Initiation Successful",
    "<-> Demo Initiation Successful",
};
const Lines kEndLines = {"", "<-> Window Destroyed", "<-> Window class unregistered", "<-> Exiting..."};
// Without its window (the window system took it), the shut-down has no window to destroy.
const Lines kEndWithoutWindow = {"", "<-> Window class unregistered", "<-> Exiting..."};

Lines Concatenate(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Lines Tail(const Lines& lines, size_t count) { return Lines(lines.end() - std::min(count, lines.size()), lines.end()); }

// Also run in an AddressSanitizer build: its reports go to stderr, and a report with the expected
// exit status must still fail.
void ExpectNoSanitizerReport(const ProgramRun& run) {
  const std::string output = run.Output();
  EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
  EXPECT_EQ(output.find("runtime error:"), std::string::npos) << output;
}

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
  ProgramRun run("1280x1024x24", c.withWindowManager);
  ASSERT_TRUE(run.Ready()) << run.NotReadyBecause();
  ASSERT_TRUE(run.Start());
  if (c.loss == Loss::kServerKilledUnderTheDialog) {
    ASSERT_TRUE(run.FindWindow("Select Screen Mode", 30));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run.server().Kill();
  } else {
    const auto window = run.PassDialog();
    ASSERT_TRUE(window) << "the main window did not appear";
    if (c.loss == Loss::kConnectionKilled) {
      ASSERT_TRUE(run.Xdotool("windowkill " + std::to_string(*window)));
    } else {
      run.server().Kill();
    }
  }
  int status = -1;
  ASSERT_TRUE(run.program().WaitExit(20, &status)) << "still running after the display went";
  EXPECT_EQ(status, 1);
  const Lines lines = run.LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "<-> Exiting...");
  if (c.loss != Loss::kServerKilledUnderTheDialog) {
    EXPECT_EQ(lines, Concatenate({kStartLines, kEndWithoutWindow}));
  }
  EXPECT_EQ(run.ProgramLines().rfind("celshade: lost the connection to the display :", 0), 0u) << run.Output();
  ExpectNoSanitizerReport(run);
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
  ProgramRun run("1280x1024x24", GetParam());
  ASSERT_TRUE(run.Ready()) << run.NotReadyBecause();
  ASSERT_TRUE(run.Start());
  const auto window = run.PassDialog();
  ASSERT_TRUE(window);
  const auto asked = Clock::now();
  ASSERT_TRUE(run.Xdotool("windowclose " + std::to_string(*window)));
  int status = -1;
  ASSERT_TRUE(run.program().WaitExit(10, &status)) << "still running without its window";
  EXPECT_LT(Clock::now() - asked, std::chrono::seconds(2));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(run.LogLines(), Concatenate({kStartLines, kEndWithoutWindow}));
  ExpectNoSanitizerReport(run);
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
  ProgramRun run("1280x1024x24", c.withWindowManager);
  ASSERT_TRUE(run.Ready()) << run.NotReadyBecause();
  ASSERT_TRUE(run.Start());
  if (c.underTheDialog) {
    ASSERT_TRUE(run.FindWindow("Select Screen Mode", 30));
  } else {
    ASSERT_TRUE(run.PassDialog());
  }
  for (int number : c.signals) ASSERT_TRUE(run.program().Signal(number));
  int status = -1;
  ASSERT_TRUE(run.program().WaitExit(20, &status));
  if (c.signals.size() == 1) {
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run.LogLines(), Concatenate({kStartLines, kEndLines}));
  } else {
    EXPECT_TRUE(status == 128 + SIGINT || status == 128 + SIGTERM) << "status " << status;
  }
  ExpectNoSanitizerReport(run);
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
  ProgramRun run(GetParam());
  ASSERT_TRUE(run.Ready()) << run.NotReadyBecause();
  ASSERT_TRUE(run.Start());
  int status = -1;
  ASSERT_TRUE(run.program().WaitExit(20, &status));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(run.LogLines(),
            (Lines{"<-> Creating Window", "", "<!> Unable to create D3D", "<!> Direct3D Initiation Failed"}));
  EXPECT_EQ(run.ProgramLines(), "celshade: Direct3D Initiation Failed: Unable to create D3D\n");
  ExpectNoSanitizerReport(run);
}

INSTANTIATE_TEST_SUITE_P(Depths, Screen, testing::Values("1280x1024x8", "1280x1024x15"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(10) + "Bits";
                         });

// ---- Start-ups that fail, and what stderr says --------------------------------------------------

struct StartUp {
  const char* name;
  bool noFonts;
  bool logUnwritable;  // "Error Log.txt" is a directory, which no one can open as a file
  bool noShader;
  bool throughTheDialog;
  std::string output;
};

std::ostream& operator<<(std::ostream& out, const StartUp& c) { return out << c.name; }

class FailedStartUp : public testing::TestWithParam<StartUp> {};

TEST_P(FailedStartUp, SaysWhyOnStderr) {
  const StartUp& c = GetParam();
  ProgramRun run;
  ASSERT_TRUE(run.Ready()) << run.NotReadyBecause();
  std::vector<std::string> environment;
  if (c.noFonts) {
    // A fontconfig configuration that names no font directory at all.
    const fs::path config = run.root() / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><cachedir>"
                          << (run.root() / "font-cache").string() << "</cachedir></fontconfig>\n";
    environment.push_back("FONTCONFIG_FILE=" + config.string());
  }
  if (c.logUnwritable) fs::create_directory(run.directory() / "Error Log.txt");
  if (c.noShader) fs::remove(run.directory() / "celVS.txt");
  ASSERT_TRUE(run.Start(environment));
  if (c.throughTheDialog) run.PassDialog();
  int status = -1;
  ASSERT_TRUE(run.program().WaitExit(30, &status));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(run.ProgramLines(), c.output);
  if (c.noFonts) EXPECT_FALSE(fs::exists(run.directory() / "Error Log.txt")) << "it stopped before the dialog";
  ExpectNoSanitizerReport(run);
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
