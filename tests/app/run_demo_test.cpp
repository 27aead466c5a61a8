// The run of the demo from start to end, as WinMain makes it, on the headless window system: the
// log of a normal run byte for byte, the ways a run ends, and every start-up failure with its last
// lines and exit status. A test acts between the run's steps through the run's device.

#include "app/run_demo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/backend/backend.h"
#include "tests/support/d3d8/fake_environment.h"
#include "tests/support/d3d8/instrumented.h"
#include "tests/support/expected_log.h"
#include "tests/support/frame_watch.h"
#include "tests/support/headless_demo.h"

namespace {

using demotest::Concatenate;
using demotest::FrameWatch;
using demotest::HeadlessDemo;
using demotest::Lines;
using demotest::Options;

const Lines kWholeRun = Concatenate({demotest::StartUpLines(), demotest::kEndLines});

Lines Tail(const Lines& lines, size_t count) { return Lines(lines.end() - std::min(count, lines.size()), lines.end()); }

// A Demo on the headless window system whose device reports to the watch.
class WatchedDemo {
 public:
  explicit WatchedDemo(Options options = {}) : harness(Watched(std::move(options), watch)) {}

  int Run() { return RunDemo(harness.demo, demotest::TestInstance()); }

  FrameWatch watch;
  HeadlessDemo harness;

 private:
  static Options Watched(Options options, FrameWatch& watch) {
    options.createDirect3D = watch.Factory(std::move(options.createDirect3D));
    return options;
  }
};

TEST(Run, EscapeEndsANormalRunWithTheFullLog) {
  WatchedDemo run;
  HWND window = nullptr;
  run.watch.onFrame = [&](int frame) {
    window = run.harness.demo.framework.hwnd;
    if (frame == 1) win32::headless::KeyDown(VK_ESCAPE);
  };

  EXPECT_EQ(run.Run(), 0);
  // The key is recorded by the second pass's pump; its frame is presented, then the quit is taken.
  EXPECT_EQ(run.watch.frames(), 2);
  EXPECT_EQ(run.harness.LogBytes(), demotest::Bytes(kWholeRun));
  EXPECT_EQ(run.harness.demo.framework.hwnd, nullptr);
  EXPECT_NE(window, nullptr);
}

TEST(Run, TheCloseBoxEndsTheRunTheSameWay) {
  WatchedDemo run;
  run.watch.onFrame = [&](int frame) {
    if (frame == 1) win32::headless::RequestClose(run.harness.demo.framework.hwnd);
  };

  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.watch.frames(), 1);
  EXPECT_EQ(run.harness.LogBytes(), demotest::Bytes(kWholeRun));
}

TEST(Run, AQuitQueuedBeforeTheLoopEndsItWithoutAFrameButWithCleanUp) {
  WatchedDemo run;
  HWND window = nullptr;
  run.watch.onInitiated = [&] {
    window = run.harness.demo.framework.hwnd;
    PostQuitMessage(0);
  };

  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.watch.frames(), 0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(run.harness.LogBytes(), demotest::Bytes(kWholeRun));
  EXPECT_EQ(run.harness.demo.scene.device, nullptr);
}

// WinMain runs the one Demo of the process (once: it is the process's entry), whatever it is given
// besides the module handle. Here the quit is asked for under the dialog, so that the run ends by
// itself once it has started.
TEST(Run, WinMainRunsTheDemoWhateverItsCommandLine) {
  char commandLine[] = "-fullscreen -width 1024";
  HeadlessDemo directory;  // the working directory and the window system; its own Demo stays unused
  win32::headless::SetIdleHandler(win32::input::QuitRequest);
  EXPECT_EQ(WinMain(demotest::TestInstance(), nullptr, commandLine, SW_SHOWDEFAULT), 0);
  EXPECT_EQ(directory.LogBytes(), demotest::Bytes(kWholeRun));
  EXPECT_TRUE(win32::headless::TopLevelWindows().empty());
}

// The run ended from outside the program, during the dialog or after the first frame: the window
// system takes the main window away (another program destroys it) or goes itself, or a quit is
// asked for (SIGINT, SIGTERM).
struct OutsideEnd {
  const char* name;
  bool underTheDialog;
  void (*act)(Framework& framework);
  int status;
  Lines tail;
};

void PrintTo(const OutsideEnd& end, std::ostream* out) { *out << end.name; }

class EndedFromOutside : public testing::TestWithParam<OutsideEnd> {};

TEST_P(EndedFromOutside, ShutsDownWhatExistsAndLogsTheExitLast) {
  const OutsideEnd& end = GetParam();
  WatchedDemo run;
  Framework& framework = run.harness.demo.framework;
  if (end.underTheDialog) {
    win32::headless::SetIdleHandler([&] { end.act(framework); });
  } else {
    run.watch.onFrame = [&](int frame) {
      if (frame == 1) end.act(framework);
    };
  }

  testing::internal::CaptureStderr();
  EXPECT_EQ(run.Run(), end.status);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the window system reports a loss itself";
  EXPECT_EQ(run.watch.frames(), end.underTheDialog ? 0 : 1);
  EXPECT_EQ(Tail(run.harness.LogLines(), end.tail.size()), end.tail);
  EXPECT_EQ(run.harness.demo.scene.device, nullptr);
  EXPECT_EQ(run.harness.demo.scene.direct3d, nullptr);
}

void DestroyTheMainWindow(Framework& framework) { win32::headless::DestroyByWindowSystem(framework.hwnd); }
void LoseTheDisplay(Framework&) { win32::headless::LoseDisplay(); }
void AskToQuit(Framework&) { win32::input::QuitRequest(); }

const Lines kRanWithoutWindow = Concatenate({demotest::kStartedLines, demotest::kEndWithoutWindowLines});

INSTANTIATE_TEST_SUITE_P(
    Ways, EndedFromOutside,
    testing::Values(
        OutsideEnd{"MainWindowDestroyedByAnotherProgram", false, DestroyTheMainWindow, 1, kRanWithoutWindow},
        OutsideEnd{"DisplayLostWhileRunning", false, LoseTheDisplay, 1, kRanWithoutWindow},
        OutsideEnd{"DisplayLostUnderTheDialog", true, LoseTheDisplay, 1,
                   Concatenate({{"<-> Window class registered", "<!> Unable to create window",
                                 "<!> Direct3D Initiation Failed"},
                                demotest::kEndWithoutWindowLines})},
        OutsideEnd{"QuitAskedWhileRunning", false, AskToQuit, 0, kWholeRun},
        OutsideEnd{"QuitAskedUnderTheDialog", true, AskToQuit, 0, kWholeRun}),
    [](const testing::TestParamInfo<OutsideEnd>& info) { return std::string(info.param.name); });

// A start-up that fails: what is arranged, and the lines the log must end with.
struct Failure {
  const char* name = "";
  std::vector<std::string> failingCalls = {};            // from the start
  std::vector<std::string> failingCallsInInitDemo = {};  // counted from InitDemo's first call
  bool weakTextures = false;
  bool weakStages = false;
  bool noVertexShader = false;
  const char* shader = nullptr;  // "" for no celVS.txt at all
  const char* assemblerSays = "";  // its lines on stderr, before the start-up's own
  Lines tail = {};
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class StartUpFailure : public testing::TestWithParam<Failure> {};

TEST_P(StartUpFailure, EndsWithItsReasonAndStatusOne) {
  const Failure& failure = GetParam();
  auto instruments = std::make_shared<d3d8test::Instruments>();
  instruments->plan = d3d8test::FailurePlan(failure.failingCalls);
  auto environment = std::make_shared<d3d8test::FakeEnvironment>();
  if (failure.weakTextures || failure.weakStages || failure.noVertexShader) {
    environment->caps = demotest::DefaultCaps();
    if (failure.weakTextures) environment->caps->MaxSimultaneousTextures = 1;
    if (failure.weakStages) environment->caps->MaxTextureBlendStages = 1;
    if (failure.noVertexShader) environment->caps->VertexShaderVersion = D3DVS_VERSION(0, 0);
  }
  Options options;
  options.createDirect3D = d3d8test::InstrumentedCreate(instruments, environment);
  if (failure.shader) {
    if (*failure.shader)
      options.shaderText = failure.shader;
    else
      options.withoutShader = true;
  }
  WatchedDemo run(options);
  if (!failure.failingCallsInInitDemo.empty()) {
    run.watch.onInitiated = [&] { instruments->plan = d3d8test::FailurePlan(failure.failingCallsInInitDemo); };
  }

  testing::internal::CaptureStderr();
  EXPECT_EQ(run.Run(), 1);
  const std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.watch.frames(), 0);
  const Lines lines = run.harness.LogLines();
  EXPECT_EQ(Tail(lines, failure.tail.size()), failure.tail);
  // No clean-up: neither the framework's shut-down lines nor the exit line.
  for (const std::string& line : lines) {
    EXPECT_NE(line, "<-> Window Destroyed");
    EXPECT_NE(line, "<-> Exiting...");
  }
  // On stderr the assembler's lines, if any, then one line: the summary and the error line before
  // it, without their markers.
  ASSERT_GE(failure.tail.size(), 2u);
  const std::string& reason = failure.tail[failure.tail.size() - 2];
  const std::string& summary = failure.tail.back();
  EXPECT_EQ(stderrText, failure.assemblerSays + ("celshade: " + summary.substr(4) + ": " + reason.substr(4) + "\n"));
}

const char kDirect3DReady[] = "<-> Direct3D Initiation Successful";
const char kDirect3DFailed[] = "<!> Direct3D Initiation Failed";
const char kDemoFailed[] = "<!> Demo Initiation Failed";

INSTANTIATE_TEST_SUITE_P(
    Steps, StartUpFailure,
    testing::Values(
        Failure{.name = "NoDirect3D",
                .failingCalls = {"Direct3DCreate8"},
                .tail = {"<-> Creating Window", "", "<!> Unable to create D3D", kDirect3DFailed}},
        Failure{.name = "NoDevice",
                .failingCalls = {"CreateDevice"},
                .tail = {"<-> Window Created", "<!> Unable to create D3D device", kDirect3DFailed}},
        Failure{.name = "OneTexture",
                .weakTextures = true,
                .tail = {"<-> Window created successfully", "<!> I require at least 2 simultaneous textures and",
                         "<!> at least 2 texture blend stages", kDirect3DFailed}},
        Failure{.name = "OneBlendStage",
                .weakStages = true,
                .tail = {"<-> Window created successfully", "<!> I require at least 2 simultaneous textures and",
                         "<!> at least 2 texture blend stages", kDirect3DFailed}},
        Failure{.name = "NoVertexShader",
                .noVertexShader = true,
                .tail = {"<-> Window created successfully", "<!> I require at least vertex shader 1.0",
                         kDirect3DFailed}},
        Failure{.name = "NeitherStagesNorShader",
                .weakTextures = true,
                .weakStages = true,
                .noVertexShader = true,
                .tail = {"<-> Window created successfully", "<!> I require at least 2 simultaneous textures and",
                         "<!> at least 2 texture blend stages", kDirect3DFailed}},
        Failure{.name = "NoFont",
                .failingCalls = {"CreateTexture"},
                .tail = {"<-> Window created successfully", "<!> Unable to create font", kDirect3DFailed}},
        Failure{.name = "ShaderFileMissing",
                .shader = "",
                .assemblerSays = "celVS.txt(1): cannot open file 'celVS.txt'\n",
                .tail = {kDirect3DReady, "<!> Unable to load vertex shader", kDemoFailed}},
        Failure{.name = "ShaderDoesNotAssemble",
                .shader = "vs.1.1\nbogus r0, v0\n",
                .assemblerSays = "celVS.txt(2): unknown instruction 'bogus'\n",
                .tail = {kDirect3DReady, "<!> Unable to load vertex shader", kDemoFailed}},
        Failure{.name = "ShaderReadsAnUndeclaredInput",
                .shader = "vs.1.1\nmov oPos, v5\n",
                .tail = {kDirect3DReady, "<!> Unable to create vertex shader", kDemoFailed}},
        Failure{.name = "TorusBuffers",
                .failingCallsInInitDemo = {"CreateVertexBuffer@1"},
                .tail = {kDirect3DReady, "<!> Unable to create torus", kDemoFailed}},
        Failure{.name = "SphereBuffers",
                .failingCallsInInitDemo = {"CreateVertexBuffer@2"},
                .tail = {kDirect3DReady, "<!> Unable to create light sphere", kDemoFailed}},
        Failure{.name = "BrightnessTexture",
                .failingCallsInInitDemo = {"CreateTexture@1"},
                .tail = {kDirect3DReady, "<!> Unable to create cel brightness texture", kDemoFailed}},
        Failure{.name = "BorderTexture",
                .failingCallsInInitDemo = {"CreateTexture@2"},
                .tail = {kDirect3DReady, "<!> Unable to create border texture", kDemoFailed}},
        Failure{.name = "BrightnessLock",
                .failingCallsInInitDemo = {"LockRect@1"},
                .tail = {kDirect3DReady, "<!> Unable to lock texture", kDemoFailed}},
        Failure{.name = "BorderLock",
                .failingCallsInInitDemo = {"LockRect@2"},
                .tail = {kDirect3DReady, "<!> Unable to lock texture", kDemoFailed}},
        Failure{.name = "ShaderCreation",
                .failingCallsInInitDemo = {"CreateVertexShader"},
                .tail = {kDirect3DReady, "<!> Unable to create vertex shader", kDemoFailed}}),
    [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
