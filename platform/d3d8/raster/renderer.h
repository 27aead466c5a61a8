// The rasterising back half of the pipeline: primitive assembly, culling, homogeneous clipping,
// fixed-point setup, rasterisation with per-sample coverage, the texture stages, the depth test,
// blending and colour writes, and the multisample resolve. Work is spread over worker threads;
// the image is bit-identical for any thread count. Every call completes before it returns.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/raster/device_state.h"
#include "platform/d3d8/raster/vertex.h"
#include "platform/win32/window_system.h"

namespace d3d8::raster {

// Where a frame lands on a window surface, in its pixels: scaled to width x height at (x, y).
struct ViewPlacement {
  int x, y, width, height;
};
// The largest placement of a width x height frame on a view that keeps the frame's aspect ratio,
// centred, with black bars on two sides; the whole view where the sizes are equal.
ViewPlacement Letterbox(int width, int height, int viewWidth, int viewHeight);
// The frame pixel (row or column) under the centre of pixel `index` of a `size` scaled to
// `scaledSize`.
int NearestSource(int index, int scaledSize, int size);

// Colour samples of a render target. One sample per pixel stores the rows in the target's own
// format (so a surface lock can hand them out); more samples use the pipeline's own layout.
class ColorBuffer {
 public:
  ColorBuffer(int width, int height, D3DFORMAT format, int samples);
  ~ColorBuffer();
  ColorBuffer(const ColorBuffer&) = delete;
  ColorBuffer& operator=(const ColorBuffer&) = delete;

  int Width() const;
  int Height() const;
  D3DFORMAT Format() const;
  int Samples() const;
  // The rows of a single-sample buffer in its format; null for a multisampled one.
  uint8_t* Bits();
  int Pitch() const;
  // Box-filtered resolve of every pixel into 0xAARRGGBB (alpha 255 for formats without alpha).
  void ResolveToArgb(uint32_t* argb, int pitchBytes) const;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

// Depth (and stencil) samples: D3DFMT_D24S8, D3DFMT_D16 and the other depth formats the adapter
// reports.
class DepthBuffer {
 public:
  DepthBuffer(int width, int height, D3DFORMAT format, int samples);
  ~DepthBuffer();
  DepthBuffer(const DepthBuffer&) = delete;
  DepthBuffer& operator=(const DepthBuffer&) = delete;

  int Width() const;
  int Height() const;
  D3DFORMAT Format() const;
  int Samples() const;
  // The depth value stored for a sample, in [0, 1] (for tests).
  float SampleDepth(int x, int y, int sample) const;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

struct DrawCall {
  D3DPRIMITIVETYPE primitiveType = D3DPT_TRIANGLELIST;
  UINT primitiveCount = 0;
  const ShadedVertex* vertices = nullptr;  // already validated: every index below lies inside
  UINT vertexCount = 0;
  const uint32_t* indices = nullptr;       // null: vertices are used in order
  bool pretransformed = false;             // positions are screen x, y, z, rhw (D3DFVF_XYZRHW)
};

class Renderer {
 public:
  // threadCount 0: one per core. A thread the system will not start leaves the renderer with
  // fewer (at least the calling thread); only a lack of memory for the renderer itself throws.
  explicit Renderer(int threadCount = 0);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void SetThreadCount(int threadCount);  // 0: one per core, as far as the system starts them
  int ThreadCount() const;               // the threads it draws with now, the caller included

  // Clears the whole buffers (rects null or count 0) or the given rectangles, clipped to the
  // viewport as the platform does. flags: D3DCLEAR_TARGET, D3DCLEAR_ZBUFFER, D3DCLEAR_STENCIL.
  void Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
             float z, DWORD stencil, ColorBuffer* color_buffer, DepthBuffer* depth_buffer);

  // Draws with the state as it is now. depth may be null (no depth buffer bound).
  void Draw(const DeviceState& state, const DrawCall& call, ColorBuffer* target, DepthBuffer* depth);

  // The box-filtered resolve of ColorBuffer, spread over the worker threads. Into a window surface
  // it is scaled in the same pass: each pixel of the placement takes the frame pixel under its
  // centre, and the rest of the surface is black.
  void ResolveToArgb(const ColorBuffer& buffer, uint32_t* argb, int pitchBytes);
  void ResolveToView(const ColorBuffer& buffer, const win32::PixelView& view, const ViewPlacement& placement);

  // Draws with the plain reference rasteriser instead of the fast one (same image; for tests).
  void SetReferenceRasteriser(bool reference);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether the rasteriser can draw into this render-target format with this many samples
// (0 = no multisampling); the adapter answers its checks from this.
bool SupportsRenderTarget(D3DFORMAT format);
bool SupportsDepthFormat(D3DFORMAT format);
bool SupportsMultisample(D3DFORMAT format, D3DMULTISAMPLE_TYPE type);

}  // namespace d3d8::raster
