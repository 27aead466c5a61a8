// The storage behind ColorBuffer and DepthBuffer, and the conversions between 8-bit channels and
// the render-target formats. Shared by the output stage, the clears and the resolve.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/d3d8/raster/targets.h"

namespace d3d8::raster {

// Draws work in square screen tiles; a clear of a whole buffer is kept per tile until the tile is
// first drawn (then filled on the thread that draws it, while it is in cache) or read.
constexpr int kTileSize = 64;

// Whoever holds draws into a buffer that have not reached its pixels yet (the renderer's frame,
// recorded until something needs the pixels).
class HeldDraws {
 public:
  virtual void RunHeldDraws() = 0;  // every held draw reaches the pixels; the holder lets go

 protected:
  ~HeldDraws() = default;
};

// The tiles of a buffer that still wait for its last clear, and the draws held for it.
struct PendingTiles {
  std::vector<uint8_t> waiting;  // per tile, row by row: 1 while the tile waits
  int tilesX = 0;
  bool any = false;  // some tile waits
  HeldDraws* held = nullptr;  // set while draws into the buffer are held

  void Size(int width, int height) {
    tilesX = (width + kTileSize - 1) / kTileSize;
    waiting.assign(static_cast<size_t>(tilesX) * ((height + kTileSize - 1) / kTileSize), 0);
  }
  void MarkAll() {
    std::fill(waiting.begin(), waiting.end(), uint8_t{1});
    any = !waiting.empty();
  }
  int Count() const { return static_cast<int>(waiting.size()); }
  // The index of the tile at tile column tx, row ty, or -1 past the buffer.
  int At(int tx, int ty) const {
    const int index = ty * tilesX + tx;
    return tx < tilesX && index < Count() ? index : -1;
  }
  void Recount() { any = std::find(waiting.begin(), waiting.end(), uint8_t{1}) != waiting.end(); }
};

// Colour samples. One sample: rows in the target's own format (4 or 2 bytes a pixel), so that a
// lock can hand them out. More samples: one 0xAARRGGBB word per sample, a pixel's samples
// side by side, already rounded to the target's precision (so blending reads what is stored).
struct ColorBuffer::Impl {
  int width = 0;
  int height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  int samples = 1;
  int bytesPerPixel = 4;  // of the single-sample rows
  int pitch = 0;
  std::vector<uint8_t> rows;       // samples == 1
  std::vector<uint32_t> sampled;   // samples > 1: (y * width + x) * samples + s
  PendingTiles pending;
  uint32_t clearWord = 0;  // what the waiting tiles take (StoredWord)

  // A colour as this buffer stores it: 0xAARRGGBB rounded to the format, or the 16-bit R5G6B5 word.
  uint32_t StoredWord(D3DCOLOR color) const;
  // Every sample of columns [x0, x1) of row y set to a StoredWord.
  void FillRow(int y, int x0, int x1, uint32_t word);
  void FillTile(int tile);  // a waiting tile takes the clear and waits no more
  void Settle();            // every held draw run and every waiting tile filled

  uint32_t* SampleRow(int y) { return sampled.data() + static_cast<size_t>(y) * width * samples; }
  const uint32_t* SampleRow(int y) const { return sampled.data() + static_cast<size_t>(y) * width * samples; }
  uint8_t* Row(int y) { return rows.data() + static_cast<size_t>(y) * pitch; }
  const uint8_t* Row(int y) const { return rows.data() + static_cast<size_t>(y) * pitch; }
};

// Depth samples hold the quantised depth (depthBits wide) in 32 bits, so compares are integer
// compares and EQUAL finds the value written before; stencil, when the format has it, sits in its
// own plane with the same indexing: (y * width + x) * samples + s.
struct DepthBuffer::Impl {
  int width = 0;
  int height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  int samples = 1;
  int depthBits = 24;
  int stencilBits = 0;
  std::vector<uint32_t> depth;
  std::vector<uint8_t> stencil;
  PendingTiles pending;
  bool clearsDepth = false, clearsStencil = false;  // what the waiting tiles take
  uint32_t clearDepth = 0;
  uint8_t clearStencil = 0;

  // Every sample of columns [x0, x1) of row y set: the depth, the stencil, or both.
  void FillRow(int y, int x0, int x1, const uint32_t* depthValue, const uint8_t* stencilValue);
  void FillTile(int tile);
  void Settle();  // every held draw run and every waiting tile filled

  uint32_t* DepthRow(int y) { return depth.data() + static_cast<size_t>(y) * width * samples; }
  uint8_t* StencilRow(int y) { return stencil.data() + static_cast<size_t>(y) * width * samples; }
};

// How a colour buffer stores its samples, which decides the write-out.
enum class TargetLayout : uint8_t {
  Rows32,   // one sample, X8R8G8B8 or A8R8G8B8 rows
  Rows565,  // one sample, R5G6B5 rows
  Samples,  // several samples, a 0xAARRGGBB word each
};

inline TargetLayout LayoutOf(const ColorBuffer::Impl& b) {
  if (b.samples > 1) return TargetLayout::Samples;
  return b.bytesPerPixel == 2 ? TargetLayout::Rows565 : TargetLayout::Rows32;
}

inline bool FormatHasAlpha(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8; }

// 8-bit channel to n bits and back, rounding to nearest.
inline uint32_t To5(uint32_t c) { return (c * 31 + 127) / 255; }
inline uint32_t To6(uint32_t c) { return (c * 63 + 127) / 255; }
inline uint32_t From5(uint32_t c) { return (c * 255 + 15) / 31; }
inline uint32_t From6(uint32_t c) { return (c * 255 + 31) / 63; }

inline uint16_t ArgbTo565(uint32_t argb) {
  return static_cast<uint16_t>((To5((argb >> 16) & 0xFF) << 11) | (To6((argb >> 8) & 0xFF) << 5) |
                               To5(argb & 0xFF));
}
inline uint32_t R565ToArgb(uint32_t p) {
  return 0xFF000000u | (From5((p >> 11) & 31) << 16) | (From6((p >> 5) & 63) << 8) | From5(p & 31);
}

// The value a colour has once stored in the format, as 0xAARRGGBB (formats without alpha read 1).
inline uint32_t QuantiseArgb(uint32_t argb, D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R5G6B5: return R565ToArgb(ArgbTo565(argb));
    case D3DFMT_X8R8G8B8: return argb | 0xFF000000u;
    default: return argb;
  }
}

// Depth in [0, 1] to the stored integer of a buffer with `bits` of depth (NaN reads as 0). Up to
// 24 bits the float product is exact to within the rounding of its last bit.
inline uint32_t QuantiseDepth(float z, int bits) {
  const float clamped = std::min(std::max(0.0f, z), 1.0f);  // max(0, NaN) is 0
  if (bits > 24) return static_cast<uint32_t>(static_cast<double>(clamped) * 4294967295.0 + 0.5);
  const float maxValue = static_cast<float>((1u << bits) - 1);
  return static_cast<uint32_t>(static_cast<int32_t>(clamped * maxValue + 0.5f));
}

}  // namespace d3d8::raster
