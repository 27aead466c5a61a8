// The demo's scene as every benchmark draws it. The demo is brought up by its own start-up code
// (InitDirect3D and InitDemo, the screen-mode dialog played by a script), and what one frame draws
// is read back from it through Direct3D 8: the torus and sphere meshes D3DX built, the two ramp
// textures, the vertex shader assembled from scene/celVS.txt, and the device's whole state at each
// of the frame's two draws (render and texture-stage states, transforms, material, lights, the
// shader constants UpdateFrame loaded) and its clear colour, as the device saw them. Nothing of
// the scene is written here twice.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/raster/device_state.h"
#include "platform/d3d8/vertex/shader/vertex_shader.h"
#include "scene/demo.h"
#include "tests/support/headless_demo.h"

namespace bench {

enum class WindowSystem { kHeadless, kSdl };

struct DemoConfig {
  WindowSystem system = WindowSystem::kHeadless;
  int width = 640;  // the window's width picked in the dialog (640, 800 or 1024; height 3/4 of it)
  int samples = 0;  // 0, or the multisample level picked in the dialog

  bool operator==(const DemoConfig&) const = default;
};

struct Scene;

// The demo itself, one at a time in a process: started in a fresh working directory that holds
// celVS.txt (the headless one as the tests build it), stopped through its own CleanupDemo.
class RunningDemo {
 public:
  RunningDemo() = default;
  RunningDemo(const RunningDemo&) = delete;
  RunningDemo& operator=(const RunningDemo&) = delete;
  ~RunningDemo() { Stop(); }

  // Brings the demo up in the configuration, ending the one that ran before; an X run needs
  // DISPLAY and xdotool. Empty on success, otherwise what failed.
  std::string Start(const DemoConfig& config);
  // One pass of the main loop: the message pump and UpdateFrame, which ends in Present. False
  // once the program was asked to quit.
  bool Pass();
  void Stop();

  // The demo that runs now; only between a successful Start and Stop.
  Demo& demo() { return *demo_; }

  // Records the frame it reads the scene from.
  friend std::string CaptureScene(RunningDemo* demo, Scene* scene);

 private:
  struct RecordedFrame;
  class RecordingDevice;
  // One pass of a headless demo with its frame recorded from the clear on; as Pass otherwise.
  bool RecordedPass(RecordedFrame* frame);
  void Finish();

  std::optional<DemoConfig> config_;
  Demo* demo_ = nullptr;
  std::unique_ptr<demotest::HeadlessDemo> headless_;
  // Where the headless demo's device records a frame while RecordedPass runs; null otherwise.
  RecordedFrame* recording_ = nullptr;
  // An X run's own working directory and Demo.
  std::unique_ptr<demotest::WorkingDirectory> directory_;
  std::unique_ptr<Demo> x11Demo_;
};

// Why the demo cannot run in a real X window here; empty when it can.
std::string WhyNoX11();

struct Mesh {
  DWORD fvf = 0;  // the mesh's vertex format
  UINT stride = 0;
  UINT vertexCount = 0;
  std::vector<uint8_t> vertices;   // vertexCount * stride bytes, as in the mesh's vertex buffer
  std::vector<uint32_t> indices;   // triangle list
};

// One-row texture of D3DFMT_A8R8G8B8 texels (0xAARRGGBB).
struct Texture {
  std::vector<uint32_t> texels;
};

// Which of the scene's textures a stage samples.
enum class Ramp { kNone, kBrightness, kBorder };

// One of the frame's draws: the device's state at the call, for the demo's 640 x 480 target.
struct Pass {
  d3d8::raster::DeviceState state;  // its textures null: see ramps
  Ramp ramps[d3d8::raster::kMaxTextureStages] = {};
};

struct Scene {
  Mesh torus, sphere;
  Texture brightness, border;
  std::vector<DWORD> declaration, shaderCode;   // the torus's vertex shader
  float constants[d3d8::shader::kConstantRegisters][4] = {};  // at the torus's draw
  Pass torusPass, spherePass;
  D3DFORMAT colorFormat = D3DFMT_UNKNOWN, depthFormat = D3DFMT_UNKNOWN;  // the demo's back and depth buffers
  D3DCOLOR background = 0;                      // the frame's clear colour
};

// Starts the demo headless at 640 x 480 without multisampling (ending what ran before), lets it
// draw one frame and reads the scene back from its device. The demo stays up. Empty on success.
std::string CaptureScene(RunningDemo* demo, Scene* scene);

// A pass's device state for a render target of the given size (the viewport covers it), the given
// texture views bound where the demo bound its textures.
d3d8::raster::DeviceState PassState(const Pass& pass, int width, int height, const d3d8::raster::TextureView* brightness,
                                    const d3d8::raster::TextureView* border);

}  // namespace bench
