// The demo's own frame, start-up included: InitDirect3D and InitDemo through the real screen-mode
// dialog (640 x 480, 800 x 600 or 1024 x 768 windowed, no, 4x or 16x multisampling clicked in it), then per
// iteration one pass of the main loop: the message pump and UpdateFrame, which ends in
// RenderFrame's Present. Beside every frame, Present alone on the same device: the resolve and the
// copy into the window. Both run on the headless window system (Present lands in memory) and,
// when DISPLAY is set and the SDL2 window system is linked in, in a real X window.
//
// One demo runs at a time; it stays up across the invocations of one configuration's benchmarks
// and is cleaned up when the next configuration starts, so start-up is never timed.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/framework.h"
#include "overlay/overlay_font.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/backend/sdl.h"
#include "scene/demo_scene.h"
#include "scene/demo_steps.h"
#include "timing/frame_rate_counter.h"

namespace {

namespace fs = std::filesystem;

enum class WindowSystem { kHeadless, kSdl };

struct Config {
  WindowSystem system;
  int width;    // the window's outer width, picked in the dialog
  int samples;  // 0, or the multisample level picked in the dialog

  bool operator==(const Config&) const = default;
};

// Dialog ids: the resolution radio buttons, OK, and the level buttons (1004 + samples; "None" 1005).
int ResolutionId(int width) { return width == 800 ? 1002 : width == 1024 ? 1003 : 1001; }
int LevelId(int samples) { return samples ? 1004 + samples : 1005; }

// Where to click a control, in dialog units: a little inside its left edge, at mid-height.
struct DialogPoint {
  int x, y;
};
DialogPoint ResolutionPoint(int width) { return {50, width == 800 ? 46 : width == 1024 ? 67 : 25}; }
DialogPoint LevelPoint(int samples) {
  if (!samples) return {29, 112};
  const int slot = samples - 1;  // "None" is slot 0, then 2x..16x down each column in turn
  return {25 + 50 * (slot / 4) + 4, 107 + 16 * (slot % 4) + 5};
}
const DialogPoint kOkPoint = {159, 24};

std::string Name(const Config& c) {
  const int height = c.width * 3 / 4;
  return std::string(c.system == WindowSystem::kSdl ? "x11" : "headless") + "/" + std::to_string(c.width) + "x" +
         std::to_string(height) + "/" + (c.samples ? std::to_string(c.samples) + "x" : "none");
}

// ---- The shader file and the working directory ----------------------------------------------------

std::optional<fs::path> ShaderFile() {
  std::error_code ignored;
  const fs::path source = fs::path(__FILE__).parent_path().parent_path() / "scene" / "celVS.txt";
  if (fs::exists(source, ignored)) return source;
  // The build keeps a copy beside its binaries: <build>/celVS.txt, one level above bench/.
  const fs::path built = fs::read_symlink("/proc/self/exe", ignored).parent_path().parent_path() / "celVS.txt";
  if (fs::exists(built, ignored)) return built;
  return std::nullopt;
}

// A fresh temporary directory holding only celVS.txt, made current for the demo's log and shader.
class WorkingDirectory {
 public:
  bool Enter() {
    const std::optional<fs::path> shader = ShaderFile();
    if (!shader) return false;
    std::string pattern = (fs::temp_directory_path() / "celshade-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    directory_ = pattern;
    previous_ = fs::current_path();
    std::error_code error;
    fs::copy_file(*shader, directory_ / "celVS.txt", error);
    if (!error) fs::current_path(directory_, error);
    return !error;
  }
  void Leave() {
    if (directory_.empty()) return;
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(directory_, ignored);
    directory_.clear();
  }

 private:
  fs::path directory_, previous_;
};

// ---- Playing the user in the dialog -----------------------------------------------------------------

// Headless: on the dialog loop's first idle moment, click the choices and press Enter on OK.
void ScriptHeadlessDialog(const Config& config) {
  int idleCalls = 0;
  win32::headless::SetIdleHandler([config, idleCalls]() mutable {
    const std::vector<HWND> windows = win32::headless::TopLevelWindows();
    if (windows.empty()) return;
    HWND dialog = windows.back();
    if (++idleCalls == 1) {
      SendDlgItemMessageA(dialog, ResolutionId(config.width), BM_CLICK, 0, 0);
      SendDlgItemMessageA(dialog, LevelId(config.samples), BM_CLICK, 0, 0);
      SetFocus(GetDlgItem(dialog, IDOK));
      win32::headless::KeyDown(VK_RETURN);
      win32::headless::KeyUp(VK_RETURN);
    } else if (idleCalls == 100) {
      EndDialog(dialog, IDOK);  // Enter did not end it; the mode check after start-up reports it
    }
  });
}

// Runs a command with a time limit; its standard output, or nothing when it failed.
std::optional<std::string> Command(const std::string& command, int seconds = 10) {
  const std::string line = "timeout " + std::to_string(seconds) + " " + command + " 2>/dev/null";
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[1024];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return output;
}

const std::string kDialogName = "--name '^Select Screen Mode$'";

// On X: a separate thread waits for the dialog window and clicks the choices and OK with xdotool,
// an external program, so the demo's thread alone makes Win32 calls. Positions come from the
// dialog's client area, which spans its 231 x 186 dialog units.
std::thread ClickX11Dialog(const Config& config) {
  return std::thread([config] {
    // No dialog: start-up failed before it, and InitDirect3D says so.
    const auto id = Command("xdotool search --sync " + kDialogName, 20);
    if (!id || id->empty()) return;
    const auto shell = Command("xdotool getwindowgeometry --shell " + id->substr(0, id->find('\n')));
    int x = 0, y = 0, width = 0, height = 0;
    std::istringstream in(shell.value_or(""));
    for (std::string line; std::getline(in, line);) {
      const int value = std::atoi(line.c_str() + line.find('=') + 1);
      if (line.rfind("X=", 0) == 0) x = value;
      if (line.rfind("Y=", 0) == 0) y = value;
      if (line.rfind("WIDTH=", 0) == 0) width = value;
      if (line.rfind("HEIGHT=", 0) == 0) height = value;
    }
    for (int attempt = 0; attempt < 3 && width > 0 && height > 0; ++attempt) {
      for (const DialogPoint p : {ResolutionPoint(config.width), LevelPoint(config.samples), kOkPoint}) {
        const long px = x + std::lround(p.x * width / 231.0), py = y + std::lround(p.y * height / 186.0);
        Command("xdotool mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      for (int poll = 0; poll < 30; ++poll) {
        if (!Command("xdotool search " + kDialogName)) return;  // closed
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    // Nothing can end the modal loop from this thread, and the run cannot go on without it.
    std::fprintf(stderr, "demo_bench: the screen-mode dialog did not close on OK\n");
    std::_Exit(2);
  });
}

// ---- The running demo --------------------------------------------------------------------------------

char moduleMarker;  // the module handle only has to be unique and non-null

void ResetDemoGlobals() {
  Framework::Instance() = Framework{};
  demoScene = DemoScene{};
  overlayFont.font = nullptr;
  frameRateCounter = FrameRateCounter{};
  std::memset(printBuffer, 0, sizeof printBuffer);
}

class RunningDemo {
 public:
  // Brings the demo up in the configuration, ending the one that ran before. An empty result is
  // success; otherwise it says what failed.
  std::string Start(const Config& config) {
    if (config_ && *config_ == config) return {};
    Stop();
    if (!directory_.Enter()) return "no working directory with celVS.txt";
    ResetDemoGlobals();
    std::thread clicker;
    if (config.system == WindowSystem::kSdl) {
      win32::sdl::Install();
      clicker = ClickX11Dialog(config);
    } else {
      win32::headless::Install();
      ScriptHeadlessDialog(config);
    }
    Framework::Instance().hInstance = reinterpret_cast<HINSTANCE>(&moduleMarker);
    const bool started = InitDirect3D() && InitDemo();
    if (clicker.joinable()) clicker.join();
    if (config.system == WindowSystem::kHeadless) win32::headless::SetIdleHandler({});
    if (!started) {
      // A failed start-up leaves its objects behind; this process goes on, so hand them back.
      Abandon();
      return "the demo did not start (see its Error Log.txt)";
    }
    const Framework& framework = Framework::Instance();
    if (framework.width != config.width || static_cast<int>(framework.multisampleType) != config.samples) {
      config_ = config;
      Stop();
      return "the dialog did not take the choices";
    }
    config_ = config;
    for (int frame = 0; frame < 3; ++frame) Pass();  // first frames: caches and worker start-up
    return {};
  }

  // One pass of the main loop; false once the program was asked to quit.
  bool Pass() {
    if (!Framework::Instance().PumpMessages()) return false;
    UpdateFrame();
    return true;
  }

  void Stop() {
    if (!config_) return;
    CleanupDemo();
    config_.reset();
    Finish();
  }

 private:
  void Abandon() {
    DemoScene& scene = demoScene;
    for (IUnknown* object : std::initializer_list<IUnknown*>{
             scene.torusMesh, scene.torusVertexBuffer, scene.torusIndexBuffer, scene.lightSphereMesh,
             scene.celBrightnessTexture, scene.borderTexture, overlayFont.font, scene.device, scene.direct3d})
      if (object) object->Release();
    Framework& framework = Framework::Instance();
    if (framework.hwnd) DestroyWindow(framework.hwnd);
    UnregisterClassA("Direct3D", framework.hInstance);
    Finish();
  }
  void Finish() {
    ResetDemoGlobals();
    win32::headless::Install();  // also closes the X connection of an SDL run
    directory_.Leave();
  }

  std::optional<Config> config_;
  WorkingDirectory directory_;
};

RunningDemo demo;

// Why the X runs cannot take place here; empty when they can.
std::string WhyNoX11() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "DISPLAY is not set";
  if (!Command("xdotool version")) return "xdotool, which plays the user in the dialog, is missing";
  return {};
}

void BM_Frame(benchmark::State& state, Config config) {
  if (const std::string error = demo.Start(config); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    if (!demo.Pass()) {
      state.SkipWithError("the demo quit");
      break;
    }
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PresentAlone(benchmark::State& state, Config config) {
  if (const std::string error = demo.Start(config); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  IDirect3DDevice8* device = demoScene.device;
  for (auto _ : state) {
    if (FAILED(device->Present(nullptr, nullptr, nullptr, nullptr))) {
      state.SkipWithError("Present failed");
      break;
    }
  }
  Framework::Instance().PumpMessages();  // what the window system queued meanwhile
  state.counters["presents/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void RegisterAll() {
  std::vector<WindowSystem> systems = {WindowSystem::kHeadless};
  if (const std::string why = WhyNoX11(); why.empty())
    systems.push_back(WindowSystem::kSdl);
  else
    std::fprintf(stderr, "demo_bench: headless only: %s\n", why.c_str());
  for (WindowSystem system : systems)
    for (int width : {640, 800, 1024})
      for (int samples : {0, 4, 16}) {
        const Config config{system, width, samples};
        benchmark::RegisterBenchmark(("demo_frame/" + Name(config)).c_str(), BM_Frame, config)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("present_alone/" + Name(config)).c_str(), BM_PresentAlone, config)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
  benchmark::RunSpecifiedBenchmarks();
  demo.Stop();
  benchmark::Shutdown();
  return 0;
}
