// The resolve: a colour buffer's samples box-filtered into 0xAARRGGBB words, and from those into
// the pixels of the surface the frame is shown on, scaled onto a placement with black around it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d8/raster/targets.h"

namespace d3d8::raster {

// Where a frame lands on the surface it is shown on, in its pixels: scaled to width x height at (x, y).
struct ViewPlacement {
  int x, y, width, height;
};
// The largest placement of a width x height frame on a view that keeps the frame's aspect ratio,
// centred, with black bars on two sides; the whole view where the sizes are equal.
ViewPlacement Letterbox(int width, int height, int viewWidth, int viewHeight);
// The frame pixel (row or column) under the centre of pixel `index` of a `size` scaled to
// `scaledSize`.
int NearestSource(int index, int scaledSize, int size);

// The first of `scaledSize` pixels whose NearestSource is `row` or later (scaledSize for `size`):
// the pixels [FirstShowing(r), FirstShowing(r + 1)) show frame pixel r.
int FirstShowing(int row, int scaledSize, int size);

// The box filter of `count` pixels whose `samples` words (2 to 16) each lie side by side from
// `words`, into 0xAARRGGBB words: each channel's mean over the samples, rounded to nearest with
// halves up. The scalar reference, and the same on the widest SIMD target the CPU runs (chosen at
// run time; the reference where there is none), bit for bit.
void AverageSpanScalar(const uint32_t* words, int samples, int count, uint32_t* out);
void AverageSpan(const uint32_t* words, int samples, int count, uint32_t* out);

// One row of the box-filtered resolve into 0xAARRGGBB words.
void ResolveRowToArgb(const ColorBuffer::Impl& buffer, int y, uint32_t* out);

// Pixels [x0, x1) x [y0, y1) box-filtered into 0xAARRGGBB, pixel (x, y) to frame[y * pitchWords + x].
// The tiles inside the rectangle must have taken their clear: it does not settle.
void ResolveRectToArgb(const ColorBuffer::Impl& buffer, int x0, int y0, int x1, int y1, uint32_t* frame,
                       int pitchWords);

// The surface a frame is shown on, as the resolve sees it: rows of pixels in a layout the caller
// knows, which `pack` fills from 0xAARRGGBB words (`packer` is its own argument). Black is all bits
// 0. `storedAs` names the render-target format whose stored rows are the surface's pixels as they
// are (rows of such a frame are copied), D3DFMT_UNKNOWN for none.
struct ResolveSurface {
  uint8_t* pixels;
  int pitch;  // bytes per row
  int width;
  int height;
  int bytesPerPixel;
  D3DFORMAT storedAs;
  void (*pack)(const void* packer, const uint32_t* argb, int count, uint8_t* pixels);
  const void* packer;
};

// Frame rows [firstRow, endRow) resolved into `frame` (0xAARRGGBB, the buffer's width a row), and
// every row of the surface that shows them: each pixel of the placement takes the frame pixel under
// its centre, `columns` naming the frame column of each placement column (NearestColumns). The
// rest of a row is black, and so are the rows above the placement (with row 0) and below it (with
// the last row). The placement lies inside the surface. Calls for disjoint rows touch disjoint
// memory, so callers may split the rows over threads.
void ResolveRowsToSurface(const ColorBuffer::Impl& buffer, uint32_t* frame, const ResolveSurface& surface,
                          const ViewPlacement& placement, const int* columns, int firstRow, int endRow);
// The same from frame rows already resolved.
void ShowRowsOnSurface(const ColorBuffer::Impl& buffer, const uint32_t* frame, const ResolveSurface& surface,
                       const ViewPlacement& placement, const int* columns, int firstRow, int endRow);
std::vector<int> NearestColumns(const ViewPlacement& placement, int width);

}  // namespace d3d8::raster
