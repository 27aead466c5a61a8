// The resolve: the box filter over a pixel's samples, and the rows of the surface a frame is shown
// on, scaled from it.
#include "platform/d3d8/raster/resolve.h"

#include <algorithm>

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

// Pixels [x0, x1) of row y, pixel x0 to out[0].
void ResolveSpanToArgb(const ColorBuffer::Impl& buffer, int y, int x0, int x1, uint32_t* out) {
  const int w = x1 - x0;
  if (buffer.samples > 1) {
    const int n = buffer.samples;
    AverageSpan(buffer.SampleRow(y) + static_cast<size_t>(x0) * n, n, w, out);
    return;
  }
  const uint8_t* row = buffer.Row(y);
  if (buffer.format == D3DFMT_R5G6B5) {
    const uint16_t* p = reinterpret_cast<const uint16_t*>(row) + x0;
    for (int x = 0; x < w; ++x) out[x] = R565ToArgb(p[x]);
  } else {
    const uint32_t* p = reinterpret_cast<const uint32_t*>(row) + x0;
    const uint32_t alpha = FormatHasAlpha(buffer.format) ? 0 : 0xFF000000u;
    for (int x = 0; x < w; ++x) out[x] = p[x] | alpha;
  }
}

}  // namespace

void AverageSpanScalar(const uint32_t* words, int samples, int count, uint32_t* out) {
  // The common counts get loops of fixed length.
  switch (samples) {
    case 2: AverageRow<2>(words, count, samples, out); break;
    case 4: AverageRow<4>(words, count, samples, out); break;
    case 8: AverageRow<8>(words, count, samples, out); break;
    case 16: AverageRow<16>(words, count, samples, out); break;
    default: AverageRow<0>(words, count, samples, out); break;
  }
}

void ResolveRowToArgb(const ColorBuffer::Impl& buffer, int y, uint32_t* out) {
  ResolveSpanToArgb(buffer, y, 0, buffer.width, out);
}

void ResolveRectToArgb(const ColorBuffer::Impl& buffer, int x0, int y0, int x1, int y1, uint32_t* frame,
                       int pitchWords) {
  for (int y = y0; y < y1; ++y) {
    ResolveSpanToArgb(buffer, y, x0, x1, frame + static_cast<ptrdiff_t>(y) * pitchWords + x0);
  }
}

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

int FirstShowing(int row, int scaledSize, int size) {
  // NearestSource(i) >= row exactly when (2i + 1) * size >= 2 * scaledSize * row.
  const int64_t excess = 2 * int64_t{scaledSize} * row - size;
  if (excess <= 0) return 0;
  return static_cast<int>((excess + 2 * int64_t{size} - 1) / (2 * int64_t{size}));
}

void ResolveRowsToSurface(const ColorBuffer::Impl& buffer, uint32_t* frame, const ResolveSurface& surface,
                          const ViewPlacement& placement, const int* columns, int firstRow, int endRow) {
  ResolveRectToArgb(buffer, 0, firstRow, buffer.width, endRow, frame, buffer.width);
  ShowRowsOnSurface(buffer, frame, surface, placement, columns, firstRow, endRow);
}

void ShowRowsOnSurface(const ColorBuffer::Impl& buffer, const uint32_t* frame, const ResolveSurface& surface,
                       const ViewPlacement& placement, const int* columns, int firstRow, int endRow) {
  const size_t bytesPerPixel = static_cast<size_t>(surface.bytesPerPixel);
  const size_t rowBytes = static_cast<size_t>(surface.width) * bytesPerPixel;
  const auto surfaceRow = [&](int y) { return surface.pixels + static_cast<ptrdiff_t>(y) * surface.pitch; };
  // The bars above and below the placement go with the first and the last frame row.
  if (firstRow == 0) {
    for (int y = 0; y < placement.y; ++y) std::fill_n(surfaceRow(y), rowBytes, uint8_t{0});
  }
  if (endRow == buffer.height) {
    for (int y = placement.y + placement.height; y < surface.height; ++y) std::fill_n(surfaceRow(y), rowBytes, uint8_t{0});
  }
  const bool sameWidth = placement.width == buffer.width;
  const bool copied = sameWidth && buffer.samples == 1 && buffer.format == surface.storedAs;
  const size_t left = static_cast<size_t>(placement.x) * bytesPerPixel;
  const size_t right = static_cast<size_t>(placement.x + placement.width) * bytesPerPixel;
  int y = placement.y + FirstShowing(firstRow, placement.height, buffer.height);
  for (int row = firstRow; row < endRow; ++row) {
    const uint32_t* argb = frame + static_cast<size_t>(row) * buffer.width;
    const int end = placement.y + FirstShowing(row + 1, placement.height, buffer.height);
    if (y == end) continue;  // a frame row no surface row shows
    // A row shown twice or more (an enlargement) is packed once.
    const uint8_t* first = surfaceRow(y) + left;
    for (const int begin = y; y < end; ++y) {
      uint8_t* out = surfaceRow(y);
      std::fill_n(out, left, uint8_t{0});
      std::fill_n(out + right, rowBytes - right, uint8_t{0});
      if (y > begin) {
        std::copy_n(first, right - left, out + left);
      } else if (copied) {
        std::copy_n(buffer.Row(row), right - left, out + left);
      } else if (sameWidth) {
        surface.pack(surface.packer, argb, placement.width, out + left);
      } else {
        // A scaled row is gathered and packed a piece at a time on the stack: this runs on the
        // workers, which take no memory and make no thread-local object (the C library ends the
        // process when it cannot register one's destructor).
        constexpr int kPiece = 256;
        uint32_t piece[kPiece];
        for (int x = 0; x < placement.width; x += kPiece) {
          const int n = std::min(kPiece, placement.width - x);
          for (int i = 0; i < n; ++i) piece[i] = argb[columns[x + i]];
          surface.pack(surface.packer, piece, n, out + left + static_cast<size_t>(x) * bytesPerPixel);
        }
      }
    }
  }
}

std::vector<int> NearestColumns(const ViewPlacement& placement, int width) {
  std::vector<int> columns(static_cast<size_t>(std::max(placement.width, 0)));
  for (int x = 0; x < placement.width; ++x) columns[static_cast<size_t>(x)] = NearestSource(x, placement.width, width);
  return columns;
}

void ColorBuffer::ResolveToArgb(uint32_t* argb, int pitchBytes) const {
  impl_->Settle();
  for (int y = 0; y < impl_->height; ++y) {
    ResolveRowToArgb(*impl_, y, reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(argb) + static_cast<size_t>(y) * pitchBytes));
  }
}

}  // namespace d3d8::raster
