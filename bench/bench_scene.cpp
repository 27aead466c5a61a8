#include "bench/bench_scene.h"

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <thread>

#include "framework/framework.h"
#include "overlay/overlay_font.h"
#include "platform/d3dx8/d3dx8.h"
#include "platform/win32/backend/sdl.h"
#include "platform/win32/headless/headless.h"
#include "scene/demo_scene.h"
#include "scene/demo_steps.h"
#include "timing/frame_rate_counter.h"

namespace bench {

namespace fs = std::filesystem;

std::optional<fs::path> ShaderFile() {
  std::error_code ignored;
  const fs::path source = fs::path(__FILE__).parent_path().parent_path() / "scene" / "celVS.txt";
  if (fs::exists(source, ignored)) return source;
  // The build keeps a copy beside its binaries: <build>/celVS.txt, one level above bench/.
  const fs::path built = fs::read_symlink("/proc/self/exe", ignored).parent_path().parent_path() / "celVS.txt";
  if (fs::exists(built, ignored)) return built;
  return std::nullopt;
}

namespace {

// ---- Playing the user in the dialog -----------------------------------------------------------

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

// Headless: on the dialog loop's first idle moment, click the choices and press Enter on OK.
void ScriptHeadlessDialog(const DemoConfig& config) {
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
std::thread ClickX11Dialog(const DemoConfig& config) {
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
    std::fprintf(stderr, "bench: the screen-mode dialog did not close on OK\n");
    std::_Exit(2);
  });
}

char moduleMarker;  // the module handle only has to be unique and non-null

void ResetDemoGlobals() {
  Framework::Instance() = Framework{};
  demoScene = DemoScene{};
  overlayFont.font = nullptr;
  frameRateCounter = FrameRateCounter{};
  std::memset(printBuffer, 0, sizeof printBuffer);
}

}  // namespace

std::string WhyNoX11() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "DISPLAY is not set";
  if (!Command("xdotool version")) return "xdotool, which plays the user in the dialog, is missing";
  return {};
}

// ---- The running demo -------------------------------------------------------------------------

std::string RunningDemo::Start(const DemoConfig& config) {
  if (config_ && *config_ == config) return {};
  Stop();
  // A fresh working directory holding only celVS.txt, for the demo's log and shader.
  const std::optional<fs::path> shader = ShaderFile();
  if (!shader) return "celVS.txt not found";
  std::string pattern = (fs::temp_directory_path() / "celshade-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return "no temporary working directory";
  directory_ = pattern;
  previousDirectory_ = fs::current_path();
  std::error_code error;
  fs::copy_file(*shader, directory_ / "celVS.txt", error);
  if (!error) fs::current_path(directory_, error);
  if (error) {
    Finish();
    return "cannot enter a working directory with celVS.txt";
  }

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
  config_ = config;
  const Framework& framework = Framework::Instance();
  if (framework.width != config.width || static_cast<int>(framework.multisampleType) != config.samples) {
    Stop();
    return "the dialog did not take the choices";
  }
  for (int frame = 0; frame < 3; ++frame) Pass();  // first frames: caches and worker start-up
  return {};
}

bool RunningDemo::Pass() {
  if (!Framework::Instance().PumpMessages()) return false;
  UpdateFrame();
  return true;
}

void RunningDemo::Stop() {
  if (!config_) return;
  CleanupDemo();
  config_.reset();
  Finish();
}

void RunningDemo::Abandon() {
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

void RunningDemo::Finish() {
  ResetDemoGlobals();
  win32::headless::Install();  // also closes the X connection of an SDL run
  if (!directory_.empty()) {
    std::error_code ignored;
    fs::current_path(previousDirectory_, ignored);
    fs::remove_all(directory_, ignored);
    directory_.clear();
  }
}

// ---- Reading the scene back -------------------------------------------------------------------

namespace {

std::string ReadMesh(ID3DXMesh* mesh, Mesh* out) {
  out->fvf = mesh->GetFVF();
  out->stride = D3DXGetFVFVertexSize(out->fvf);
  out->vertexCount = mesh->GetNumVertices();
  BYTE* data = nullptr;
  if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return "cannot lock a mesh's vertices";
  out->vertices.assign(data, data + static_cast<size_t>(out->vertexCount) * out->stride);
  mesh->UnlockVertexBuffer();
  if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data))) return "cannot lock a mesh's indices";
  const size_t indexCount = 3 * static_cast<size_t>(mesh->GetNumFaces());
  out->indices.resize(indexCount);
  for (size_t i = 0; i < indexCount; ++i) {
    WORD index;  // D3DX meshes keep 16-bit indices
    std::memcpy(&index, data + 2 * i, sizeof index);
    out->indices[i] = index;
  }
  mesh->UnlockIndexBuffer();
  return {};
}

std::string ReadTexture(IDirect3DTexture8* texture, Texture* out) {
  D3DSURFACE_DESC desc;
  if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Format != D3DFMT_A8R8G8B8 || desc.Height != 1) {
    return "a ramp texture is not one row of A8R8G8B8";
  }
  D3DLOCKED_RECT locked;
  if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return "cannot lock a ramp texture";
  const uint32_t* row = static_cast<const uint32_t*>(locked.pBits);
  out->texels.assign(row, row + desc.Width);
  texture->UnlockRect(0);
  return {};
}

std::string ReadFormat(IDirect3DSurface8* surface, D3DFORMAT* format) {
  D3DSURFACE_DESC desc;
  const bool read = surface && SUCCEEDED(surface->GetDesc(&desc));
  if (surface) surface->Release();
  if (!read) return "cannot read the device's buffers";
  *format = desc.Format;
  return {};
}

}  // namespace

std::string CaptureScene(RunningDemo* demo, Scene* scene) {
  if (std::string error = demo->Start(DemoConfig{WindowSystem::kHeadless, 640, 0}); !error.empty()) return error;
  if (!demo->Pass()) return "the demo quit";
  DemoScene& demoState = demoScene;
  IDirect3DDevice8* device = demoState.device;

  std::string error = ReadMesh(demoState.torusMesh, &scene->torus);
  if (error.empty()) error = ReadMesh(demoState.lightSphereMesh, &scene->sphere);
  if (error.empty()) error = ReadTexture(demoState.celBrightnessTexture, &scene->brightness);
  if (error.empty()) error = ReadTexture(demoState.borderTexture, &scene->border);
  if (!error.empty()) return error;

  // The shader as InitDemo made it: the same file, assembled the same way.
  ID3DXBuffer* code = nullptr;
  if (FAILED(D3DXAssembleShaderFromFileA("celVS.txt", 0, nullptr, &code, nullptr))) return "celVS.txt does not assemble";
  const DWORD* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
  scene->shaderCode.assign(tokens, tokens + code->GetBufferSize() / sizeof(DWORD));
  code->Release();
  scene->declaration.assign(std::begin(DemoScene::vertexDeclaration), std::end(DemoScene::vertexDeclaration));

  // What the frame left on the device: the constants of the torus pass, the sphere pass's
  // transforms and material (RenderFrame ends with the sphere's world translation bound).
  IDirect3DSurface8* surface = nullptr;
  device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface);
  error = ReadFormat(surface, &scene->colorFormat);
  surface = nullptr;
  device->GetDepthStencilSurface(&surface);
  if (error.empty()) error = ReadFormat(surface, &scene->depthFormat);
  if (!error.empty()) return error;
  if (FAILED(device->GetVertexShaderConstant(0, scene->constants, 7)) ||
      FAILED(device->GetTransform(D3DTS_WORLD, &scene->sphereWorld)) ||
      FAILED(device->GetTransform(D3DTS_VIEW, &scene->view)) ||
      FAILED(device->GetTransform(D3DTS_PROJECTION, &scene->projection)) ||
      FAILED(device->GetMaterial(&scene->sphereMaterial))) {
    return "cannot read the frame's state from the device";
  }

  // The clear colour: a bottom corner of the presented frame, which nothing draws over.
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = win32::headless::WindowPixels(Framework::Instance().hwnd, &width, &height);
  if (pixels.empty()) return "the demo presented nothing";
  scene->background = pixels.back();
  return {};
}

// ---- The frame's passes -----------------------------------------------------------------------

using d3d8::raster::DeviceState;
using d3d8::raster::ResetDeviceState;
using d3d8::raster::TextureView;

namespace {

// InitDirect3D's fixed states: depth test on, clockwise triangles culled.
DeviceState FixedState(int width, int height) {
  DeviceState state;
  ResetDeviceState(&state, width, height, true);
  state.renderState[D3DRS_ZENABLE] = D3DZB_TRUE;
  state.renderState[D3DRS_CULLMODE] = D3DCULL_CW;
  return state;
}

}  // namespace

DeviceState TorusPassState(int width, int height, const TextureView* brightness, const TextureView* border) {
  DeviceState state = FixedState(width, height);
  state.renderState[D3DRS_LIGHTING] = FALSE;
  state.textures[0] = brightness;
  state.textures[1] = border;
  // Point-sampled one-row textures, U clamped; each stage multiplies its texel in.
  for (int stage = 0; stage < 2; ++stage) {
    DWORD* s = state.stageState[stage];
    s[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    s[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    s[D3DTSS_ADDRESSU] = D3DTADDRESS_CLAMP;
    s[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    s[D3DTSS_COLOROP] = D3DTOP_MODULATE;
  }
  state.stageState[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
  state.stageState[1][D3DTSS_COLORARG2] = D3DTA_CURRENT;
  return state;
}

DeviceState SpherePassState(const Scene& scene, int width, int height) {
  DeviceState state = TorusPassState(width, height, nullptr, nullptr);
  // Untextured: the lit vertex colour, which with no light enabled is the emissive yellow.
  state.stageState[0][D3DTSS_COLORARG1] = D3DTA_DIFFUSE;
  state.stageState[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
  state.stageState[1][D3DTSS_COLORARG1] = D3DTA_CURRENT;
  state.stageState[1][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
  state.renderState[D3DRS_LIGHTING] = TRUE;
  state.world = scene.sphereWorld;
  state.view = scene.view;
  state.projection = scene.projection;
  state.material = scene.sphereMaterial;
  return state;
}

}  // namespace bench
