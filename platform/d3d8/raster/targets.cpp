// Colour and depth buffers: allocation, the accessors the device uses, and the formats and sample
// counts they can hold.
#include <algorithm>

#include "platform/d3d8/raster/simd/simd_fill.h"
#include "platform/d3d8/raster/target_storage.h"

namespace d3d8::raster {

namespace {

// A count of 0 (no multisampling) becomes 1, so the row and sample offsets can multiply by it.
int ClampSamples(int samples) { return std::clamp(samples, 1, 16); }

}  // namespace

// ---- ColorBuffer -------------------------------------------------------------------------------

ColorBuffer::ColorBuffer(int width, int height, D3DFORMAT format, int samples) : impl_(std::make_unique<Impl>()) {
  Impl& b = *impl_;
  // A negative size becomes 0, which leaves the storage empty and gives no tiles, so later fills
  // have nothing to walk.
  b.width = std::max(width, 0);
  b.height = std::max(height, 0);
  b.format = format;
  b.samples = ClampSamples(samples);
  b.bytesPerPixel = (format == D3DFMT_R5G6B5) ? 2 : 4;
  b.pitch = b.width * b.bytesPerPixel;
  if (b.samples == 1) {
    b.rows.assign(static_cast<size_t>(b.pitch) * b.height, 0);
  } else {
    // Samples are kept already rounded to the format, so for X8R8G8B8 and R5G6B5 the initial black
    // is 0xFF000000, not 0. Single-sample rows can start as zero bytes because their alpha is
    // supplied on reading.
    b.sampled.assign(static_cast<size_t>(b.width) * b.height * b.samples, QuantiseArgb(0, format));
  }
  b.pending.Size(b.width, b.height);
}

// Draws held for a buffer that goes away are run first: they may have written another buffer too.
ColorBuffer::~ColorBuffer() {
  if (impl_->pending.held) impl_->pending.held->RunHeldDraws();
}
int ColorBuffer::Width() const { return impl_->width; }
int ColorBuffer::Height() const { return impl_->height; }
D3DFORMAT ColorBuffer::Format() const { return impl_->format; }
int ColorBuffer::Samples() const { return impl_->samples; }
uint8_t* ColorBuffer::Bits() {
  if (impl_->samples > 1) return nullptr;
  // Must come before the pointer is handed out: a tile still waiting would be filled later, over
  // whatever the caller had written there.
  impl_->Settle();
  return impl_->rows.data();
}
bool ColorBuffer::Holds(const uint8_t* pixels) const {
  // The null test matters for an empty buffer, whose data() may itself be null and would then
  // match.
  return impl_->samples == 1 && pixels != nullptr && pixels == impl_->rows.data();
}
int ColorBuffer::Pitch() const { return impl_->samples == 1 ? impl_->pitch : 0; }

uint32_t ColorBuffer::Impl::StoredWord(D3DCOLOR color) const {
  // Only single-sample R5G6B5 stores the 16-bit word; with more samples the colour is rounded
  // through 565 but stays 32-bit. For example 0xFF808080 becomes 0x8410 in the first case and
  // 0xFF848284 in the second.
  if (samples == 1 && bytesPerPixel == 2) return ArgbTo565(color);
  return QuantiseArgb(color, format);
}

void ColorBuffer::Impl::FillRow(int y, int x0, int x1, uint32_t word) {
  const size_t count = static_cast<size_t>(x1 - x0);
  if (samples > 1) {
    // A pixel's samples lie side by side, so both offset and count scale by them: columns 64 to
    // 128 at 4 samples are 256 words starting at word 256 of the row.
    FillWords(SampleRow(y) + static_cast<size_t>(x0) * samples, count * samples, word);
  } else if (bytesPerPixel == 2) {
    FillHalfWords(reinterpret_cast<uint16_t*>(Row(y)) + x0, count, static_cast<uint16_t>(word));
  } else {
    FillWords(reinterpret_cast<uint32_t*>(Row(y)) + x0, count, word);
  }
}

namespace {

// The pixels of a tile, clipped to the buffer.
struct TileRect {
  // x1 and y1 are exclusive.
  int x0, y0, x1, y1;
};
TileRect RectOfTile(const PendingTiles& tiles, int tile, int width, int height) {
  // Tiles are numbered row by row. In a 150 x 100 buffer tilesX is 3, so tile 5 is column 2, row
  // 1: it starts at (128, 64) and is clipped to end at (150, 100).
  const int x0 = tile % tiles.tilesX * kTileSize, y0 = tile / tiles.tilesX * kTileSize;
  return {x0, y0, std::min(width, x0 + kTileSize), std::min(height, y0 + kTileSize)};
}

}  // namespace

void ColorBuffer::Impl::FillTile(int tile) {
  if (!pending.waiting[tile]) return;
  const TileRect r = RectOfTile(pending, tile, width, height);
  for (int y = r.y0; y < r.y1; ++y) FillRow(y, r.x0, r.x1, clearWord);
  // Just this tile's flag is dropped. pending.any may stay true with no tile left waiting, which
  // costs Settle a scan but changes no pixels.
  pending.waiting[tile] = 0;
}

void ColorBuffer::Impl::Settle() {
  if (pending.held) pending.held->RunHeldDraws();
  // Tested after the held draws have run, since drawing into a tile fills it first and may leave
  // fewer waiting.
  if (!pending.any) return;
  for (int tile = 0; tile < pending.Count(); ++tile) FillTile(tile);
  pending.any = false;
}

// ---- DepthBuffer -------------------------------------------------------------------------------

namespace {

// Sets both outputs for any format, falling back to 24 bits of depth without stencil. The
// constructor relies on this to decide whether a stencil plane exists.
void DepthFormatBits(D3DFORMAT format, int* depthBits, int* stencilBits) {
  switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: *depthBits = 16; *stencilBits = 0; break;
    case D3DFMT_D15S1: *depthBits = 15; *stencilBits = 1; break;
    case D3DFMT_D24S8: *depthBits = 24; *stencilBits = 8; break;
    case D3DFMT_D24X4S4: *depthBits = 24; *stencilBits = 4; break;
    case D3DFMT_D32: *depthBits = 32; *stencilBits = 0; break;
    default: *depthBits = 24; *stencilBits = 0; break;  // D24X8
  }
}

}  // namespace

DepthBuffer::DepthBuffer(int width, int height, D3DFORMAT format, int samples) : impl_(std::make_unique<Impl>()) {
  Impl& b = *impl_;
  b.width = std::max(width, 0);
  b.height = std::max(height, 0);
  b.format = format;
  b.samples = ClampSamples(samples);
  DepthFormatBits(format, &b.depthBits, &b.stencilBits);
  const size_t count = static_cast<size_t>(b.width) * b.height * b.samples;
  b.depth.assign(count, 0);
  // Stencil takes a whole byte per sample even for 1 or 4 bits; without stencil bits the plane
  // stays empty.
  if (b.stencilBits > 0) b.stencil.assign(count, 0);
  b.pending.Size(b.width, b.height);
}

void DepthBuffer::Impl::FillRow(int y, int x0, int x1, const uint32_t* depthValue, const uint8_t* stencilValue) {
  const size_t first = static_cast<size_t>(x0) * samples, count = static_cast<size_t>(x1 - x0) * samples;
  if (depthValue) FillWords(DepthRow(y) + first, count, *depthValue);
  // A null value leaves its plane untouched. The stencilBits test keeps a stencil clear from
  // writing into the empty plane of a format that has none.
  if (stencilValue && stencilBits > 0) FillBytes(StencilRow(y) + first, count, *stencilValue);
}

void DepthBuffer::Impl::FillTile(int tile) {
  if (!pending.waiting[tile]) return;
  const TileRect r = RectOfTile(pending, tile, width, height);
  for (int y = r.y0; y < r.y1; ++y) {
    // One waiting flag covers both planes, so the clears flags choose which are written: a waiting
    // depth-only clear must preserve the stored stencil.
    FillRow(y, r.x0, r.x1, clearsDepth ? &clearDepth : nullptr, clearsStencil ? &clearStencil : nullptr);
  }
  pending.waiting[tile] = 0;
}

void DepthBuffer::Impl::Settle() {
  if (pending.held) pending.held->RunHeldDraws();
  if (!pending.any) return;
  for (int tile = 0; tile < pending.Count(); ++tile) FillTile(tile);
  pending.any = false;
}

DepthBuffer::~DepthBuffer() {
  // Runs while impl_ is still alive, as members are destroyed after this body. Waiting clears are
  // simply dropped, since nobody can read them any more.
  if (impl_->pending.held) impl_->pending.held->RunHeldDraws();
}
int DepthBuffer::Width() const { return impl_->width; }
int DepthBuffer::Height() const { return impl_->height; }
D3DFORMAT DepthBuffer::Format() const { return impl_->format; }
int DepthBuffer::Samples() const { return impl_->samples; }

// ---- Abilities ---------------------------------------------------------------------------------

bool SupportsRenderTarget(D3DFORMAT format) {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5;
}

// A format added here also needs its own case in DepthFormatBits, or it is stored as 24-bit depth
// without stencil.
bool SupportsDepthFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D32: return true;
    default: return false;
  }
}

bool SupportsMultisample(D3DFORMAT format, D3DMULTISAMPLE_TYPE type) {
  if (type == D3DMULTISAMPLE_NONE) return true;
  // Type 1 is no sample count and is refused. The unsigned cast turns a negative value into a huge
  // one, which fails the upper test; 16 is also where ClampSamples stops.
  if (static_cast<uint32_t>(type) < 2 || static_cast<uint32_t>(type) > 16) return false;
  return SupportsRenderTarget(format) || SupportsDepthFormat(format);
}

}  // namespace d3d8::raster
