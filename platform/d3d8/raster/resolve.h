// The resolve: a colour buffer's samples box-filtered into 0xAARRGGBB words, or into a window
// surface's pixels, scaled onto a placement with black around it. The only part of the raster
// stage that knows a window surface (win32::PixelView).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d8/raster/targets.h"
#include "platform/win32/window_system.h"

namespace d3d8::raster {

// Where a frame lands on a window surface, in its pixels: scaled to width x height at (x, y).
struct ViewPlacement {
  int x, y, width, height;
};
// The largest placement of a width x height frame on a view that keeps the frame's aspect ratio,
// centred, with black bars on two sides; the whole view where the sizes are equal.
ViewPlacement Letterbox(int width, int height, int viewWidth, int viewHeight);
// The frame pixel (row or column) under the centre of pixel `index` of a `size` scaled to
// `scaledSize`.
int NearestSource(int index, int scaledSize, int size);

// One row of the box-filtered resolve into 0xAARRGGBB words.
void ResolveRowToArgb(const ColorBuffer::Impl& buffer, int y, uint32_t* out);
// Rows [firstRow, endRow) of a window surface (16 or 32 bits with channel masks) from the resolve:
// each pixel of the placement takes the frame pixel under its centre, `columns` naming the frame
// column of each placement column (NearestColumns); the rest of the row is black. The placement
// lies inside the view. Rows are independent, so callers may split them over threads.
void ResolveRowsToView(const ColorBuffer::Impl& buffer, const win32::PixelView& view, const ViewPlacement& placement,
                       const int* columns, int firstRow, int endRow);
std::vector<int> NearestColumns(const ViewPlacement& placement, int width);

}  // namespace d3d8::raster
