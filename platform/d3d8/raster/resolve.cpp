// The resolve: the box filter over a pixel's samples, and the rows of the surface a frame is shown
// on, scaled from it.
#include "platform/d3d8/raster/resolve.h"

#include <algorithm>

#include "platform/d3d8/raster/simd/simd_routines.h"
#include "platform/d3d8/raster/target_storage.h"

namespace d3d8::raster {

namespace {

// The best kernel this CPU runs, chosen once.
ResolveSpanFn SpanKernel() {
  static const ResolveSpanFn kernel = [] {
    const std::vector<ResolveKernel> simd = SimdResolveKernels();
    return simd.empty() ? ResolveSpanScalar : simd.front().span;
  }();
  return kernel;
}

// Columns [x0, x1) of row y.
void ResolveSpan(const ColorBuffer::Impl& buffer, int y, int x0, int x1, uint32_t* out) {
  if (buffer.samples > 1) {
    SpanKernel()(buffer, buffer.PixelIndex(x0, y), x1 - x0, out);
    return;
  }
  const uint8_t* row = buffer.Row(y);
  if (buffer.format == D3DFMT_R5G6B5) {
    const uint16_t* p = reinterpret_cast<const uint16_t*>(row);
    for (int x = x0; x < x1; ++x) out[x - x0] = R565ToArgb(p[x]);
  } else {
    const uint32_t* p = reinterpret_cast<const uint32_t*>(row);
    const uint32_t alpha = FormatHasAlpha(buffer.format) ? 0 : 0xFF000000u;
    for (int x = x0; x < x1; ++x) out[x - x0] = p[x] | alpha;
  }
}

}  // namespace

void ResolveSpanScalar(const ColorBuffer::Impl& buffer, size_t first, int count, uint32_t* out) {
  const int n = buffer.samples;
  for (int j = 0; j < count; ++j) {
    const size_t i = first + j;
    out[j] = buffer.uniform[i] ? buffer.pixels[i] : AverageSamples(buffer.sampled.data() + i * n, n);
  }
}

void ResolveRowToArgb(const ColorBuffer::Impl& buffer, int y, uint32_t* out) {
  ResolveSpan(buffer, y, 0, buffer.width, out);
}

void ResolveRectToArgb(const ColorBuffer::Impl& buffer, int x0, int y0, int x1, int y1, uint32_t* frame,
                       int pitchWords) {
  for (int y = y0; y < y1; ++y) ResolveSpan(buffer, y, x0, x1, frame + static_cast<ptrdiff_t>(y) * pitchWords + x0);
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
  thread_local std::vector<uint32_t> scaled;
  scaled.resize(static_cast<size_t>(placement.width));
  int y = placement.y + FirstShowing(firstRow, placement.height, buffer.height);
  for (int row = firstRow; row < endRow; ++row) {
    const uint32_t* argb = frame + static_cast<size_t>(row) * buffer.width;
    const int end = placement.y + FirstShowing(row + 1, placement.height, buffer.height);
    if (y == end) continue;  // a frame row no surface row shows
    const uint32_t* shown = argb;
    if (!sameWidth) {
      for (int x = 0; x < placement.width; ++x) scaled[static_cast<size_t>(x)] = argb[columns[x]];
      shown = scaled.data();
    }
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
      } else {
        surface.pack(surface.packer, shown, placement.width, out + left);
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
