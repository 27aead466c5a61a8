// The resolve: the box filter over a pixel's samples, and the rows of a window surface scaled
// from the frame.
#include "platform/d3d8/raster/resolve.h"

#include <algorithm>
#include <bit>

#include "platform/d3d8/raster/target_storage.h"

namespace d3d8::raster {

namespace {

// Average of a pixel's samples, channel by channel, rounded to nearest. Two channels add up in
// each half of a 32-bit word (16 samples of 255 stay below 2^16).
template <int kSamples>
uint32_t AverageSamples(const uint32_t* s, int n) {
  if constexpr (kSamples > 0) n = kSamples;
  uint32_t rb = 0, ag = 0;
  for (int i = 0; i < n; ++i) {
    rb += s[i] & 0x00FF00FFu;
    ag += (s[i] >> 8) & 0x00FF00FFu;
  }
  const uint32_t half = static_cast<uint32_t>(n) / 2, un = static_cast<uint32_t>(n);
  const uint32_t a = ((ag >> 16) + half) / un, r = ((rb >> 16) + half) / un;
  const uint32_t g = ((ag & 0xFFFF) + half) / un, b = ((rb & 0xFFFF) + half) / un;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

template <int kSamples>
void AverageRow(const uint32_t* s, int width, int n, uint32_t* out) {
  for (int x = 0; x < width; ++x) out[x] = AverageSamples<kSamples>(s + static_cast<size_t>(x) * n, n);
}

// An 8-bit channel placed under a channel mask of a window surface.
uint32_t PlaceChannel(uint32_t c8, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const uint32_t maxValue = mask >> shift;
  return ((c8 * maxValue + 127) / 255) << shift;
}

}  // namespace

void ResolveRowToArgb(const ColorBuffer::Impl& buffer, int y, uint32_t* out) {
  const int w = buffer.width;
  if (buffer.samples > 1) {
    const uint32_t* s = buffer.SampleRow(y);
    const int n = buffer.samples;
    // The common counts get loops of fixed length.
    switch (n) {
      case 2: AverageRow<2>(s, w, n, out); break;
      case 4: AverageRow<4>(s, w, n, out); break;
      case 8: AverageRow<8>(s, w, n, out); break;
      case 16: AverageRow<16>(s, w, n, out); break;
      default: AverageRow<0>(s, w, n, out); break;
    }
    return;
  }
  const uint8_t* row = buffer.Row(y);
  if (buffer.format == D3DFMT_R5G6B5) {
    const uint16_t* p = reinterpret_cast<const uint16_t*>(row);
    for (int x = 0; x < w; ++x) out[x] = R565ToArgb(p[x]);
  } else {
    const uint32_t* p = reinterpret_cast<const uint32_t*>(row);
    const uint32_t alpha = FormatHasAlpha(buffer.format) ? 0 : 0xFF000000u;
    for (int x = 0; x < w; ++x) out[x] = p[x] | alpha;
  }
}

namespace {

// 0xAARRGGBB words into a window surface's 16 or 32-bit pixels.
void StoreRow(const uint32_t* argb, int count, uint8_t* dst, const win32::PixelFormat& f) {
  if (f.bitsPerPixel == 32) {
    uint32_t* out = reinterpret_cast<uint32_t*>(dst);
    if (f.redMask == 0x00FF0000u && f.greenMask == 0x0000FF00u && f.blueMask == 0x000000FFu) {
      for (int x = 0; x < count; ++x) out[x] = argb[x] | 0xFF000000u;
    } else {
      for (int x = 0; x < count; ++x) {
        const uint32_t c = argb[x];
        out[x] = PlaceChannel((c >> 16) & 0xFF, f.redMask) | PlaceChannel((c >> 8) & 0xFF, f.greenMask) |
                 PlaceChannel(c & 0xFF, f.blueMask);
      }
    }
  } else if (f.bitsPerPixel == 16) {
    uint16_t* out = reinterpret_cast<uint16_t*>(dst);
    for (int x = 0; x < count; ++x) {
      const uint32_t c = argb[x];
      out[x] = static_cast<uint16_t>(PlaceChannel((c >> 16) & 0xFF, f.redMask) |
                                     PlaceChannel((c >> 8) & 0xFF, f.greenMask) | PlaceChannel(c & 0xFF, f.blueMask));
    }
  }
}

}  // namespace

int NearestSource(int index, int scaledSize, int size) {
  return static_cast<int>((2 * int64_t{index} + 1) * size / (2 * int64_t{scaledSize}));
}

ViewPlacement Letterbox(int width, int height, int viewWidth, int viewHeight) {
  if (width <= 0 || height <= 0 || viewWidth <= 0 || viewHeight <= 0) return {0, 0, 0, 0};
  // Width-bound when the view is relatively taller than the frame; rounded to the nearest pixel.
  int scaledWidth = viewWidth, scaledHeight = viewHeight;
  if (int64_t{viewWidth} * height <= int64_t{viewHeight} * width) {
    scaledHeight = static_cast<int>((2 * int64_t{height} * viewWidth + width) / (2 * int64_t{width}));
  } else {
    scaledWidth = static_cast<int>((2 * int64_t{width} * viewHeight + height) / (2 * int64_t{height}));
  }
  scaledWidth = std::max(scaledWidth, 1);
  scaledHeight = std::max(scaledHeight, 1);
  return {(viewWidth - scaledWidth) / 2, (viewHeight - scaledHeight) / 2, scaledWidth, scaledHeight};
}

void ResolveRowsToView(const ColorBuffer::Impl& buffer, const win32::PixelView& view, const ViewPlacement& placement,
                       const int* columns, int firstRow, int endRow) {
  const win32::PixelFormat& f = view.format;
  const size_t bytesPerPixel = static_cast<size_t>(f.bitsPerPixel / 8);
  const bool sameWidth = placement.width == buffer.width;
  const bool straight = sameWidth && buffer.samples == 1 && f.bitsPerPixel == 16 && buffer.format == D3DFMT_R5G6B5 &&
                        f.redMask == 0xF800 && f.greenMask == 0x07E0 && f.blueMask == 0x001F;
  thread_local std::vector<uint32_t> line, scaled;
  line.resize(static_cast<size_t>(buffer.width));
  scaled.resize(static_cast<size_t>(placement.width));
  int resolvedRow = -1;  // rows shown twice or more (an upscale) are resolved once
  for (int y = firstRow; y < endRow; ++y) {
    uint8_t* dst = view.pixels + static_cast<size_t>(y) * view.pitch;
    if (y < placement.y || y >= placement.y + placement.height) {
      std::fill_n(dst, static_cast<size_t>(view.width) * bytesPerPixel, uint8_t{0});
      continue;
    }
    std::fill_n(dst, static_cast<size_t>(placement.x) * bytesPerPixel, uint8_t{0});
    const size_t right = static_cast<size_t>(placement.x + placement.width);
    std::fill_n(dst + right * bytesPerPixel, (static_cast<size_t>(view.width) - right) * bytesPerPixel, uint8_t{0});
    uint8_t* out = dst + static_cast<size_t>(placement.x) * bytesPerPixel;
    const int sourceRow = NearestSource(y - placement.y, placement.height, buffer.height);
    if (straight) {
      std::copy_n(buffer.Row(sourceRow), static_cast<size_t>(buffer.width) * 2, out);
      continue;
    }
    if (sourceRow != resolvedRow) {
      ResolveRowToArgb(buffer, sourceRow, line.data());
      resolvedRow = sourceRow;
    }
    const uint32_t* argb = line.data();
    if (!sameWidth) {
      for (int x = 0; x < placement.width; ++x) scaled[static_cast<size_t>(x)] = line[static_cast<size_t>(columns[x])];
      argb = scaled.data();
    }
    StoreRow(argb, placement.width, out, f);
  }
}

std::vector<int> NearestColumns(const ViewPlacement& placement, int width) {
  std::vector<int> columns(static_cast<size_t>(std::max(placement.width, 0)));
  for (int x = 0; x < placement.width; ++x) columns[static_cast<size_t>(x)] = NearestSource(x, placement.width, width);
  return columns;
}

void ColorBuffer::ResolveToArgb(uint32_t* argb, int pitchBytes) const {
  for (int y = 0; y < impl_->height; ++y) {
    ResolveRowToArgb(*impl_, y, reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(argb) + static_cast<size_t>(y) * pitchBytes));
  }
}

}  // namespace d3d8::raster
