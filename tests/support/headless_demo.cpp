/*
 * Runs the demo without a real screen or user. Construction enters a temporary working directory,
 * installs the headless window system and registers an idle handler that answers the modal dialog.
 * Start then initialises the demo and returns an empty string or a description of what went wrong,
 * and Pass runs one turn of the main loop. The log is read back from the working directory, and
 * destruction undoes these steps.
 */
#include "tests/support/headless_demo.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace demotest {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns a pointer into one of its arguments, so it must be used while they live; null means that
// no shader file is written.
const std::string* ShaderFor(const Options& options, const std::string& demoShader) {
  if (options.withoutShader) return nullptr;
  return options.shaderText ? &*options.shaderText : &demoShader;
}

}  // namespace

WorkingDirectory::WorkingDirectory(const std::string* shaderText) {
  previous_ = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "celshade-demo-XXXXXX").string();
  // mkdtemp writes the final name over the X characters, so the pattern must be a modifiable
  // string.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory");
  path_ = pattern;
  std::filesystem::current_path(path_);
  if (shaderText) std::ofstream("celVS.txt", std::ios::binary) << *shaderText;
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  // Leaves the directory before deleting it; errors are swallowed because a destructor must not
  // throw.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ReleaseLeftovers(Demo& demo) {
  ReleaseDemoObjects(demo);
  Framework& framework = demo.framework;
  if (framework.hwnd) DestroyWindow(framework.hwnd);
  // A window class can only be unregistered once its windows are gone.
  if (framework.hInstance) UnregisterClassA("Direct3D", framework.hInstance);
}

std::string DemoShaderText() { return ReadFile(std::filesystem::path(CELSHADE_SOURCE_DIR) / "scene" / "celVS.txt"); }

HeadlessDemo::HeadlessDemo(const Options& options)
    : demo(options.createDirect3D), directory_(ShaderFor(options, DemoShaderText())), dialog_(options.dialog) {
  if (options.decoratedWindowSystem) {
    windowSystem_ = &win32test::InstallDecoratedHeadless(options.screen);
  } else {
    win32::headless::Install(options.screen);
  }
  if (options.tickCount) win32::headless::SetTickCount(*options.tickCount);
  win32::headless::SetIdleHandler([this] { ScriptDialog(); });
}

HeadlessDemo::~HeadlessDemo() {
  ReleaseLeftovers(demo);
  // The handler captures this object, so it must be removed before the object dies.
  win32::headless::SetIdleHandler({});
  win32::headless::Install();
}

// Plays the user in the modal dialog: on its first idle moment click the chosen controls, then
// Enter for the default OK button. A dialog that stays open regardless is ended.
void HeadlessDemo::ScriptDialog() {
  ++dialogIdleCalls_;
  const std::vector<HWND> windows = win32::headless::TopLevelWindows();
  if (windows.empty()) return;
  HWND dialog = windows.back();
  if (dialogIdleCalls_ == 1) {
    if (dialog_.resolutionId) SendDlgItemMessageA(dialog, dialog_.resolutionId, BM_CLICK, 0, 0);
    if (dialog_.fullscreen) SendDlgItemMessageA(dialog, 1000, BM_CLICK, 0, 0);
    if (dialog_.samples) SendDlgItemMessageA(dialog, 1004 + dialog_.samples, BM_CLICK, 0, 0);
    SetFocus(GetDlgItem(dialog, IDOK));
    win32::headless::KeyDown(VK_RETURN);
    win32::headless::KeyUp(VK_RETURN);
  } else if (dialogIdleCalls_ == 100) {
    dialogStuck_ = true;
    EndDialog(dialog, IDOK);
  }
}

std::string HeadlessDemo::Start() {
  demo.framework.hInstance = TestInstance();
  // InitDemo runs only if InitDirect3D succeeded, and the first failure is named.
  const char* failed = !InitDirect3D(demo) ? "InitDirect3D" : !InitDemo(demo) ? "InitDemo" : nullptr;
  std::string problem;
  if (dialogStuck_) problem = "the dialog did not close on Enter\n";
  if (failed) problem += std::string(failed) + " failed; the log:\n" + LogBytes();
  return problem;
}

bool HeadlessDemo::Pass() {
  if (!demo.framework.PumpMessages()) return false;
  UpdateFrame(demo);
  return true;
}

std::string HeadlessDemo::LogBytes() const { return ReadFile(directory_.path() / "Error Log.txt"); }

std::vector<std::string> HeadlessDemo::LogLines() const {
  const std::string bytes = LogBytes();
  std::vector<std::string> lines;
  size_t start = 0;
  // An empty line is kept: "a\r\n\r\n" gives "a" and "".
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  // Text after the last CR LF is marked, so a comparison with expected lines fails.
  if (start != bytes.size()) lines.push_back("(unterminated) " + bytes.substr(start));
  return lines;
}

HINSTANCE TestInstance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x00400000)); }

D3DCAPS8 DefaultCaps() {
  win32::headless::Install();  // the adapter answers from a display
  IDirect3D8* direct3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DCAPS8 caps{};
  if (direct3d) {
    direct3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    direct3d->Release();
  }
  return caps;
}

}  // namespace demotest
