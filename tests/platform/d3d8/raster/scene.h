// A small fixture for driving the Renderer directly: buffers, a default state, vertex builders,
// and probes of the pixels and the stored depth.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/d3d8/raster/device_state.h"
#include "platform/d3d8/raster/renderer.h"

namespace d3d8::raster::testing {

// A screen-space vertex (pre-transformed: x, y in pixels, z in [0, 1], rhw).
ShadedVertex ScreenVertex(float x, float y, float z = 0.5f, float rhw = 1.0f, uint32_t argb = 0xFFFFFFFFu,
                          float u = 0.0f, float v = 0.0f);
// A clip-space vertex.
ShadedVertex ClipVertex(float x, float y, float z, float w, uint32_t argb = 0xFFFFFFFFu, float u = 0.0f,
                        float v = 0.0f);

struct Scene {
  // Draws take their pixel routines from `routines` (an empty table: the general routine alone).
  Scene(int width, int height, D3DFORMAT format = D3DFMT_X8R8G8B8, int samples = 1,
        D3DFORMAT depthFormat = D3DFMT_D24S8, int threads = 1, PixelRoutines routines = PixelRoutineTable());

  // The state's defaults with lighting-free pre-transformed drawing in mind: no culling,
  // depth test on (LESSEQUAL), stage 0 selects the diffuse colour.
  void ResetState();
  void Clear(uint32_t argb, float z = 1.0f, DWORD stencil = 0);
  // Through the Renderer, or the reference rasteriser when `reference` is set.
  void Draw(const std::vector<ShadedVertex>& vertices, D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST,
            bool pretransformed = true, const std::vector<uint32_t>& indices = {});
  // Two triangles covering [x0, x1] x [y0, y1] with u, v running 0..1 over it (pre-transformed).
  void DrawQuad(float x0, float y0, float x1, float y1, uint32_t argb = 0xFFFFFFFFu, float z = 0.5f);

  // Runs the draws the renderer holds: a scene whose textures go before it is resolved ends
  // with this, as the device runs them before a texture goes.
  void Finish() { renderer->Finish(); }
  std::vector<uint32_t> Resolve() const;  // 0xAARRGGBB, row after row
  uint32_t Pixel(int x, int y) const;
  // The depth stored for a sample, in [0, 1].
  float Depth(int x, int y, int sample = 0) const;

  int width, height;
  bool reference = false;
  PixelRoutines routines;
  std::vector<std::string> routinesDrawn;  // the routine each Draw took, in order
  DeviceState state;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<ColorBuffer> color;
  std::unique_ptr<DepthBuffer> depth;
};

// A texture whose texels the test owns.
struct Texture {
  Texture(int width, int height, D3DFORMAT format = D3DFMT_A8R8G8B8);
  void Set(int x, int y, uint32_t argb);
  std::vector<uint32_t> texels;
  TextureView view;
};

// A target, its depth buffer and the workers drawing into them, for tests that draw one sequence
// two ways and compare every stored sample.
struct TargetConfig {
  D3DFORMAT format;
  int samples;
  D3DFORMAT depthFormat;
  int threads;
};
void PrintTo(const TargetConfig& t, std::ostream* out);
// One and several workers, both colour layouts, single-sample and multisampled, packed depth with
// and without stencil.
std::vector<TargetConfig> HeldFrameTargets();

}  // namespace d3d8::raster::testing
