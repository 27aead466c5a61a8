/*
 * Copies pixel blocks one row at a time, with 0xAARRGGBB words in the caller's scratch row as the
 * common form between formats. A single-sample source is decoded into that row just when the
 * formats differ, while a colour buffer is resolved into it whatever its format; both routes then
 * end in the same encoder. Rectangles are not clipped here, so the caller must do that first.
 */
#include "platform/d3d8/raster/surface_copy.h"

#include <cstring>

#include "platform/d3d8/raster/resolve.h"
#include "platform/d3d8/raster/target_storage.h"

namespace d3d8::raster {
namespace {

int BytesPerPixel(D3DFORMAT format) { return format == D3DFMT_R5G6B5 ? 2 : 4; }

uint8_t* PixelAt(const ImageRows& image, int x, int y) {
  return image.bits + static_cast<ptrdiff_t>(y) * image.pitch + static_cast<ptrdiff_t>(x) * BytesPerPixel(image.format);
}

void DecodeRow(const uint8_t* pixels, D3DFORMAT format, int count, uint32_t* argb) {
  if (format == D3DFMT_R5G6B5) {
    for (int x = 0; x < count; ++x) {
      uint16_t p;
      // Copied through memcpy because a row's address and pitch need not be aligned for 16-bit
      // access.
      std::memcpy(&p, pixels + 2 * x, sizeof p);
      argb[x] = R565ToArgb(p);
    }
    return;
  }
  std::memcpy(argb, pixels, sizeof(uint32_t) * count);
  // The top byte of an X8R8G8B8 pixel may hold anything, so it is forced to 255 before an A8R8G8B8
  // destination can store it as alpha.
  if (!FormatHasAlpha(format)) {
    for (int x = 0; x < count; ++x) argb[x] |= 0xFF000000u;
  }
}

void EncodeRow(const uint32_t* argb, int count, D3DFORMAT format, uint8_t* pixels) {
  if (format == D3DFMT_R5G6B5) {
    for (int x = 0; x < count; ++x) {
      const uint16_t p = ArgbTo565(argb[x]);
      std::memcpy(pixels + 2 * x, &p, sizeof p);
    }
    return;
  }
  for (int x = 0; x < count; ++x) {
    const uint32_t p = QuantiseArgb(argb[x], format);
    std::memcpy(pixels + 4 * x, &p, sizeof p);
  }
}

}  // namespace

ImageRows RowsOf(ColorBuffer& buffer) {
  return ImageRows{buffer.Bits(), buffer.Pitch(), buffer.Width(), buffer.Height(), buffer.Format()};
}

void CopyPixels(const ImageRows& source, int sx, int sy, const ImageRows& destination, int dx, int dy, int width,
                int height, uint32_t* scratch) {
  for (int row = 0; row < height; ++row) {
    const uint8_t* from = PixelAt(source, sx, sy + row);
    uint8_t* to = PixelAt(destination, dx, dy + row);
    if (source.format == destination.format) {
      std::memcpy(to, from, static_cast<size_t>(width) * BytesPerPixel(source.format));
    } else {
      DecodeRow(from, source.format, width, scratch);
      EncodeRow(scratch, width, destination.format, to);
    }
  }
}

void ResolvePixels(const ColorBuffer& source, int sx, int sy, const ImageRows& destination, int dx, int dy,
                   int width, int height, uint32_t* scratch) {
  source.impl()->Settle();  // the draws held for it and the clears waiting in its tiles
  for (int row = 0; row < height; ++row) {
    // The resolve fills scratch from source column 0, not from sx. That is why the encoder starts
    // at scratch + sx and scratch is sized by the source's width.
    ResolveRowToArgb(*source.impl(), sy + row, scratch);
    EncodeRow(scratch + sx, width, destination.format, PixelAt(destination, dx, dy + row));
  }
}

}  // namespace d3d8::raster
