#include "bench/bench_scene.h"

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/d3dx8/d3dx8.h"
#include "platform/win32/backend/sdl.h"
#include "platform/win32/headless/headless.h"
#include "tests/support/d3d8/direct3d_decorator.h"

namespace bench {
namespace {

// ---- Playing the user in the dialog -----------------------------------------------------------

// The dialog's resolution radio buttons.
int ResolutionId(int width) { return width == 800 ? 1002 : width == 1024 ? 1003 : 1001; }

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

}  // namespace

std::string WhyNoX11() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "DISPLAY is not set";
  if (!Command("xdotool version")) return "xdotool, which plays the user in the dialog, is missing";
  return {};
}

// ---- The running demo -------------------------------------------------------------------------

// What a frame did from its clear on: the clear colour, and the device's state at each indexed draw
// (the meshes'; the overlay's text is drawn from memory and is not among them) with the textures
// bound to each stage as the objects they were.
struct RunningDemo::RecordedFrame {
  struct Draw {
    d3d8::raster::DeviceState state;  // its textures null
    const IDirect3DBaseTexture8* textures[d3d8::raster::kMaxTextureStages] = {};
    float constants[d3d8::shader::kConstantRegisters][4] = {};
  };
  D3DCOLOR clearColour = 0;
  std::vector<Draw> draws;
};

// The headless demo's device: every call forwarded, and while a pass is recorded, the frame's clear
// colour and the device's state at each indexed draw read back through the device's own getters.
class RunningDemo::RecordingDevice : public d3d8test::DeviceDecorator {
 public:
  RecordingDevice(IDirect3DDevice8* device, RecordedFrame* const& recording)
      : DeviceDecorator(device), recording_(recording) {}

  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
    if (recording_) *recording_ = RecordedFrame{color, {}};
    return inner_->Clear(count, rects, flags, color, z, stencil);
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                               UINT primitiveCount) override {
    if (recording_) recording_->draws.push_back(State());
    return inner_->DrawIndexedPrimitive(type, minIndex, vertexCount, startIndex, primitiveCount);
  }

 private:
  RecordedFrame::Draw State() {
    using namespace d3d8::raster;
    RecordedFrame::Draw draw;
    DeviceState& state = draw.state;
    ResetDeviceState(&state, 0, 0, true);
    for (int i = 0; i < kRenderStateCount; ++i) {
      inner_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(i), &state.renderState[i]);
    }
    for (int stage = 0; stage < kMaxTextureStages; ++stage) {
      for (int i = 0; i < kStageStateCount; ++i) {
        inner_->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(i), &state.stageState[stage][i]);
      }
      IDirect3DBaseTexture8* texture = nullptr;
      inner_->GetTexture(stage, &texture);
      draw.textures[stage] = texture;
      if (texture) texture->Release();  // the device keeps it bound
      inner_->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &state.textureTransform[stage]);
    }
    inner_->GetTransform(D3DTS_WORLD, &state.world);
    inner_->GetTransform(D3DTS_VIEW, &state.view);
    inner_->GetTransform(D3DTS_PROJECTION, &state.projection);
    inner_->GetViewport(&state.viewport);
    inner_->GetMaterial(&state.material);
    // The lights enabled among the first indices (the demo enables none).
    for (DWORD index = 0; index < kMaxLights; ++index) {
      BOOL enabled = FALSE;
      if (SUCCEEDED(inner_->GetLightEnable(index, &enabled)) && enabled &&
          SUCCEEDED(inner_->GetLight(index, &state.enabledLights[state.enabledLightCount].light))) {
        ++state.enabledLightCount;
      }
    }
    inner_->GetVertexShaderConstant(0, draw.constants, d3d8::shader::kConstantRegisters);
    return draw;
  }

  RecordedFrame* const& recording_;
};

std::string RunningDemo::Start(const DemoConfig& config) {
  if (config_ && *config_ == config) return {};
  Stop();
  std::string problem;
  if (config.system == WindowSystem::kSdl) {
    const std::string shader = demotest::DemoShaderText();
    directory_ = std::make_unique<demotest::WorkingDirectory>(&shader);
    x11Demo_ = std::make_unique<Demo>();
    demo_ = x11Demo_.get();
    win32::sdl::Install();
    std::thread clicker = ClickX11Dialog(config);
    demo_->framework.hInstance = demotest::TestInstance();
    if (!InitDirect3D(*demo_) || !InitDemo(*demo_)) problem = "the demo did not start";
    clicker.join();
  } else {
    demotest::Options options;
    options.dialog.resolutionId = ResolutionId(config.width);
    options.dialog.samples = config.samples;
    options.tickCount.reset();  // the real clock, as in a real run
    options.createDirect3D = [this](UINT sdkVersion) -> IDirect3D8* {
      IDirect3D8* direct3d = Direct3DCreate8(sdkVersion);
      if (!direct3d) return nullptr;
      return new d3d8test::Direct3DDecorator(
          direct3d, [this](IDirect3DDevice8* device) { return new RecordingDevice(device, recording_); });
    };
    headless_ = std::make_unique<demotest::HeadlessDemo>(options);
    demo_ = &headless_->demo;
    problem = headless_->Start();
  }
  if (!problem.empty()) {
    Finish();
    return problem;
  }
  config_ = config;
  const Framework& framework = demo_->framework;
  if (framework.width != config.width || static_cast<int>(framework.multisampleType) != config.samples) {
    Stop();
    return "the dialog did not take the choices";
  }
  for (int frame = 0; frame < 3; ++frame) Pass();  // first frames: caches and worker start-up
  return {};
}

bool RunningDemo::Pass() {
  if (!demo_->framework.PumpMessages()) return false;
  UpdateFrame(*demo_);
  return true;
}

bool RunningDemo::RecordedPass(RecordedFrame* frame) {
  *frame = RecordedFrame{};
  recording_ = headless_ ? frame : nullptr;
  const bool going = Pass();
  recording_ = nullptr;
  return going;
}

void RunningDemo::Stop() {
  if (!config_) return;
  CleanupDemo(*demo_);
  config_.reset();
  Finish();
}

// What a failed start-up left, and what a run of its own needed, is given back.
void RunningDemo::Finish() {
  demo_ = nullptr;
  headless_.reset();
  if (x11Demo_) {
    demotest::ReleaseLeftovers(*x11Demo_);
    x11Demo_.reset();
    win32::headless::Install();  // closes the X connection
  }
  directory_.reset();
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
  RunningDemo::RecordedFrame frame;
  if (!demo->RecordedPass(&frame)) return "the demo quit";
  if (frame.draws.size() != 2) return "the frame did not draw the torus and the sphere";
  DemoScene& demoState = demo->demo().scene;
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

  IDirect3DSurface8* surface = nullptr;
  device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface);
  error = ReadFormat(surface, &scene->colorFormat);
  surface = nullptr;
  device->GetDepthStencilSurface(&surface);
  if (error.empty()) error = ReadFormat(surface, &scene->depthFormat);
  if (!error.empty()) return error;

  // The frame's own draws, in its order, their textures named after the scene's.
  Pass* passes[] = {&scene->torusPass, &scene->spherePass};
  for (size_t i = 0; i < 2; ++i) {
    const RunningDemo::RecordedFrame::Draw& draw = frame.draws[i];
    passes[i]->state = draw.state;
    for (int stage = 0; stage < d3d8::raster::kMaxTextureStages; ++stage) {
      const IDirect3DBaseTexture8* texture = draw.textures[stage];
      Ramp& ramp = passes[i]->ramps[stage];
      ramp = !texture ? Ramp::kNone
             : texture == demoState.celBrightnessTexture ? Ramp::kBrightness
             : texture == demoState.borderTexture        ? Ramp::kBorder
                                                         : Ramp::kNone;
      if (texture && ramp == Ramp::kNone) return "the frame samples a texture that is not one of the scene's";
    }
  }
  std::memcpy(scene->constants, frame.draws[0].constants, sizeof scene->constants);
  scene->background = frame.clearColour;
  return {};
}

// ---- The frame's passes -----------------------------------------------------------------------

d3d8::raster::DeviceState PassState(const Pass& pass, int width, int height, const d3d8::raster::TextureView* brightness,
                                    const d3d8::raster::TextureView* border) {
  d3d8::raster::DeviceState state = pass.state;
  state.viewport.Width = width;
  state.viewport.Height = height;
  for (int stage = 0; stage < d3d8::raster::kMaxTextureStages; ++stage) {
    const Ramp ramp = pass.ramps[stage];
    state.textures[stage] = ramp == Ramp::kBrightness ? brightness : ramp == Ramp::kBorder ? border : nullptr;
  }
  return state;
}

}  // namespace bench
