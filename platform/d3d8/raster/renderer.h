// The Renderer, the raster stage's scheduler: it runs each draw through primitive assembly,
// culling, homogeneous clipping, fixed-point setup, rasterisation with per-sample coverage, the
// texture stages, the depth test, blending and colour writes, and runs the clears and the
// multisample resolve. Work is spread over worker threads; the image is bit-identical for any
// thread count.
//
// A frame is binned: a clear of a whole buffer only marks its tiles, and a draw is set up when it
// is called (its state copied, its primitives binned per screen tile) but held. When something
// needs the pixels (a resolve, Present, a lock, a copy, a partial clear, another target, a
// texture the draws sample changing), every tile, on the thread that takes it, does its clear,
// then every held draw in submission order, then, for a resolve, resolves itself while its
// samples are in cache. A tile no draw reached keeps waiting for its clear: the resolve gives it
// the clear colour without filling it. The buffers know who holds draws for them
// (PendingTiles::held), so that their own readers run the draws first.
#pragma once

#include <cstddef>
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
  // frameBytes bounds the memory the held draws of a frame take: a draw that grows them past it
  // runs them.
  explicit Renderer(int threadCount = 0, PixelRoutines routines = PixelRoutineTable(),
                    size_t frameBytes = kDefaultFrameBytes);
  static constexpr size_t kDefaultFrameBytes = size_t{32} << 20;
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void SetThreadCount(int threadCount);  // 0: one per core, as far as the system starts them
  int ThreadCount() const;               // the threads it draws with now, the caller included

  // Lends the threads to the stages before it: calls task(i) for every i in [0, taskCount),
  // spread over ThreadCount() threads (a single task on the calling thread, with no hand-off),
  // and returns when all are done. A task that throws skips the tasks not yet begun, and the
  // first exception is rethrown here.
  template <typename Task>
  void RunTasks(int taskCount, const Task& task) {
    RunTasks(taskCount, [](const void* object, int i) { (*static_cast<const Task*>(object))(i); }, &task);
  }

  // Clears the whole buffers (rects null or count 0) or the given rectangles, clipped to the
  // viewport as the platform does. flags: D3DCLEAR_TARGET, D3DCLEAR_ZBUFFER, D3DCLEAR_STENCIL.
  void Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
             float z, DWORD stencil, ColorBuffer* color_buffer, DepthBuffer* depth_buffer);

  // Runs the held draws that write the buffers (either may be null) and fills every tile of them
  // that still waits for a clear, spread over the worker threads: the one call for whatever reads
  // or writes the pixels outside a draw or a clear. The resolves below and the buffers' own
  // readers (ColorBuffer::Bits, ResolveToArgb, the Impls' Settle) settle by themselves.
  void Settle(const ColorBuffer* color, const DepthBuffer* depth);
  // Runs the held draws if one of them samples `texture`: the call for whatever is about to change
  // or free a texture's pixels.
  void SettleReadersOf(const TextureView& texture);
  // Runs every held draw; tiles no draw reached keep waiting for their clear.
  void Finish();

  // Draws with the state as it is now: the vertices, the state and the constants are read before
  // it returns (the textures' pixels are read when the draw runs). depth may be null (no depth
  // buffer bound).
  void Draw(const DeviceState& state, const DrawCall& call, ColorBuffer* target, DepthBuffer* depth);
  // The memory the held draws take now.
  size_t HeldBytes() const;

  // The box-filtered resolve of ColorBuffer, spread over the worker threads, the held draws run
  // first in the same tiles. Onto a surface, the frame is resolved into `frame` (0xAARRGGBB, the
  // buffer's size) and scaled from there row by row: each pixel of the placement takes the frame
  // pixel under its centre, and the rest of the surface is black.
  void ResolveToArgb(const ColorBuffer& buffer, uint32_t* argb, int pitchBytes);
  void ResolveToSurface(const ColorBuffer& buffer, uint32_t* frame, const ResolveSurface& surface,
                        const ViewPlacement& placement);

 private:
  void RunTasks(int taskCount, void (*call)(const void* task, int index), const void* task);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace d3d8::raster
