// The Renderer: runs a draw's stages (assembly, clipping, setup on the calling side in chunks;
// rasterisation in screen tiles on every thread), the clears and the resolve.
#include "platform/d3d8/raster/renderer.h"

#include <sched.h>

#include <algorithm>

#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/points_lines.h"
#include "platform/d3d8/raster/primitive_assembly.h"
#include "platform/d3d8/raster/raster.h"
#include "platform/d3d8/raster/target_storage.h"
#include "platform/d3d8/raster/thread_pool.h"
#include "platform/d3d8/raster/triangles.h"

namespace d3d8::raster {

namespace {

// Tiles (kTileSize) have a fixed size whatever the thread count, and each tile draws its
// triangles in submission order, so the image never depends on how tiles are shared out.
// Triangles set up per task.
constexpr uint32_t kSetupChunk = 256;
// Vertices converted to screen space per task: the demo's meshes in one, on the calling thread.
constexpr uint32_t kProjectChunk = 1024;

// One worker per core the process may run on: a process confined to two cores (a container, a
// CPU set) gets two workers, not one per core of the machine.
int DefaultThreadCount() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace

struct Renderer::Impl {
  Impl(int threads, PixelRoutines routines) : pool(threads), routines(routines) {}
  ThreadPool pool;
  PixelRoutines routines;
  // The triangles (or points and lines) one setup task made, and for each tile the ones among
  // them that touch it; kept between draws so that their storage is reused.
  struct Chunk {
    std::vector<Triangle> triangles;
    std::vector<PointOrLine> pointsLines;
    std::vector<std::vector<uint32_t>> bins;
  };
  std::vector<Chunk> chunks;
  std::vector<ProjectedVertex> projected;  // the draw's vertices, each converted once
};

Renderer::Renderer(int threadCount, PixelRoutines routines)
    : impl_(std::make_unique<Impl>(threadCount > 0 ? threadCount : DefaultThreadCount(), routines)) {}
Renderer::~Renderer() = default;

void Renderer::SetThreadCount(int threadCount) {
  const int n = threadCount > 0 ? threadCount : DefaultThreadCount();
  if (n != impl_->pool.Size()) impl_->pool.Resize(n);
}
int Renderer::ThreadCount() const { return impl_->pool.Size(); }

void Renderer::Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                     DWORD stencil, ColorBuffer* colorBuffer, DepthBuffer* depthBuffer) {
  ColorBuffer::Impl* cb = (flags & D3DCLEAR_TARGET) && colorBuffer ? colorBuffer->impl() : nullptr;
  DepthBuffer::Impl* db = (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && depthBuffer ? depthBuffer->impl() : nullptr;
  if (!cb && !db) return;
  // The viewport bounds every clear; rectangles cut it further.
  const D3DVIEWPORT8& vp = state.viewport;
  const int64_t vx0 = vp.X, vy0 = vp.Y, vx1 = vx0 + vp.Width, vy1 = vy0 + vp.Height;
  const bool whole = count == 0 || !rects;
  auto covers = [&](int width, int height) { return whole && vx0 <= 0 && vy0 <= 0 && vx1 >= width && vy1 >= height; };

  const uint32_t depthValue = db ? QuantiseDepth(z, db->depthBits) : 0;
  const uint8_t stencilValue = db && db->stencilBits ? static_cast<uint8_t>(stencil & ((1u << db->stencilBits) - 1)) : 0;
  const bool clearDepth = db && (flags & D3DCLEAR_ZBUFFER);
  const bool clearStencil = db && (flags & D3DCLEAR_STENCIL) && db->stencilBits > 0;

  // A clear of everything a buffer holds only marks its tiles; any other clear lands on the
  // pixels as they are, so the tiles still waiting take their clear first.
  if (cb && covers(cb->width, cb->height)) {
    cb->clearWord = cb->StoredWord(color);
    cb->pending.MarkAll();
    cb = nullptr;
  }
  if (db && !clearDepth && !clearStencil) db = nullptr;  // stencil asked of a format without it
  if (db && covers(db->width, db->height)) {
    // Tiles that wait for a part this clear leaves alone take their clear first.
    if ((db->clearsDepth && !clearDepth) || (db->clearsStencil && !clearStencil)) Settle(nullptr, depthBuffer);
    db->clearsDepth = clearDepth;
    db->clearsStencil = clearStencil;
    db->clearDepth = depthValue;
    db->clearStencil = stencilValue;
    db->pending.MarkAll();
    db = nullptr;
  }
  if (!cb && !db) return;
  Settle(cb ? colorBuffer : nullptr, db ? depthBuffer : nullptr);

  const uint32_t word = cb ? cb->StoredWord(color) : 0;
  auto clearRow = [&](const PixelRect& r, int y) {
    if (cb && y < cb->height) {
      const int x1 = std::min(r.x1, cb->width);
      if (r.x0 < x1) cb->FillRow(y, r.x0, x1, word);
    }
    if (db && y < db->height) {
      const int x1 = std::min(r.x1, db->width);
      if (r.x0 < x1) db->FillRow(y, r.x0, x1, clearDepth ? &depthValue : nullptr, clearStencil ? &stencilValue : nullptr);
    }
  };
  // Each area in turn, in bands of rows per task.
  constexpr int kBand = 16;
  auto clearArea = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    x0 = std::max(x0, vx0);
    y0 = std::max(y0, vy0);
    x1 = std::min(x1, vx1);
    y1 = std::min(y1, vy1);
    if (x0 >= x1 || y0 >= y1) return;
    const PixelRect r{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
    impl_->pool.Run((r.y1 - r.y0 + kBand - 1) / kBand, [&](int band) {
      const int y0 = r.y0 + band * kBand, y1 = std::min(r.y1, y0 + kBand);
      for (int y = y0; y < y1; ++y) clearRow(r, y);
    });
  };
  if (whole) {
    clearArea(vx0, vy0, vx1, vy1);
  } else {
    for (DWORD i = 0; i < count; ++i) clearArea(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  }
}

void Renderer::Settle(const ColorBuffer* colorBuffer, const DepthBuffer* depthBuffer) {
  ColorBuffer::Impl* cb = colorBuffer && colorBuffer->impl()->pending.any ? colorBuffer->impl() : nullptr;
  DepthBuffer::Impl* db = depthBuffer && depthBuffer->impl()->pending.any ? depthBuffer->impl() : nullptr;
  const int colorTiles = cb ? cb->pending.Count() : 0;
  const int depthTiles = db ? db->pending.Count() : 0;
  impl_->pool.Run(colorTiles + depthTiles, [&](int i) {
    if (i < colorTiles) {
      cb->FillTile(i);
    } else {
      db->FillTile(i - colorTiles);
    }
  });
  if (cb) cb->pending.any = false;
  if (db) db->pending.any = false;
}

void Renderer::Draw(const DeviceState& state, const DrawCall& call, ColorBuffer* target, DepthBuffer* depth) {
  if (!target || !call.vertices || call.vertexCount == 0) return;
  const DrawState s = DeriveDrawState(state, *target, depth, impl_->routines);
  if (s.x0 >= s.x1 || s.y0 >= s.y1) return;
  const bool triangles = TriangleCount(call) != 0;
  const uint32_t lines = LineCount(call);
  const uint32_t count = triangles ? TriangleCount(call) : lines ? lines : PointCount(call);
  if (count == 0) return;

  // Assembly, clipping, setup and binning in chunks of the draw; a tile reads the chunks in
  // order, so it sees its primitives in submission order.
  Impl& m = *impl_;
  const int tilesX = (s.x1 + kTileSize - 1) / kTileSize, tilesY = (s.y1 + kTileSize - 1) / kTileSize;
  const int tileCount = tilesX * tilesY;
  const int chunkCount = static_cast<int>((count + kSetupChunk - 1) / kSetupChunk);
  if (static_cast<int>(m.chunks.size()) < chunkCount) m.chunks.resize(chunkCount);
  if (m.projected.size() < call.vertexCount) m.projected.resize(call.vertexCount);
  m.pool.Run(static_cast<int>((call.vertexCount + kProjectChunk - 1) / kProjectChunk), [&](int c) {
    const uint32_t first = static_cast<uint32_t>(c) * kProjectChunk;
    ProjectVertices(s, call, first, std::min<uint32_t>(call.vertexCount, first + kProjectChunk), m.projected.data());
  });
  m.pool.Run(chunkCount, [&](int c) {
    Impl::Chunk& chunk = m.chunks[c];
    chunk.triangles.clear();
    chunk.pointsLines.clear();
    if (static_cast<int>(chunk.bins.size()) < tileCount) chunk.bins.resize(tileCount);
    for (int i = 0; i < tileCount; ++i) chunk.bins[i].clear();
    const uint32_t first = static_cast<uint32_t>(c) * kSetupChunk;
    const uint32_t last = std::min(count, first + kSetupChunk);
    for (uint32_t i = first; i < last; ++i) {
      if (triangles) {
        PrepareTriangle(s, call, m.projected.data(), i, &chunk.triangles);
      } else if (lines) {
        PrepareLine(s, call, m.projected.data(), i, &chunk.pointsLines);
      } else {
        PreparePoint(s, call, m.projected.data(), i, &chunk.pointsLines);
      }
    }
    auto bin = [&](const Triangle& t, uint32_t i) {
      for (int ty = t.minY / kTileSize; ty <= t.maxY / kTileSize; ++ty) {
        for (int tx = t.minX / kTileSize; tx <= t.maxX / kTileSize; ++tx) chunk.bins[ty * tilesX + tx].push_back(i);
      }
    };
    for (uint32_t i = 0; i < chunk.triangles.size(); ++i) bin(chunk.triangles[i], i);
    for (uint32_t i = 0; i < chunk.pointsLines.size(); ++i) bin(chunk.pointsLines[i].planes, i);
  });

  const RasterTarget rt{target->impl(), (s.depth.test || s.stencil.enable) && depth ? depth->impl() : nullptr};
  const SamplePattern& pattern = triangles ? CoveragePattern(s) : CentrePattern();
  // A tile still waiting for a clear takes it here, on the thread that draws it.
  PendingTiles* colorPending = rt.color->pending.any ? &rt.color->pending : nullptr;
  PendingTiles* depthPending = rt.depth && rt.depth->pending.any ? &rt.depth->pending : nullptr;
  m.pool.Run(tileCount, [&](int tile) {
    const int tx = tile % tilesX, ty = tile / tilesX;
    if (colorPending) {
      if (const int own = colorPending->At(tx, ty); own >= 0) rt.color->FillTile(own);
    }
    if (depthPending) {
      if (const int own = depthPending->At(tx, ty); own >= 0) rt.depth->FillTile(own);
    }
    const PixelRect rect{std::max(tx * kTileSize, s.x0), std::max(ty * kTileSize, s.y0),
                         std::min((tx + 1) * kTileSize, s.x1), std::min((ty + 1) * kTileSize, s.y1)};
    for (int c = 0; c < chunkCount; ++c) {
      const Impl::Chunk& chunk = m.chunks[c];
      for (uint32_t index : chunk.bins[tile]) {
        if (triangles) {
          const TriangleContext ctx = MakeTriangleContext(s, chunk.triangles[index], pattern);
          RasterTriangle(ctx, rt, rect);
        } else {
          const PointOrLine& p = chunk.pointsLines[index];
          RasterPointOrLine(MakeTriangleContext(s, p.planes, pattern), p, rt, rect);
        }
      }
    }
  });
  if (colorPending) colorPending->Recount();
  if (depthPending) depthPending->Recount();
}

void Renderer::ResolveToArgb(const ColorBuffer& buffer, uint32_t* argb, int pitchBytes) {
  Settle(&buffer, nullptr);
  const ColorBuffer::Impl& b = *buffer.impl();
  constexpr int kBand = 16;
  impl_->pool.Run((b.height + kBand - 1) / kBand, [&](int band) {
    for (int y = band * kBand; y < std::min(b.height, (band + 1) * kBand); ++y) {
      ResolveRowToArgb(b, y, reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(argb) + static_cast<size_t>(y) * pitchBytes));
    }
  });
}

void Renderer::ResolveToSurface(const ColorBuffer& buffer, uint32_t* frame, const ResolveSurface& surface,
                                const ViewPlacement& placement) {
  Settle(&buffer, nullptr);
  const ColorBuffer::Impl& b = *buffer.impl();
  const std::vector<int> columns = NearestColumns(placement, b.width);
  constexpr int kBand = 16;
  impl_->pool.Run((b.height + kBand - 1) / kBand, [&](int band) {
    ResolveRowsToSurface(b, frame, surface, placement, columns.data(), band * kBand, std::min(b.height, (band + 1) * kBand));
  });
}

}  // namespace d3d8::raster
