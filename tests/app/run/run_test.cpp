// WinMain from start to end on the headless window system: the log of a normal run byte for byte,
// the ways a run ends, and every start-up failure with its last lines and exit status.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "platform/win32/backend/backend.h"
#include "scene/demo_scene.h"
#include "tests/app/run/demo_hooks.h"
#include "tests/scene/demo_harness.h"

namespace {

using demotest::DemoEnvironment;
using demotest::Options;
using Lines = std::vector<std::string>;

// What a windowed start-up logs up to the created window, in order. The normal-run tests compare
// the whole log with these lines, so a reworded or reordered message fails them.
const Lines kCreationLines = {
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
};
const Lines kStartedLines = {
    "<-> Font created successfully",
    "<-> Direct3D Initiation Successful",
    "<-> Demo Initiation Successful",
};
// The empty first entry stands for the blank line that sets the shut-down apart; Bytes turns it
// into a bare line end.
const Lines kEndLines = {
    "",
    "<-> Window Destroyed",
    "<-> Window class unregistered",
    "<-> Exiting...",
};

// Joins the parts in the order given. Empty entries are kept, since blank log lines are part of
// what is compared.
Lines Concatenate(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Ends each line with CR LF, the last one too: {"", "a"} becomes "\r\na\r\n". A log without its
// final line end would therefore not match.
std::string Bytes(const Lines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The count is capped at the log's length, so a log shorter than expected comes back whole and
// fails the comparison instead of reaching before its first line.
Lines Tail(const Lines& lines, size_t count) {
  return Lines(lines.end() - std::min(count, lines.size()), lines.end());
}

// An array and not a literal, because LPSTR points to writable characters. The options in it are
// expected to change nothing: the log must equal that of a run without a command line.
char kCommandLine[] = "-fullscreen -width 1024";

int RunWinMain(LPSTR commandLine = nullptr) {
  return WinMain(demotest::TestInstance(), nullptr, commandLine, SW_SHOWDEFAULT);
}

class WholeProgram : public testing::Test {
 protected:
  // The hooks outlive a test, and some capture its locals by reference. Left installed, they would
  // be called in the next test's run with those locals gone.
  void TearDown() override { demotest::ClearHooks(); }
};

// Runs the program twice in one process, so it also shows that a second start works after a
// complete shut-down.
TEST_F(WholeProgram, EscapeEndsANormalRunWithTheFullLog) {
  for (LPSTR commandLine : {static_cast<LPSTR>(nullptr), kCommandLine}) {
    SCOPED_TRACE(commandLine ? commandLine : "(no command line)");
    DemoEnvironment environment;
    // Also sets the frame count back to 0. Without this the second run's first frame would be
    // number 3, the hook would never see frame 1, and Escape would not be pressed.
    demotest::ClearHooks();
    HWND window = nullptr;
    demotest::SetBeforeFrame([&](int frame) {
      // Copied during the run, because the framework's own handle is expected to be null
      // afterwards. The copy being non-null shows that there was a window to lose.
      window = Framework::Instance().hwnd;
      if (frame == 1) win32::headless::KeyDown(VK_ESCAPE);
    });

    EXPECT_EQ(RunWinMain(commandLine), 0);
    // The key is recorded by the second pass's pump; its frame is presented, then the quit is taken.
    EXPECT_EQ(demotest::FramesRun(), 2);
    EXPECT_EQ(environment.LogBytes(), Bytes(Concatenate({kCreationLines, kStartedLines, kEndLines})));
    EXPECT_EQ(Framework::Instance().hwnd, nullptr);
    EXPECT_NE(window, nullptr);
  }
}

TEST_F(WholeProgram, TheCloseBoxEndsTheRunTheSameWay) {
  DemoEnvironment environment;
  demotest::SetBeforeFrame([](int frame) {
    if (frame == 1) win32::headless::RequestClose(Framework::Instance().hwnd);
  });

  EXPECT_EQ(RunWinMain(), 0);
  // One frame, against two for Escape: closing needs no later pass to record a key. The count goes
  // up before the hook is called, so the frame that asks for the close is included.
  EXPECT_EQ(demotest::FramesRun(), 1);
  EXPECT_EQ(environment.LogBytes(), Bytes(Concatenate({kCreationLines, kStartedLines, kEndLines})));
}

TEST_F(WholeProgram, AQuitQueuedBeforeTheLoopEndsItWithoutAFrameButWithCleanUp) {
  DemoEnvironment environment;
  HWND window = nullptr;
  // The hook runs between InitDirect3D and InitDemo, when the window exists but no frame has run.
  // The quit waits in the queue while InitDemo completes, hence the full start-up lines in the
  // expected log.
  demotest::SetBeforeInitDemo([&] {
    window = Framework::Instance().hwnd;
    PostQuitMessage(0);
  });

  EXPECT_EQ(RunWinMain(), 0);
  EXPECT_EQ(demotest::FramesRun(), 0);
  // Stops the test here on a null handle, as the present count below means something only for a
  // window that existed.
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(win32::headless::PresentCount(window), 0);
  EXPECT_EQ(environment.LogBytes(), Bytes(Concatenate({kCreationLines, kStartedLines, kEndLines})));
  EXPECT_EQ(demoScene.device, nullptr);
}

// The run ended from outside the program, during the dialog or after the first frame: the window
// system takes the main window away (another program destroys it) or goes itself, or a quit is
// asked for (SIGINT, SIGTERM).
struct OutsideEnd {
  const char* name;
  // Chooses where act is called: true for the idle handler while the dialog is up, false for the
  // hook of frame 1.
  bool underTheDialog;
  // A plain function pointer, so it carries no state; what it needs, such as the window handle, it
  // must look up when called.
  void (*act)();
  int status;
  Lines tail;
};

// Lets GoogleTest show a case by its name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const OutsideEnd& end) { return out << end.name; }

class EndedFromOutside : public testing::TestWithParam<OutsideEnd> {
 protected:
  void TearDown() override { demotest::ClearHooks(); }
};

// One body serves both moments. Whatever stage the run had reached, the scene's device and
// Direct3D pointers must be null at the end and the exit line must come last.
TEST_P(EndedFromOutside, ShutsDownWhatExistsAndLogsTheExitLast) {
  const OutsideEnd& end = GetParam();
  DemoEnvironment environment;
  if (end.underTheDialog) {
    // No frame runs while the dialog is up, so the frame hook could not deliver the event there.
    win32::headless::SetIdleHandler(end.act);
  } else {
    demotest::SetBeforeFrame([&end](int frame) {
      if (frame == 1) end.act();
    });
  }

  testing::internal::CaptureStderr();
  EXPECT_EQ(RunWinMain(), end.status);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the window system reports a loss itself";
  // An event under the dialog leaves no frame to run, even where the start-up still completes; one
  // during frame 1 lets no second frame begin.
  EXPECT_EQ(demotest::FramesRun(), end.underTheDialog ? 0 : 1);
  EXPECT_EQ(Tail(environment.LogLines(), end.tail.size()), end.tail);
  EXPECT_EQ(demoScene.device, nullptr);
  EXPECT_EQ(demoScene.direct3d, nullptr);
}

// Reads the handle at the moment of the call, since the window does not exist yet when the table
// of cases is built.
void DestroyTheMainWindow() { win32::headless::DestroyByWindowSystem(Framework::Instance().hwnd); }

// Has no "Window Destroyed" line: the window is already gone, or was never created, when the
// framework shuts down, and only the class is left to unregister.
const Lines kEndedWithoutWindow = {"", "<-> Window class unregistered", "<-> Exiting..."};
// Built from the three lists above, which must stay above it: objects in one source file are
// initialised in the order of their definitions.
const Lines kWholeRun = Concatenate({kCreationLines, kStartedLines, kEndLines});

// Losing the window or the display gives status 1, a requested quit gives 0. A display lost under
// the dialog makes window creation fail, yet the clean-up lines follow, unlike the failures in
// StartUpFailure. A quit asked for under the dialog still goes through the whole start-up before
// it is taken.
INSTANTIATE_TEST_SUITE_P(
    Ways, EndedFromOutside,
    testing::Values(
        OutsideEnd{"MainWindowDestroyedByAnotherProgram", false, DestroyTheMainWindow, 1,
                   Concatenate({kStartedLines, kEndedWithoutWindow})},
        OutsideEnd{"DisplayLostWhileRunning", false, win32::headless::LoseDisplay, 1,
                   Concatenate({kStartedLines, kEndedWithoutWindow})},
        OutsideEnd{"DisplayLostUnderTheDialog", true, win32::headless::LoseDisplay, 1,
                   Concatenate({{"<-> Window class registered", "<!> Unable to create window",
                                 "<!> Direct3D Initiation Failed"},
                                kEndedWithoutWindow})},
        OutsideEnd{"QuitAskedWhileRunning", false, win32::input::QuitRequest, 0, kWholeRun},
        OutsideEnd{"QuitAskedUnderTheDialog", true, win32::input::QuitRequest, 0, kWholeRun}),
    [](const testing::TestParamInfo<OutsideEnd>& info) { return std::string(info.param.name); });

// A start-up that fails: what is arranged, and the lines the log must end with.
struct Failure {
  const char* name = "";
  // Call names, in force before WinMain starts, so they also reach calls made by InitDirect3D.
  std::set<std::string> failingCalls = {};            // from the start
  // A suffix picks one call by number: "CreateVertexBuffer@1" hits the torus and "@2" the light
  // sphere, following the order in which InitDemo creates them. Reordering InitDemo means
  // renumbering these.
  std::set<std::string> failingCallsInInitDemo = {};  // counted from InitDemo's first call
  bool weakTextures = false;
  bool weakStages = false;
  bool noVertexShader = false;
  // Null keeps the environment's usual shader, and other text replaces it.
  const char* shader = nullptr;  // "" for no celVS.txt at all
  const char* assemblerSays = "";  // its lines on stderr, before the start-up's own
  // Must hold at least two lines, ending with the reason and then the summary, because the
  // expected stderr text is made from those two.
  Lines tail = {};
};

std::ostream& operator<<(std::ostream& out, const Failure& failure) { return out << failure.name; }

class StartUpFailure : public testing::TestWithParam<Failure> {
 protected:
  void TearDown() override { demotest::ClearHooks(); }
};

TEST_P(StartUpFailure, EndsWithItsReasonAndStatusOne) {
  const Failure& failure = GetParam();
  Options options;
  // A profile is set up only for a case that needs one from the start; the others keep the
  // environment's default.
  if (!failure.failingCalls.empty() || failure.weakTextures || failure.weakStages || failure.noVertexShader) {
    options.profile.emplace();
    options.profile->failingCalls = failure.failingCalls;
    if (failure.weakTextures || failure.weakStages || failure.noVertexShader) {
      // Starts from the default caps so that only the chosen limits are lowered. A value of 1
      // falls just short of the 2 that InitDirect3D asks for, and version 0.0 masked with 0xFF00
      // gives 0, below 0x100.
      options.profile->caps = demotest::DefaultCaps();
      if (failure.weakTextures) options.profile->caps->MaxSimultaneousTextures = 1;
      if (failure.weakStages) options.profile->caps->MaxTextureBlendStages = 1;
      if (failure.noVertexShader) options.profile->caps->VertexShaderVersion = D3DVS_VERSION(0, 0);
    }
  }
  if (failure.shader) {
    if (*failure.shader)
      options.shaderText = failure.shader;
    else
      options.withoutShader = true;
  }
  DemoEnvironment environment(options);
  // Lives outside the hook because the profile is passed by address and has to last for the rest
  // of the run.
  d3d8::AdapterProfile inInitDemo;
  inInitDemo.failingCalls = failure.failingCallsInInitDemo;
  // Installed just before InitDemo, so calls the font made earlier are not counted:
  // "CreateTexture@1" is then the brightness ramp. With nothing to fail, the environment's profile
  // stays in place.
  if (!inInitDemo.failingCalls.empty()) demotest::SetBeforeInitDemo([&] { d3d8::SetAdapterProfile(&inInitDemo); });

  testing::internal::CaptureStderr();
  EXPECT_EQ(RunWinMain(), 1);
  const std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_EQ(demotest::FramesRun(), 0);
  const Lines lines = environment.LogLines();
  EXPECT_EQ(Tail(lines, failure.tail.size()), failure.tail);
  // No clean-up: neither the framework's shut-down lines nor the exit line.
  for (const std::string& line : lines) {
    EXPECT_NE(line, "<-> Window Destroyed");
    EXPECT_NE(line, "<-> Exiting...");
  }
  // On stderr the assembler's lines, if any, then one line: the summary and the error line before
  // it, without their markers.
  ASSERT_GE(failure.tail.size(), 2u);
  // The line just before the summary. Where the reason takes two log lines, as with too few
  // textures, stderr is expected to carry only the second, "at least 2 texture blend stages".
  const std::string& reason = failure.tail[failure.tail.size() - 2];
  const std::string& summary = failure.tail.back();
  // Four characters are cut from each line, the marker and its space. NoDirect3D thus expects
  // "celshade: Direct3D Initiation Failed: Unable to create D3D" and a line end.
  EXPECT_EQ(stderrText, failure.assemblerSays + ("celshade: " + summary.substr(4) + ": " + reason.substr(4) + "\n"));
}

const Lines kCreated = {"<-> Window created successfully"};
const Lines kDirect3DReady = {"<-> Direct3D Initiation Successful"};
const char kDirect3DFailed[] = "<!> Direct3D Initiation Failed";
const char kDemoFailed[] = "<!> Demo Initiation Failed";

// The cases follow the start-up's order, except for the shader file ones. NeitherStagesNorShader
// shows that the texture check comes first and ends the start-up alone. NoFont fails CreateTexture
// from the start, so the font is the first to meet it. ShaderReadsAnUndeclaredInput assembles,
// hence no assembler lines, but reads v5 where the vertex declaration supplies just v0 and v1, so
// creating it fails.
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
                .tail = {kDirect3DReady[0], "<!> Unable to load vertex shader", kDemoFailed}},
        Failure{.name = "ShaderDoesNotAssemble",
                .shader = "vs.1.1\nbogus r0, v0\n",
                .assemblerSays = "celVS.txt(2): unknown instruction 'bogus'\n",
                .tail = {kDirect3DReady[0], "<!> Unable to load vertex shader", kDemoFailed}},
        Failure{.name = "ShaderReadsAnUndeclaredInput",
                .shader = "vs.1.1\nmov oPos, v5\n",
                .tail = {kDirect3DReady[0], "<!> Unable to create vertex shader", kDemoFailed}},
        Failure{.name = "TorusBuffers",
                .failingCallsInInitDemo = {"CreateVertexBuffer@1"},
                .tail = {kDirect3DReady[0], "<!> Unable to create torus", kDemoFailed}},
        Failure{.name = "SphereBuffers",
                .failingCallsInInitDemo = {"CreateVertexBuffer@2"},
                .tail = {kDirect3DReady[0], "<!> Unable to create light sphere", kDemoFailed}},
        Failure{.name = "BrightnessTexture",
                .failingCallsInInitDemo = {"CreateTexture@1"},
                .tail = {kDirect3DReady[0], "<!> Unable to create cel brightness texture", kDemoFailed}},
        Failure{.name = "BorderTexture",
                .failingCallsInInitDemo = {"CreateTexture@2"},
                .tail = {kDirect3DReady[0], "<!> Unable to create border texture", kDemoFailed}},
        Failure{.name = "BrightnessLock",
                .failingCallsInInitDemo = {"LockRect@1"},
                .tail = {kDirect3DReady[0], "<!> Unable to lock texture", kDemoFailed}},
        Failure{.name = "BorderLock",
                .failingCallsInInitDemo = {"LockRect@2"},
                .tail = {kDirect3DReady[0], "<!> Unable to lock texture", kDemoFailed}},
        Failure{.name = "ShaderCreation",
                .failingCallsInInitDemo = {"CreateVertexShader"},
                .tail = {kDirect3DReady[0], "<!> Unable to create vertex shader", kDemoFailed}}),
    [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
