// The Renderer, the raster stage's scheduler: it runs each draw through primitive assembly,
// culling, homogeneous clipping, fixed-point setup, rasterisation with per-sample coverage, the
// texture stages, the depth test, blending and colour writes, and runs the clears and the
// multisample resolve. Work is spread over worker threads; the image is bit-identical for any
// thread count. Every call completes before it returns, but for one thing: a clear of a whole
// buffer only marks its tiles, and each tile takes the clear when a draw first reaches it, on the
// thread that draws it; anything that reads the pixels otherwise settles the buffer first.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/raster/device_state.h"
#include "platform/d3d8/raster/draw_call.h"
#include "platform/d3d8/raster/pixel_routine.h"
#include "platform/d3d8/raster/resolve.h"
#include "platform/d3d8/raster/targets.h"

namespace d3d8::raster {

class Renderer {
 public:
  // threadCount 0: one per core. A thread the system will not start leaves the renderer with
  // fewer (at least the calling thread); only a lack of memory for the renderer itself throws.
  // Each draw's pixel routine comes from `routines` (the general routine where none takes it),
  // which the renderer keeps a view of: the table outlives it.
  explicit Renderer(int threadCount = 0, PixelRoutines routines = PixelRoutineTable());
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void SetThreadCount(int threadCount);  // 0: one per core, as far as the system starts them
  int ThreadCount() const;               // the threads it draws with now, the caller included

  // Clears the whole buffers (rects null or count 0) or the given rectangles, clipped to the
  // viewport as the platform does. flags: D3DCLEAR_TARGET, D3DCLEAR_ZBUFFER, D3DCLEAR_STENCIL.
  void Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
             float z, DWORD stencil, ColorBuffer* color_buffer, DepthBuffer* depth_buffer);

  // Fills every tile of the buffers (either may be null) that still waits for a clear, spread over
  // the worker threads: the one call for whatever reads or writes the pixels outside a draw or a
  // clear. The resolves below and ColorBuffer's own readers (Bits, ResolveToArgb) settle by themselves.
  void Settle(const ColorBuffer* color, const DepthBuffer* depth);

  // Draws with the state as it is now. depth may be null (no depth buffer bound).
  void Draw(const DeviceState& state, const DrawCall& call, ColorBuffer* target, DepthBuffer* depth);

  // The box-filtered resolve of ColorBuffer, spread over the worker threads. Onto a surface, the
  // frame is resolved into `frame` (0xAARRGGBB, the buffer's size) and scaled from there in the
  // same pass: each pixel of the placement takes the frame pixel under its centre, and the rest of
  // the surface is black.
  void ResolveToArgb(const ColorBuffer& buffer, uint32_t* argb, int pitchBytes);
  void ResolveToSurface(const ColorBuffer& buffer, uint32_t* frame, const ResolveSurface& surface,
                        const ViewPlacement& placement);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace d3d8::raster
