// What every headless demo test needs: a fresh working directory holding the shader, the headless
// window system, an optional adapter profile, a scripted screen-mode dialog, and the demo's
// process-wide objects back at their start values, so that no test depends on another's leftovers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/d3d8/api/adapter_profile.h"
#include "platform/win32/headless/headless.h"

namespace demotest {

// What the scripted user does in the "Select Screen Mode" dialog before pressing Enter.
struct DialogChoice {
  int resolutionId = 0;     // 1001, 1002 or 1003 to click a resolution; 0 leaves it
  bool fullscreen = false;  // click the "Fullscreen" check box
  int samples = 0;          // 2-16 to click that antialiasing level; 0 leaves "None"
};

struct Options {
  win32::headless::ScreenConfig screen;
  std::optional<d3d8::AdapterProfile> profile;
  DialogChoice dialog;
  // The shader file put in the working directory: the demo's own when unset, none when "none".
  std::optional<std::string> shaderText;
  bool withoutShader = false;
  // The frozen tick count; far from zero, so the first frame's read-out is a steady "FPS: 0.00".
  // Unset: the real boot clock.
  std::optional<DWORD> tickCount = 5'000'000;
};

class DemoEnvironment {
 public:
  explicit DemoEnvironment(const Options& options = {});
  ~DemoEnvironment();
  DemoEnvironment(const DemoEnvironment&) = delete;
  DemoEnvironment& operator=(const DemoEnvironment&) = delete;

  // "Error Log.txt" of the working directory, split at CR LF (each line without its line end).
  std::vector<std::string> LogLines() const;
  // The whole file, bytes as written.
  std::string LogBytes() const;
  const std::filesystem::path& directory() const { return directory_; }
  // How often the dialog's message loop went idle (the scripted user acts on the first).
  int dialogIdleCalls() const;

 private:
  std::filesystem::path previousDirectory_;
  std::filesystem::path directory_;
};

// The module handle the tests hand to WinMain.
HINSTANCE TestInstance();

// InitDirect3D then InitDemo, asserting both succeed (use with ASSERT_NO_FATAL_FAILURE).
void StartDemo();
// One pass of the main loop: the pump, then a frame when it returns true. Returns its result.
bool RunLoopPass();

// The device's caps as the adapter reports them, for a profile that changes a few fields. Call it
// before making the DemoEnvironment: it installs the default headless window system.
D3DCAPS8 DefaultCaps();

// The demo's own celVS.txt.
std::string DemoShaderText();

}  // namespace demotest
