// The Renderer: sets up and bins each draw when it is called (assembly, clipping, setup on the
// calling side in chunks) and holds it; runs the frame's held draws tile by tile (the clear, the
// draws, the resolve) when the pixels are needed.
#include "platform/d3d8/raster/renderer.h"

#include <sched.h>

#include <algorithm>
#include <span>

#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/points_lines.h"
#include "platform/d3d8/raster/primitive_assembly.h"
#include "platform/d3d8/raster/raster.h"
#include "platform/d3d8/raster/simd/simd_fill.h"
#include "platform/d3d8/raster/target_storage.h"
#include "platform/d3d8/raster/thread_pool.h"
#include "platform/d3d8/raster/triangles.h"

namespace d3d8::raster {

namespace {

// Tiles (kTileSize) have a fixed size whatever the thread count, and each tile draws its
// triangles in submission order, so the image never depends on how tiles are shared out.
// Triangles set up per task.
constexpr uint32_t kSetupChunk = 256;
// Vertices converted to screen space per task.
constexpr uint32_t kProjectChunk = 256;

// One worker per core the process may run on: a process confined to two cores (a container, a
// CPU set) gets two workers, not one per core of the machine.
int DefaultThreadCount() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The resolved colour of a pixel whose samples all hold the stored word: the average of equal
// samples is the sample.
uint32_t ResolvedWord(const ColorBuffer::Impl& b, uint32_t word) {
  if (b.samples == 1 && b.bytesPerPixel == 2) return R565ToArgb(word);
  return FormatHasAlpha(b.format) ? word : word | 0xFF000000u;
}

template <typename T>
size_t CapacityBytes(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

}  // namespace

struct Renderer::Impl final : HeldDraws {
  Impl(int threads, PixelRoutines routines, size_t frameBytes)
      : pool(threads), routines(routines), frameBytes(frameBytes) {}
  ~Impl() { Release(); }

  // The triangles (or points and lines) one setup task made, and for each tile they touch the
  // ones that touch it.
  struct Chunk {
    std::vector<Triangle> triangles;
    std::vector<PointOrLine> pointsLines;
    int tx0 = 0, ty0 = 0, tx1 = 0, ty1 = 0;  // the tiles touched: [tx0, tx1) x [ty0, ty1)
    // Per tile of that box, row by row, where its primitives start in `binned`; one more entry
    // ends the last.
    std::vector<uint32_t> binStart;
    std::vector<uint32_t> binned;  // indices into triangles or pointsLines, tile by tile, in submission order

    void Bin();
    std::span<const uint32_t> TrianglesOf(int tx, int ty) const {
      if (tx < tx0 || tx >= tx1 || ty < ty0 || ty >= ty1) return {};
      const size_t box = static_cast<size_t>(ty - ty0) * (tx1 - tx0) + (tx - tx0);
      return {binned.data() + binStart[box], binned.data() + binStart[box + 1]};
    }
    size_t Bytes() const {
      return CapacityBytes(triangles) + CapacityBytes(pointsLines) + CapacityBytes(binStart) + CapacityBytes(binned);
    }
  };
  // A held draw: its own copy of the state, and its chunks [firstChunk, endChunk).
  struct HeldDraw {
    DrawState state;
    RasterTarget target;
    const SamplePattern* pattern;
    bool triangles;  // else points or lines
    int firstChunk, endChunk;
  };
  // What each tile does after the held draws.
  struct TileEnd {
    bool fillColor = false, fillDepth = false;  // a tile still waiting takes its clear
    uint32_t* argb = nullptr;  // a tile that no longer waits resolves into these rows
    int pitchWords = 0;
  };

  void RunHeldDraws() override { RunTiles(color, depth, TileEnd{}); }
  // Every tile of the buffers (either may be null): the held draws when they write them, then `end`.
  void RunTiles(ColorBuffer::Impl* cb, DepthBuffer::Impl* db, const TileEnd& end);
  bool Holds(const ColorBuffer::Impl* cb, const DepthBuffer::Impl* db) const {
    return (cb && cb == color) || (db && db == depth);
  }
  // The rest of a resolve into `argb` after RunTiles, in bands of rows: the tiles still waiting
  // take the resolved clear colour, single-sample pixels are converted (a copy, which gains
  // nothing from the tiles' cache and streams better by rows), and every row goes onto the
  // surface when there is one.
  void FinishResolve(const ColorBuffer::Impl& b, uint32_t* argb, int pitchWords, const ResolveSurface* surface,
                     const ViewPlacement* placement);
  // Lets go of the held draws and of the buffers.
  void Release();

  ThreadPool pool;
  PixelRoutines routines;
  const size_t frameBytes;
  // The frame: draws held since the pixels were last needed, all into one colour buffer and at
  // most one depth buffer. Chunks past usedChunks keep their storage for the next draws.
  ColorBuffer::Impl* color = nullptr;
  DepthBuffer::Impl* depth = nullptr;
  std::vector<HeldDraw> draws;
  std::vector<Chunk> chunks;
  int usedChunks = 0;
  size_t heldBytes = 0;  // what the held draws and their chunks take
  std::vector<ProjectedVertex> projected;  // the draw's vertices, each converted once
};

void Renderer::Impl::Chunk::Bin() {
  binned.clear();
  // A chunk holds one kind: a draw is of triangles, of lines or of points.
  const uint32_t count = static_cast<uint32_t>(triangles.size() + pointsLines.size());
  const auto extent = [&](uint32_t i) -> const Triangle& {
    return triangles.empty() ? pointsLines[i].planes : triangles[i];
  };
  if (count == 0) {
    tx0 = ty0 = tx1 = ty1 = 0;
    binStart.assign(1, 0);
    return;
  }
  // Boxes lie inside the viewport, at x, y >= 0: tiles by shifts. Most triangles touch a single
  // tile, which takes no loop.
  constexpr int kTileShift = 6;
  static_assert(kTileSize == 1 << kTileShift);
  tx0 = ty0 = INT32_MAX;
  tx1 = ty1 = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const Triangle& t = extent(i);
    tx0 = std::min(tx0, t.minX >> kTileShift);
    ty0 = std::min(ty0, t.minY >> kTileShift);
    tx1 = std::max(tx1, (t.maxX >> kTileShift) + 1);
    ty1 = std::max(ty1, (t.maxY >> kTileShift) + 1);
  }
  const int boxWidth = tx1 - tx0;
  binStart.assign(static_cast<size_t>(boxWidth) * (ty1 - ty0) + 1, 0);
  auto eachTile = [&](const Triangle& t, auto visit) {
    const int x0 = (t.minX >> kTileShift) - tx0, x1 = (t.maxX >> kTileShift) - tx0;
    const int y0 = (t.minY >> kTileShift) - ty0, y1 = (t.maxY >> kTileShift) - ty0;
    if ((x0 == x1) & (y0 == y1)) {
      visit(y0 * boxWidth + x0);
      return;
    }
    for (int ty = y0; ty <= y1; ++ty) {
      for (int tx = x0; tx <= x1; ++tx) visit(ty * boxWidth + tx);
    }
  };
  // Counted, summed to where each tile's list ends, then filled from the back so that each
  // list comes out in submission order and binStart ends up at the starts.
  for (uint32_t i = 0; i < count; ++i) eachTile(extent(i), [&](int box) { ++binStart[box + 1]; });
  for (size_t i = 1; i < binStart.size(); ++i) binStart[i] += binStart[i - 1];
  binned.resize(binStart.back());
  for (size_t i = 0; i < binStart.size() - 1; ++i) binStart[i] = binStart[i + 1];
  for (uint32_t i = count; i-- > 0;) eachTile(extent(i), [&](int box) { binned[--binStart[box]] = i; });
}

void Renderer::Impl::Release() {
  if (color) color->pending.held = nullptr;
  if (depth) depth->pending.held = nullptr;
  color = nullptr;
  depth = nullptr;
  draws.clear();
  usedChunks = 0;
  heldBytes = 0;
}

void Renderer::Impl::RunTiles(ColorBuffer::Impl* cb, DepthBuffer::Impl* db, const TileEnd& end) {
  const bool withDraws = !draws.empty() && Holds(cb, db);
  if (withDraws && ((cb && cb != color) || (db && db != depth))) {
    RunHeldDraws();  // the frame's own buffers first, then the ones asked for
    RunTiles(cb, db, end);
    return;
  }
  if (withDraws) {
    cb = color;  // the draws write both
    if (depth) db = depth;
  }
  const int tilesX = std::max(cb ? cb->pending.tilesX : 0, db ? db->pending.tilesX : 0);
  const int colorRows = cb ? (cb->height + kTileSize - 1) / kTileSize : 0;
  const int depthRows = db ? (db->height + kTileSize - 1) / kTileSize : 0;
  const int tilesY = std::max(colorRows, depthRows);
  const bool colorWaits = cb && cb->pending.any, depthWaits = db && db->pending.any;
  pool.Run(tilesX * tilesY, [&](int tile) {
    const int tx = tile % tilesX, ty = tile / tilesX;
    const int colorTile = cb ? cb->pending.At(tx, ty) : -1;
    const int depthTile = db ? db->pending.At(tx, ty) : -1;
    const PixelRect rect{tx * kTileSize, ty * kTileSize, (tx + 1) * kTileSize, (ty + 1) * kTileSize};
    if (withDraws) {
      for (const HeldDraw& d : draws) {
        const DrawState& s = d.state;
        const PixelRect clipped{std::max(rect.x0, s.x0), std::max(rect.y0, s.y0), std::min(rect.x1, s.x1),
                                std::min(rect.y1, s.y1)};
        if (clipped.x0 >= clipped.x1 || clipped.y0 >= clipped.y1) continue;
        for (int c = d.firstChunk; c < d.endChunk; ++c) {
          const Chunk& chunk = chunks[c];
          const std::span<const uint32_t> bin = chunk.TrianglesOf(tx, ty);
          if (bin.empty()) continue;
          // The tile takes its clear where a draw first reaches it, on this thread.
          if (colorWaits) cb->FillTile(colorTile);
          if (d.target.depth && depthWaits && depthTile >= 0) db->FillTile(depthTile);
          for (uint32_t index : bin) {
            if (d.triangles) {
              RasterTriangle(MakeTriangleContext(s, chunk.triangles[index], *d.pattern), d.target, clipped);
            } else {
              const PointOrLine& p = chunk.pointsLines[index];
              RasterPointOrLine(MakeTriangleContext(s, p.planes, *d.pattern), p, d.target, clipped);
            }
          }
        }
      }
    }
    if (end.fillColor && colorTile >= 0 && colorWaits) cb->FillTile(colorTile);
    if (end.fillDepth && depthTile >= 0 && depthWaits) db->FillTile(depthTile);
    if (end.argb && colorTile >= 0 && !(colorWaits && cb->pending.waiting[colorTile])) {
      ResolveRectToArgb(*cb, rect.x0, rect.y0, std::min(rect.x1, cb->width), std::min(rect.y1, cb->height), end.argb,
                        end.pitchWords);
    }
  });
  if (colorWaits) cb->pending.Recount();
  if (depthWaits) db->pending.Recount();
  if (withDraws) Release();
}

void Renderer::Impl::FinishResolve(const ColorBuffer::Impl& b, uint32_t* argb, int pitchWords,
                                   const ResolveSurface* surface, const ViewPlacement* placement) {
  const std::vector<int> columns = surface ? NearestColumns(*placement, b.width) : std::vector<int>{};
  const uint32_t word = ResolvedWord(b, b.clearWord);
  constexpr int kBand = 16;  // a divisor of kTileSize: a band lies in one row of tiles
  pool.Run((b.height + kBand - 1) / kBand, [&](int band) {
    const int y0 = band * kBand, y1 = std::min(b.height, y0 + kBand);
    for (int tx = 0; tx < b.pending.tilesX; ++tx) {
      const int x0 = tx * kTileSize, x1 = std::min(b.width, x0 + kTileSize);
      if (b.pending.any && b.pending.waiting[b.pending.At(tx, y0 / kTileSize)]) {
        for (int y = y0; y < y1; ++y) {
          FillWords(argb + static_cast<ptrdiff_t>(y) * pitchWords + x0, static_cast<size_t>(x1 - x0), word);
        }
      } else if (b.samples == 1) {
        ResolveRectToArgb(b, x0, y0, x1, y1, argb, pitchWords);
      }
    }
    if (surface) ShowRowsOnSurface(b, argb, *surface, *placement, columns.data(), y0, y1);
  });
}

Renderer::Renderer(int threadCount, PixelRoutines routines, size_t frameBytes)
    : impl_(std::make_unique<Impl>(threadCount > 0 ? threadCount : DefaultThreadCount(), routines, frameBytes)) {}
Renderer::~Renderer() = default;

void Renderer::SetThreadCount(int threadCount) {
  const int n = threadCount > 0 ? threadCount : DefaultThreadCount();
  if (n != impl_->pool.Size()) impl_->pool.Resize(n);
}
int Renderer::ThreadCount() const { return impl_->pool.Size(); }

void Renderer::RunTasks(int taskCount, void (*call)(const void* task, int index), const void* task) {
  impl_->pool.Run(taskCount, [&](int i) { call(task, i); });
}

size_t Renderer::HeldBytes() const { return impl_->heldBytes; }

void Renderer::Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                     DWORD stencil, ColorBuffer* colorBuffer, DepthBuffer* depthBuffer) {
  ColorBuffer::Impl* cb = (flags & D3DCLEAR_TARGET) && colorBuffer ? colorBuffer->impl() : nullptr;
  DepthBuffer::Impl* db = (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && depthBuffer ? depthBuffer->impl() : nullptr;
  if (!cb && !db) return;
  // The held draws come before the clear: they reach the pixels first.
  if (impl_->Holds(cb, db)) impl_->RunHeldDraws();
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
  ColorBuffer::Impl* cb = colorBuffer ? colorBuffer->impl() : nullptr;
  DepthBuffer::Impl* db = depthBuffer ? depthBuffer->impl() : nullptr;
  if (!impl_->Holds(cb, db) && !(cb && cb->pending.any) && !(db && db->pending.any)) return;
  Impl::TileEnd end;
  end.fillColor = cb != nullptr;
  end.fillDepth = db != nullptr;
  impl_->RunTiles(cb, db, end);
}

void Renderer::SettleReadersOf(const TextureView& texture) {
  Impl& m = *impl_;
  for (const Impl::HeldDraw& d : m.draws) {
    for (int i = 0; i < d.state.stageCount; ++i) {
      if (d.state.stages[i].texture == &texture) {
        m.RunHeldDraws();
        return;
      }
    }
  }
}

void Renderer::Finish() { impl_->RunHeldDraws(); }

void Renderer::Draw(const DeviceState& state, const DrawCall& call, ColorBuffer* target, DepthBuffer* depth) {
  if (!target || !call.vertices || call.vertexCount == 0) return;
  Impl& m = *impl_;
  const DrawState s = DeriveDrawState(state, *target, depth, m.routines);
  if (s.x0 >= s.x1 || s.y0 >= s.y1) return;
  const bool triangles = TriangleCount(call) != 0;
  const uint32_t lines = LineCount(call);
  const uint32_t count = triangles ? TriangleCount(call) : lines ? lines : PointCount(call);
  if (count == 0) return;
  const RasterTarget rt{target->impl(), (s.depth.test || s.stencil.enable) && depth ? depth->impl() : nullptr};
  // A frame holds draws into one colour and one depth buffer.
  if (!m.draws.empty() && (rt.color != m.color || (rt.depth && m.depth && rt.depth != m.depth))) m.RunHeldDraws();

  // Assembly, clipping, setup and binning in chunks of the draw; a tile reads the chunks in
  // order, so it sees its primitives in submission order.
  const int chunkCount = static_cast<int>((count + kSetupChunk - 1) / kSetupChunk);
  const int firstChunk = m.usedChunks;
  if (static_cast<int>(m.chunks.size()) < firstChunk + chunkCount) m.chunks.resize(firstChunk + chunkCount);
  if (m.projected.size() < call.vertexCount) m.projected.resize(call.vertexCount);
  m.pool.Run(static_cast<int>((call.vertexCount + kProjectChunk - 1) / kProjectChunk), [&](int c) {
    const uint32_t first = static_cast<uint32_t>(c) * kProjectChunk;
    ProjectVertices(s, call, first, std::min<uint32_t>(call.vertexCount, first + kProjectChunk), m.projected.data());
  });
  m.pool.Run(chunkCount, [&](int c) {
    Impl::Chunk& chunk = m.chunks[firstChunk + c];
    chunk.triangles.clear();
    chunk.pointsLines.clear();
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
    chunk.Bin();
  });
  // Held from here on: a failure above leaves the frame as it was.
  m.draws.push_back(Impl::HeldDraw{s, rt, triangles ? &CoveragePattern(s) : &CentrePattern(), triangles, firstChunk,
                                   firstChunk + chunkCount});
  m.usedChunks = firstChunk + chunkCount;
  m.heldBytes += sizeof(Impl::HeldDraw);
  for (int c = firstChunk; c < m.usedChunks; ++c) m.heldBytes += m.chunks[c].Bytes();
  m.color = rt.color;
  rt.color->pending.held = &m;
  if (rt.depth) {
    m.depth = rt.depth;
    rt.depth->pending.held = &m;
  }
  if (m.heldBytes > m.frameBytes) m.RunHeldDraws();
}

void Renderer::ResolveToArgb(const ColorBuffer& buffer, uint32_t* argb, int pitchBytes) {
  Impl::TileEnd end;
  end.argb = buffer.Samples() > 1 ? argb : nullptr;  // multisampled tiles resolve in cache
  end.pitchWords = pitchBytes / 4;
  impl_->RunTiles(buffer.impl(), nullptr, end);
  impl_->FinishResolve(*buffer.impl(), argb, end.pitchWords, nullptr, nullptr);
}

void Renderer::ResolveToSurface(const ColorBuffer& buffer, uint32_t* frame, const ResolveSurface& surface,
                                const ViewPlacement& placement) {
  const ColorBuffer::Impl& b = *buffer.impl();
  Impl::TileEnd end;
  end.argb = b.samples > 1 ? frame : nullptr;  // multisampled tiles resolve in cache
  end.pitchWords = b.width;
  // A frame whose stored rows are the surface's pixels is copied from the rows: they must hold the clear.
  end.fillColor = b.samples == 1 && b.format == surface.storedAs && placement.width == b.width;
  impl_->RunTiles(buffer.impl(), nullptr, end);
  impl_->FinishResolve(b, frame, b.width, &surface, &placement);
}

}  // namespace d3d8::raster
