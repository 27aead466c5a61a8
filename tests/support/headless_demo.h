// A Demo over the headless window system, as the demo's tests and the benchmarks build it: a
// working directory of its own holding the shader, the headless window system, a scripted
// screen-mode dialog and a frozen clock. What the run leaves behind is
// given back when it ends (a failed start-up undoes nothing), so that one process can build many,
// one after another.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/headless/headless.h"
#include "scene/demo.h"
#include "tests/support/win32/window_system_decorator.h"

namespace demotest {

// A fresh directory, the working directory while this lives, holding celVS.txt with the given
// text (none when it is null). Removed with everything in it at the end.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string* shaderText);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// Gives back what a run of the demo holds: every interface of the scene and the font, the window
// and the window class. A completed run (CleanupDemo) holds none of them any more.
void ReleaseLeftovers(Demo& demo);

// The demo's own celVS.txt.
std::string DemoShaderText();

// What the scripted user does in the "Select Screen Mode" dialog before pressing Enter.
struct DialogChoice {
  int resolutionId = 0;     // 1001, 1002 or 1003 to click a resolution; 0 leaves it
  bool fullscreen = false;  // click the "Fullscreen" check box
  int samples = 0;          // 2-16 to click that antialiasing level; 0 leaves "None"
};

struct Options {
  win32::headless::ScreenConfig screen;
  DialogChoice dialog;
  // The shader file put in the working directory: the demo's own when unset.
  std::optional<std::string> shaderText;
  bool withoutShader = false;
  // The frozen tick count; far from zero, so the first frame's read-out is a steady "FPS: 0.00".
  // Unset: the real boot clock.
  std::optional<DWORD> tickCount = 5'000'000;
  // What the demo makes its Direct3D object with: a test that fails calls, logs them or changes
  // the adapter's answers gives d3d8test::InstrumentedCreate (tests/support/d3d8/instrumented.h).
  Framework::Direct3DFactory createDirect3D = Direct3DCreate8;
  // The headless window system behind a decorator that can fail its calls (windowSystem()).
  bool decoratedWindowSystem = false;
};

class HeadlessDemo {
 public:
  explicit HeadlessDemo(const Options& options = {});
  ~HeadlessDemo();
  HeadlessDemo(const HeadlessDemo&) = delete;
  HeadlessDemo& operator=(const HeadlessDemo&) = delete;

  // InitDirect3D then InitDemo with the module handle of the tests: empty when both succeed,
  // otherwise what failed, with the log.
  std::string Start();
  // One pass of the main loop: the pump, then a frame when it returns true. Returns its result.
  bool Pass();

  // "Error Log.txt" of the working directory, split at CR LF (each line without its line end).
  std::vector<std::string> LogLines() const;
  // The whole file, bytes as written.
  std::string LogBytes() const;
  const std::filesystem::path& directory() const { return directory_.path(); }
  // How often the dialog's message loop went idle (the scripted user acts on the first), and
  // whether the dialog stayed open after Enter, so that the script had to end it.
  int dialogIdleCalls() const { return dialogIdleCalls_; }
  bool dialogStuck() const { return dialogStuck_; }
  // The decorator over the window system; only with Options::decoratedWindowSystem.
  win32test::WindowSystemDecorator& windowSystem() { return *windowSystem_; }

  Demo demo;

 private:
  void ScriptDialog();

  WorkingDirectory directory_;
  DialogChoice dialog_;
  win32test::WindowSystemDecorator* windowSystem_ = nullptr;
  int dialogIdleCalls_ = 0;
  bool dialogStuck_ = false;
};

// The module handle the tests hand to the demo.
HINSTANCE TestInstance();

// The device's caps as the adapter reports them, for an environment that changes a few fields.
// Call it before making the HeadlessDemo: it installs the default headless window system.
D3DCAPS8 DefaultCaps();

}  // namespace demotest
