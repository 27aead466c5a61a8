// Framework::Create and Framework::Shutdown on the headless window system and the software
// adapter over a test environment, its calls logged and failed by the test-side decorators: the
// log sequences, the platform calls, what each failure leaves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "framework/screen_mode_dialog.h"
#include "platform/win32/headless/headless.h"
#include "tests/support/win32/window_system_decorator.h"
#include "tests/framework/dialog_script.h"
#include "tests/framework/fake_direct3d.h"
#include "tests/framework/log_capture.h"
#include "tests/support/d3d8/fake_environment.h"
#include "tests/support/d3d8/instrumented.h"
#include "tests/support/expected_log.h"

namespace {

using Calls = std::vector<std::string>;

// Runs Framework::Create from the first log line to the finished device, and Shutdown back again,
// comparing the log text, the adapter calls and the state left behind. The fixture builds a window
// system, a display environment and a Framework for each case. Tests then replace single
// callbacks, plan a failing call or script the dialog before calling Create. The stages run in a
// fixed order: Direct3D object, display mode, format negotiation, multisample probes, dialog,
// window class, window, device. Each failure test therefore expects the log to stop at its own
// stage.
const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));

// The three blocks follow each other in a successful start. A failure test joins the blocks
// completed so far and adds its own last lines.
const std::string kStartLines = demotest::Bytes(demotest::kCreatingLines);
const std::string kNegotiatedLines = demotest::Bytes(demotest::kNegotiatedLines);
const std::string kCreatedLines = demotest::Bytes(demotest::kCreatedLines);

// Gives the handle in decimal, the form in which the call log records window arguments.
std::string Handle(const void* handle) { return std::to_string(reinterpret_cast<uintptr_t>(handle)); }

// Owns everything that a Create call touches and can rebuild it in the middle of a test, so that
// table-driven tests start each case from the same state. Create's out-pointers lead into this
// object, which makes the fixture responsible for releasing the device and the Direct3D object.
class WindowCreationTest : public LogCaptureTest {
 protected:
  void SetUp() override { Reset(); }

  // Runs before the members are destroyed, so the device and the Direct3D object go while the
  // environment behind them still exists.
  void TearDown() override { ReleaseDevice(); }

  // A fresh screen, environment, call log and framework (also between the cases of one test),
  // with an empty log.
  void Reset(int bitsPerPixel = 32) {
    // Objects from the previous case belong to the old environment and must go before it is
    // replaced. On the first call there is nothing to release.
    ReleaseDevice();
    // A missing file is no error for remove, so the first call passes as well.
    std::filesystem::remove("Error Log.txt");
    win32::headless::ScreenConfig screen;
    screen.bitsPerPixel = bitsPerPixel;
    // The pointer refers to the newly installed system. A failure has to be planned through it
    // after Reset, not before.
    windowSystem = &win32test::InstallDecoratedHeadless(screen);

    // New instruments mean an empty call log and no planned failures from an earlier case.
    instruments = std::make_shared<d3d8test::Instruments>();
    environment = std::make_shared<d3d8test::FakeEnvironment>();
    environment->desktopMode = D3DDISPLAYMODE{1280, 1024, 60, D3DFMT_X8R8G8B8};
    environment->modes = std::vector<D3DDISPLAYMODE>{{640, 480, 60, D3DFMT_X8R8G8B8},
                                                     {800, 600, 60, D3DFMT_X8R8G8B8},
                                                     {1024, 768, 60, D3DFMT_X8R8G8B8},
                                                     {1280, 1024, 60, D3DFMT_X8R8G8B8}};
    // These four callbacks accept everything, so negotiation settles on the requested formats
    // unless a test replaces one of them.
    environment->checkDeviceType = [](D3DFORMAT, D3DFORMAT, BOOL) { return D3D_OK; };
    environment->checkDeviceFormat = [](D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT) { return D3D_OK; };
    environment->checkDepthStencilMatch = [](D3DFORMAT, D3DFORMAT, D3DFORMAT) { return D3D_OK; };
    environment->checkMultiSample = [](D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE) { return D3D_OK; };
    // The environment and the instruments are shared with the creator function, so a test can
    // still change them between Reset and Create.
    framework = std::make_unique<Framework>(log, d3d8test::InstrumentedCreate(instruments, environment));
    framework->hInstance = kInstance;
  }

  // What InitDirect3D asks for.
  WindowDesc Request() {
    // The last two fields are the addresses of the fixture's own pointers, through which Create
    // hands back its objects.
    return WindowDesc{"Cel Shading", 640, 480, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8, false, &direct3d, &device};
  }

  // Runs Create with the dialog driven by the steps (OK at once when none are given).
  bool Create(std::vector<DialogScript::Step> steps = {}) {
    // A dialog without a step to end it would keep Create from returning, hence the default click
    // on OK.
    if (steps.empty()) steps.push_back([](HWND dialog) { ClickControl(dialog, IDOK); });
    // Must be in place before Create, which does not return until the dialog has closed.
    DialogScript script("Select Screen Mode", std::move(steps));
    bool created = framework->Create(Request());
    // Read while the script still exists, and set anew by each Create, so a value from an earlier
    // case cannot linger.
    dialogSeen = script.DialogSeen();
    return created;
  }

  // The adapter calls up to and including CreateDevice.
  Calls CallsUntilCreateDevice() const {
    // If the start failed before CreateDevice, this returns the whole log.
    Calls until;
    for (const std::string& call : calls()) {
      until.push_back(call);
      // Searching backwards from position 0 can match only at the start of the string, so this is
      // a prefix test. The matching call itself is included.
      if (call.rfind("CreateDevice(", 0) == 0) break;
    }
    return until;
  }

  // Returns the first such call with its arguments, or an empty string if the start never got that
  // far.
  std::string CreateDeviceCall() const {
    for (const std::string& call : calls()) {
      if (call.rfind("CreateDevice(", 0) == 0) return call;
    }
    return "";
  }

  // Finds out by trying to take the name: registration fails when the class is already there. If
  // it succeeds, the probe is removed again, so asking leaves no class behind.
  bool ClassExists() const {
    WNDCLASSA probe = {};
    probe.lpfnWndProc = DefWindowProcA;
    probe.hInstance = kInstance;
    probe.lpszClassName = "Direct3D";
    if (RegisterClassA(&probe) == 0) return true;
    UnregisterClassA("Direct3D", kInstance);
    return false;
  }

  // The device goes before the Direct3D object that created it. The sentinel is not a created
  // object and is skipped, as is a null pointer after a failed creation. Both pointers return to
  // their starting values, so a second call does nothing.
  void ReleaseDevice() {
    if (device) device->Release();
    device = nullptr;
    if (direct3d && direct3d != &sentinel) direct3d->Release();
    direct3d = &sentinel;
  }

  std::unique_ptr<Framework> framework;
  win32test::WindowSystemDecorator* windowSystem = nullptr;
  std::shared_ptr<d3d8test::FakeEnvironment> environment;
  std::shared_ptr<d3d8test::Instruments> instruments;
  const Calls& calls() const { return instruments->log; }
  FakeDirect3D sentinel;  // what the out-pointer holds before Create
  IDirect3D8* direct3d = &sentinel;
  IDirect3DDevice8* device = nullptr;
  // Tells a start that stopped before the dialog from one that failed after it.
  bool dialogSeen = false;
};

TEST_F(WindowCreationTest, SuccessfulWindowedStartAndShutdown) {
  ASSERT_TRUE(Create());
  EXPECT_TRUE(dialogSeen);
  EXPECT_EQ(LogText(), kStartLines + kNegotiatedLines + kCreatedLines);
  ASSERT_NE(direct3d, nullptr);
  ASSERT_NE(device, nullptr);

  // Shutdown clears framework->hwnd, so a copy is needed to ask afterwards whether the window is
  // gone.
  HWND hwnd = framework->hwnd;
  ASSERT_NE(hwnd, nullptr);
  EXPECT_STREQ(framework->title, "Cel Shading");
  EXPECT_EQ(framework->multisampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(framework->displayFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(framework->backBufferFormat, D3DFMT_A8R8G8B8);
  EXPECT_EQ(framework->depthFormat, D3DFMT_D24S8);

  // 640 x 480 outside, at the screen's corner, with a caption, a close box and a fixed frame.
  RECT outer = {};
  ASSERT_TRUE(GetWindowRect(hwnd, &outer));
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);
  EXPECT_EQ(outer.right, 640);
  EXPECT_EQ(outer.bottom, 480);
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  // The mask limits the comparison to the frame bits, so other styles the window may carry do not
  // matter.
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
            static_cast<DWORD>(WS_CAPTION | WS_SYSMENU));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(GetFocus(), hwnd);
  // The cursor shows while the display count is 0 or more, so a windowed start must leave it
  // untouched.
  EXPECT_EQ(win32::headless::CursorDisplayCount(), 0);

  // The back buffer takes the client area's size.
  RECT client = {};
  ASSERT_TRUE(GetClientRect(hwnd, &client));
  // The caption takes part of the 480 rows, so the client area, and with it the back buffer, is
  // smaller than the requested size.
  EXPECT_LT(client.bottom, 480);
  IDirect3DSurface8* backBuffer = nullptr;
  // GetBackBuffer adds a reference, which has to be released below or it would outlive the device
  // pointer's release.
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  D3DSURFACE_DESC desc = {};
  backBuffer->GetDesc(&desc);
  backBuffer->Release();
  EXPECT_EQ(desc.Width, static_cast<UINT>(client.right));
  EXPECT_EQ(desc.Height, static_cast<UINT>(client.bottom));
  // The two zeros after 32 are the back buffer's width and height. In windowed mode Direct3D then
  // takes the client area's size, as checked above.
  EXPECT_EQ(CreateDeviceCall(), "CreateDevice(0,1," + Handle(hwnd) + ",32,0,0,21,1,0,1," + Handle(hwnd) + ",1,1,75,0,0,0)");

  // The device draws into the window, so it is given back before Shutdown destroys that window.
  ReleaseDevice();
  framework->Shutdown();
  // Shutdown appends to the same log, so the start's lines are expected again in front of its own.
  EXPECT_EQ(LogText(), kStartLines + kNegotiatedLines + kCreatedLines +
                           "\r\n<-> Window Destroyed\r\n<-> Window class unregistered\r\n");
  EXPECT_EQ(framework->hwnd, nullptr);
  EXPECT_EQ(framework->hInstance, nullptr);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(ClassExists());
  // Everything else keeps its last value.
  EXPECT_EQ(framework->width, 640);
  EXPECT_EQ(framework->height, 480);
  EXPECT_EQ(framework->backBufferFormat, D3DFMT_A8R8G8B8);
}

TEST_F(WindowCreationTest, AdapterCallsComeInOrderAndProbeFifteenLevelsPerMode) {
  // Windowed: the back buffer takes even levels and the depth buffer multiples of four.
  // Fullscreen: the back buffer takes levels up to 8, the depth buffer all.
  environment->checkMultiSample = [](D3DFORMAT format, BOOL windowed, D3DMULTISAMPLE_TYPE type) {
    bool backBuffer = format == D3DFMT_A8R8G8B8;
    // At level 6 in windowed mode the back buffer passes but the depth buffer does not, as 6 % 4
    // is 2, so the level is unusable. In fullscreen both accept it.
    bool ok = windowed ? (backBuffer ? type % 2 == 0 : type % 4 == 0) : (backBuffer ? type <= 8 : true);
    return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
  };
  ASSERT_TRUE(Create());

  // One enumeration call for each of the four modes. The last argument of CheckDeviceType is 1 for
  // windowed and 0 for fullscreen. The depth checks take no such argument, so their windowed and
  // fullscreen pairs look identical.
  Calls expected = {"Direct3DCreate8(220)",
                    "GetAdapterDisplayMode(0)",
                    "GetAdapterModeCount(0)",
                    "EnumAdapterModes(0,0)",
                    "EnumAdapterModes(0,1)",
                    "EnumAdapterModes(0,2)",
                    "EnumAdapterModes(0,3)",
                    "CheckDeviceType(0,1,22,21,1)",
                    "CheckDeviceType(0,1,22,21,0)",
                    "CheckDeviceFormat(0,1,22,2,1,75)",
                    "CheckDepthStencilMatch(0,1,22,21,75)",
                    "CheckDeviceFormat(0,1,22,2,1,75)",
                    "CheckDepthStencilMatch(0,1,22,21,75)"};
  // The depth buffer is probed only after the back buffer has accepted the level. Level 3 gives
  // three calls: the back buffer windowed, then the back buffer and the depth buffer in
  // fullscreen. Level 10 also gives three, but there it is the windowed depth probe that takes
  // place.
  for (int level = 2; level <= 16; ++level) {
    std::string n = std::to_string(level);
    expected.push_back("CheckDeviceMultiSampleType(0,1,21,1," + n + ")");
    if (level % 2 == 0) expected.push_back("CheckDeviceMultiSampleType(0,1,75,1," + n + ")");
    expected.push_back("CheckDeviceMultiSampleType(0,1,21,0," + n + ")");
    if (level <= 8) expected.push_back("CheckDeviceMultiSampleType(0,1,75,0," + n + ")");
  }
  Calls actual = CallsUntilCreateDevice();
  ASSERT_FALSE(actual.empty());
  actual.pop_back();  // CreateDevice, checked elsewhere
  EXPECT_EQ(actual, expected);

  for (int level = 0; level <= 16; ++level) {
    // A level counts only if both buffers take it, which leaves 4, 8, 12 and 16 windowed and 2 to
    // 8 in fullscreen. Entries 0 and 1 are not probed and stay false; the explicit bound is needed
    // because 0 % 4 is also 0.
    EXPECT_EQ(framework->windowedMultisample[level], level >= 2 && level % 4 == 0) << level;
    EXPECT_EQ(framework->fullscreenMultisample[level], level >= 2 && level <= 8) << level;
  }
}

TEST_F(WindowCreationTest, NullDirect3DObjectStopsAtOnce) {
  instruments->plan = d3d8test::FailurePlan({"Direct3DCreate8"});
  EXPECT_FALSE(Create());
  EXPECT_EQ(LogText(), kStartLines + "<!> Unable to create D3D\r\n");
  // The pointer held the sentinel before the call, so null shows that Create stored the failed
  // result.
  EXPECT_EQ(direct3d, nullptr);
  EXPECT_FALSE(dialogSeen);
  EXPECT_FALSE(ClassExists());
  EXPECT_TRUE(win32::headless::TopLevelWindows().empty());
}

TEST_F(WindowCreationTest, UnreadableDisplayModeStopsBeforeNegotiation) {
  instruments->plan = d3d8test::FailurePlan({"GetAdapterDisplayMode"});
  EXPECT_FALSE(Create());
  EXPECT_EQ(LogText(), kStartLines + "<!> Unable to get current display mode\r\n");
  EXPECT_NE(direct3d, nullptr);
  // The exact list shows that no mode was enumerated after the failure.
  EXPECT_EQ(calls(), (Calls{"Direct3DCreate8(220)", "GetAdapterDisplayMode(0)"}));
}

TEST_F(WindowCreationTest, FailedNegotiationShowsNoDialogAndProbesNothing) {
  // The callback in each case changes one answer of the environment that otherwise accepts
  // everything, and the lines show how far negotiation got before that answer stopped it.
  struct Case {
    const char* name;
    std::function<void(d3d8test::FakeEnvironment&)> arrange;
    std::string lines;
  };
  const Case cases[] = {
      {"no display modes", [](d3d8test::FakeEnvironment& e) { e.modes = std::vector<D3DDISPLAYMODE>{}; },
       "<!> No suitable front buffer formats supported in fullscreen mode\r\n"},
      {"no windowed back buffer",
       [](d3d8test::FakeEnvironment& e) {
         // Only windowed queries are refused. They come before the fullscreen ones, so no
         // fullscreen line for the back buffer appears.
         e.checkDeviceType = [](D3DFORMAT, D3DFORMAT, BOOL windowed) { return windowed ? D3DERR_NOTAVAILABLE : D3D_OK; };
       },
       "<-> Chosen front buffer format is available in fullscreen mode\r\n"
       "<!> No suitable back buffer formats supported in windowed mode\r\n"},
      {"no fullscreen depth buffer",
       [](d3d8test::FakeEnvironment& e) {
         // Refuses every pairing in both modes. The windowed check comes first, so the log names
         // windowed mode and the fullscreen depth check is not reported.
         e.checkDepthStencilMatch = [](D3DFORMAT, D3DFORMAT, D3DFORMAT) { return D3DERR_NOTAVAILABLE; };
       },
       "<-> Chosen front buffer format is available in fullscreen mode\r\n"
       "<-> Chosen back buffer format is available in windowed mode\r\n"
       "<-> Chosen back buffer format is available in fullscreen mode\r\n"
       "<!> No suitable depth formats supported in windowed mode\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    // Has to follow Reset, which puts the accepting callbacks back.
    c.arrange(*environment);
    EXPECT_FALSE(Create());
    EXPECT_EQ(LogText(), kStartLines + c.lines);
    EXPECT_FALSE(dialogSeen);
    // Multisample probing needs the negotiated formats, so a failed negotiation must not reach it.
    for (const std::string& call : calls()) EXPECT_EQ(call.find("CheckDeviceMultiSampleType"), std::string::npos);
    EXPECT_FALSE(ClassExists());
  }
}

// RegisterClassA fails as it does for a name that is taken: another class "Direct3D" exists.
TEST_F(WindowCreationTest, FailedClassRegistrationKeepsTheDialogChoices) {
  // The second step takes the class name while Create is still occupied with the dialog. Create
  // registers its own class only afterwards and finds the name in use.
  EXPECT_FALSE(Create({
      [](HWND dialog) { ClickControl(dialog, kIdResolution800); },
      [](HWND dialog) {
        ClickControl(dialog, IDOK);
        WNDCLASSA taken = {};
        taken.lpfnWndProc = DefWindowProcA;
        taken.hInstance = kInstance;
        taken.lpszClassName = "Direct3D";
        ASSERT_NE(RegisterClassA(&taken), 0);
      },
  }));
  EXPECT_EQ(LogText(), kStartLines + kNegotiatedLines + "<!> Unable to register class\r\n");
  // The dialog writes straight into the framework, and the later failure does not roll its choices
  // back.
  EXPECT_EQ(framework->width, 800);
  EXPECT_EQ(framework->height, 600);
  EXPECT_EQ(framework->hwnd, nullptr);
  EXPECT_TRUE(UnregisterClassA("Direct3D", kInstance));  // the one that was there, and no other
  EXPECT_FALSE(ClassExists());
}

TEST_F(WindowCreationTest, FailedWindowCreationLeavesTheClass) {
  // The second argument is the title of the window that is to fail. The dialog has another caption
  // and still opens.
  windowSystem->Fail("CreateWindow", "Cel Shading");
  EXPECT_FALSE(Create());
  EXPECT_EQ(LogText(),
            kStartLines + kNegotiatedLines + "<-> Window class registered\r\n<!> Unable to create window\r\n");
  EXPECT_EQ(framework->hwnd, nullptr);
  // Create does not undo its earlier steps, so the class stays registered until something removes
  // it.
  EXPECT_TRUE(ClassExists());
}

TEST_F(WindowCreationTest, FailedDeviceCreationLeavesTheWindowShown) {
  // Only the last stage fails, so the log holds the class and window lines before the error.
  instruments->plan = d3d8test::FailurePlan({"CreateDevice"});
  EXPECT_FALSE(Create());
  EXPECT_EQ(LogText(), kStartLines + kNegotiatedLines +
                           "<-> Window class registered\r\n<-> Window Created\r\n<!> Unable to create D3D device\r\n");
  EXPECT_EQ(device, nullptr);
  // The handle is kept although Create failed, which is what lets a later Shutdown find and
  // destroy the window.
  ASSERT_NE(framework->hwnd, nullptr);
  EXPECT_TRUE(IsWindowVisible(framework->hwnd));
  EXPECT_EQ(GetFocus(), framework->hwnd);
}

TEST_F(WindowCreationTest, DialogThatCannotBeShownIsNoFailure) {
  // Here the dialog's caption is named, so the main window is created as usual.
  windowSystem->Fail("CreateWindow", "Select Screen Mode");
  EXPECT_TRUE(Create());
  EXPECT_EQ(LogText(), kStartLines + kNegotiatedLines + kCreatedLines);
  // With no dialog to change them, the settings from the request and the defaults are used: 640
  // wide, no multisampling, windowed.
  EXPECT_EQ(framework->width, 640);
  EXPECT_EQ(framework->multisampleType, D3DMULTISAMPLE_NONE);
  EXPECT_FALSE(framework->fullscreen);
}

TEST_F(WindowCreationTest, FullscreenChoiceReachesThePresentParametersAndHidesTheCursor) {
  // Fullscreen is ticked first, so the level is chosen from the fullscreen table. The third step's
  // id stands for level 4, three places after "None".
  ASSERT_TRUE(Create({
      [](HWND dialog) { ClickControl(dialog, kIdFullscreen); },
      [](HWND dialog) { ClickControl(dialog, kIdResolution1024); },
      [](HWND dialog) { ClickControl(dialog, kIdLevelNone - 1 + 4); },
      [](HWND dialog) { ClickControl(dialog, IDOK); },
  }));
  EXPECT_EQ(LogText(), kStartLines + kNegotiatedLines + kCreatedLines);
  HWND hwnd = framework->hwnd;
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(framework->fullscreen);
  EXPECT_EQ(framework->width, 1024);
  EXPECT_EQ(framework->height, 768);
  EXPECT_EQ(framework->multisampleType, D3DMULTISAMPLE_4_SAMPLES);
  // Compared with the windowed start, the size is given as 1024 and 768, the multisample argument
  // is 4 instead of 0, and the windowed flag is 0.
  EXPECT_EQ(CreateDeviceCall(),
            "CreateDevice(0,1," + Handle(hwnd) + ",32,1024,768,21,1,4,1," + Handle(hwnd) + ",0,1,75,0,0,0)");
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), static_cast<DWORD>(WS_POPUP));
  // One hide takes the display count from 0 to -1, and the cursor is invisible below 0. Shutdown
  // has to balance it, or it would stay hidden; the count is back at 0 below.
  EXPECT_EQ(win32::headless::CursorDisplayCount(), -1);

  ReleaseDevice();
  framework->Shutdown();
  EXPECT_EQ(win32::headless::CursorDisplayCount(), 0);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowCreationTest, FormatsOfTheChosenModeReplaceTheRequest) {
  // A 16-bit desktop: windowed, only R5G6B5 back buffers work, and only D16 goes with them.
  Reset(16);
  // The mode list keeps its X8R8G8B8 entries, so the fullscreen checks still run with the
  // requested front buffer format and only windowed mode has to adapt.
  environment->desktopMode = D3DDISPLAYMODE{1280, 1024, 60, D3DFMT_R5G6B5};
  environment->checkDeviceType = [](D3DFORMAT display, D3DFORMAT backBuffer, BOOL windowed) {
    // Windowed with an R5G6B5 display, the requested A8R8G8B8 back buffer is refused and R5G6B5
    // passes. Fullscreen queries all succeed.
    return (!windowed || backBuffer == display) ? D3D_OK : D3DERR_NOTAVAILABLE;
  };
  environment->checkDeviceFormat = [](D3DFORMAT adapterFormat, DWORD, D3DRESOURCETYPE, D3DFORMAT depth) {
    // With R5G6B5 as the adapter format only D16 is accepted. The fullscreen query uses X8R8G8B8
    // and keeps the requested depth format.
    return (adapterFormat != D3DFMT_R5G6B5 || depth == D3DFMT_D16) ? D3D_OK : D3DERR_NOTAVAILABLE;
  };
  instruments->plan = d3d8test::FailurePlan({"CreateDevice"});  // its arguments are what this test looks at
  EXPECT_FALSE(Create());
  EXPECT_EQ(LogText(), kStartLines +
                           "<-> Chosen front buffer format is available in fullscreen mode\r\n"
                           "<#> D3DFMT_R5G6B5 will be used instead of chosen back buffer format in windowed mode\r\n"
                           "<-> Chosen back buffer format is available in fullscreen mode\r\n"
                           "<!> D3DFMT_D16 will be used instead of chosen depth format in windowed mode\r\n"
                           "<-> Chosen depth format is available in fullscreen mode\r\n"
                           "<-> Window class registered\r\n"
                           "<-> Window Created\r\n"
                           "<!> Unable to create D3D device\r\n");
  // The dialog was left in windowed mode, so the formats negotiated for that mode replace the
  // requested ones, including the display format.
  EXPECT_EQ(framework->displayFormat, D3DFMT_R5G6B5);  // the desktop's
  EXPECT_EQ(framework->backBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(framework->depthFormat, D3DFMT_D16);
  HWND hwnd = framework->hwnd;
  // The formats appear as 23 and 80, the values of R5G6B5 and D16, where the default start has 21
  // and 75.
  EXPECT_EQ(CreateDeviceCall(), "CreateDevice(0,1," + Handle(hwnd) + ",32,0,0,23,1,0,1," + Handle(hwnd) + ",1,1,80,0,0,0)");
}

TEST_F(WindowCreationTest, ShutdownWithoutWindowStillRemovesTheClass) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = FrameworkWindowProc;
  windowClass.hInstance = kInstance;
  windowClass.lpszClassName = "Direct3D";
  // The class is registered by hand because Create is not called, which leaves hwnd null: Shutdown
  // then logs nothing about a window but still removes the class.
  ASSERT_NE(RegisterClassA(&windowClass), 0);
  framework->Shutdown();
  EXPECT_EQ(LogText(), "\r\n<-> Window class unregistered\r\n");
  EXPECT_EQ(framework->hInstance, nullptr);
  EXPECT_FALSE(ClassExists());
}

// Both fail as they do on the platform: DestroyWindow for a window that the window system has
// already taken away, UnregisterClassA while a window of the class is left.
TEST_F(WindowCreationTest, ShutdownLogsFailuresAndClearsTheHandlesAllTheSame) {
  struct Case {
    // Used only to label the trace; the failures themselves come from the state arranged below.
    const char* failingCall;
    bool windowGone;
    std::string lines;
  };
  // A window that cannot be destroyed also keeps its class from being removed.
  const Case cases[] = {
      {"DestroyWindow", true, "\r\n<!> Unable to destroy window\r\n<!> Unable to unregister class\r\n"},
      {"UnregisterClassA", false, "\r\n<-> Window Destroyed\r\n<!> Unable to unregister class\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingCall);
    // The previous case leaves a window and its class behind. Only on a fresh window system can
    // the next Create register the same name again.
    Reset();
    ASSERT_TRUE(Create());
    ReleaseDevice();
    // Drops the lines of the start, so the comparison below covers Shutdown alone.
    std::filesystem::remove("Error Log.txt");
    // A second window of the same class, unknown to the framework. It outlives the main window in
    // both cases and so makes the class removal fail.
    HWND left = CreateWindowExA(0, "Direct3D", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, kInstance, nullptr);
    ASSERT_NE(left, nullptr);
    const HWND hwnd = framework->hwnd;
    if (c.windowGone) {
      // Destroys the window without going through Shutdown, so the handle restored below is stale
      // and DestroyWindow fails on it.
      win32::headless::DestroyByWindowSystem(hwnd);
      framework->hwnd = hwnd;  // as if the run had not yet seen its WM_DESTROY
    }
    framework->Shutdown();
    EXPECT_EQ(LogText(), c.lines);
    // The handles are cleared even after a failure, so the framework is not left holding a handle
    // that may no longer be valid.
    EXPECT_EQ(framework->hwnd, nullptr);
    EXPECT_EQ(framework->hInstance, nullptr);
  }
}

}  // namespace
