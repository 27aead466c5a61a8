/*
 * Gives a headless test a private world and drives the demo inside it. DemoEnvironment's
 * constructor moves the process into a fresh temporary directory, installs the window system,
 * resets the demo's globals and sets an idle handler that answers the dialog; its destructor
 * undoes this. In between, StartDemo and then RunLoopPass run the demo, and LogLines reads back
 * its log. The current directory, the globals and the idle count belong to the whole process, so
 * two environments must not be alive at once.
 */
#include "tests/scene/demo_harness.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "framework/framework.h"
#include "overlay/overlay_font.h"
#include "scene/demo_scene.h"
#include "scene/demo_steps.h"
#include "timing/frame_rate_counter.h"

namespace demotest {
namespace {

int idleCalls = 0;

// A file that cannot be opened reads as an empty string, so a missing log gives LogLines no lines.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Plays the user in the modal dialog: on its first idle moment click the chosen controls, then
// Enter for the default OK button. A dialog that stays open regardless is ended, and the test fails.
void ScriptDialog(const DialogChoice& choice) {
  ++idleCalls;
  const std::vector<HWND> windows = win32::headless::TopLevelWindows();
  if (windows.empty()) return;
  HWND dialog = windows.back();
  if (idleCalls == 1) {
    if (choice.resolutionId) SendDlgItemMessageA(dialog, choice.resolutionId, BM_CLICK, 0, 0);
    if (choice.fullscreen) SendDlgItemMessageA(dialog, 1000, BM_CLICK, 0, 0);
    // Level 4 clicks control 1008. The send returns only after the click is handled, so the
    // choices are in place before Enter.
    if (choice.samples) SendDlgItemMessageA(dialog, 1004 + choice.samples, BM_CLICK, 0, 0);
    SetFocus(GetDlgItem(dialog, IDOK));
    win32::headless::KeyDown(VK_RETURN);
    win32::headless::KeyUp(VK_RETURN);
  } else if (idleCalls == 100) {
    // Reached on the hundredth idle call only; without EndDialog the modal loop would go on and
    // hang the test run.
    ADD_FAILURE() << "the dialog did not close on Enter";
    EndDialog(dialog, IDOK);
  }
}

// Puts every process-wide object of the demo back to its start value.
void ResetDemoState() {
  // These assignments drop pointers without releasing what they point at, so the destructor runs
  // ReleaseLeftovers first.
  Framework::Instance() = Framework{};
  demoScene = DemoScene{};
  overlayFont.font = nullptr;
  frameRateCounter = FrameRateCounter{};
  std::memset(printBuffer, 0, sizeof printBuffer);
}

template <typename T>
void ReleaseAndClear(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// A failed start-up leaves its objects to the ending of the process; a test process goes on, so
// they are given back here (a completed run has left every pointer null already).
void ReleaseLeftovers() {
  DemoScene& scene = demoScene;
  ReleaseAndClear(scene.torusMesh);
  ReleaseAndClear(scene.torusVertexBuffer);
  ReleaseAndClear(scene.torusIndexBuffer);
  ReleaseAndClear(scene.lightSphereMesh);
  ReleaseAndClear(scene.celBrightnessTexture);
  ReleaseAndClear(scene.borderTexture);
  ReleaseAndClear(overlayFont.font);
  // The resources go before their device, and the device before the IDirect3D8 it came from.
  ReleaseAndClear(scene.device);
  ReleaseAndClear(scene.direct3d);
  Framework& framework = Framework::Instance();
  if (framework.hwnd) DestroyWindow(framework.hwnd);
  // A window class cannot be unregistered while a window of it exists.
  if (framework.hInstance) UnregisterClassA("Direct3D", framework.hInstance);
}

}  // namespace

DemoEnvironment::DemoEnvironment(const Options& options) {
  previousDirectory_ = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "celshade-demo-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in the buffer. The current directory is still
  // unchanged if this throws, which matters because the destructor will not run.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory");
  directory_ = pattern;
  std::filesystem::current_path(directory_);
  // The relative name lands in the new directory because of the change just above. withoutShader
  // wins over shaderText.
  if (!options.withoutShader) WriteFile("celVS.txt", options.shaderText ? *options.shaderText : DemoShaderText());

  win32::headless::Install(options.screen);
  if (options.tickCount) win32::headless::SetTickCount(*options.tickCount);
  d3d8::SetAdapterProfile(options.profile ? &*options.profile : nullptr);
  ResetDemoState();

  idleCalls = 0;
  // A copy, because the handler outlives options, which may be a temporary.
  const DialogChoice choice = options.dialog;
  win32::headless::SetIdleHandler([choice] { ScriptDialog(choice); });
}

DemoEnvironment::~DemoEnvironment() {
  ReleaseLeftovers();
  win32::headless::SetIdleHandler({});
  d3d8::SetAdapterProfile(nullptr);
  ResetDemoState();
  win32::headless::Install();
  std::filesystem::current_path(previousDirectory_);
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string DemoEnvironment::LogBytes() const { return ReadFile(directory_ / "Error Log.txt"); }

// The bytes a, CR LF, CR LF, b give "a", "" and "(unterminated) b"; a lone LF does not split.
std::vector<std::string> DemoEnvironment::LogLines() const {
  const std::string bytes = LogBytes();
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  if (start != bytes.size()) lines.push_back("(unterminated) " + bytes.substr(start));
  return lines;
}

int DemoEnvironment::dialogIdleCalls() const { return idleCalls; }

HINSTANCE TestInstance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x00400000)); }

void StartDemo() {
  Framework::Instance().hInstance = TestInstance();
  ASSERT_TRUE(InitDirect3D());
  ASSERT_TRUE(InitDemo());
}

bool RunLoopPass() {
  if (!Framework::Instance().PumpMessages()) return false;
  UpdateFrame();
  return true;
}

D3DCAPS8 DefaultCaps() {
  win32::headless::Install();  // the adapter answers from a display
  d3d8::SetAdapterProfile(nullptr);
  IDirect3D8* direct3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DCAPS8 caps{};
  if (direct3d) {
    direct3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    direct3d->Release();
  }
  return caps;
}

std::string DemoShaderText() { return ReadFile(std::filesystem::path(CELSHADE_SOURCE_DIR) / "scene" / "celVS.txt"); }

}  // namespace demotest
