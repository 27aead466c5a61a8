// Copies between colour surfaces: blocks of pixels from one image to another, converted between
// the colour formats the rasteriser stores, and from a multisampled colour buffer through the
// resolve's box filter.
#pragma once

#include <cstdint>

#include "platform/d3d8/raster/targets.h"

namespace d3d8::raster {

// Single-sample pixels in memory: rows of A8R8G8B8, X8R8G8B8 or R5G6B5.
struct ImageRows {
  uint8_t* bits;
  int pitch;  // bytes per row
  int width;
  int height;
  D3DFORMAT format;
};

// The rows of a single-sample colour buffer (its Bits() as an image).
ImageRows RowsOf(ColorBuffer& buffer);

// Copies the width x height block at (sx, sy) of the source to (dx, dy) of the destination; both
// blocks lie inside their images, which are not the same memory. Same formats copy the bytes as
// they are; otherwise each pixel goes through 0xAARRGGBB (alpha 255 from a format without it),
// in `scratch`, which then holds at least `width` words.
void CopyPixels(const ImageRows& source, int sx, int sy, const ImageRows& destination, int dx, int dy, int width,
                int height, uint32_t* scratch);
// The same from a colour buffer of any sample count, each pixel the box filter of its samples.
// `scratch` holds at least the source's width in words.
void ResolvePixels(const ColorBuffer& source, int sx, int sy, const ImageRows& destination, int dx, int dy,
                   int width, int height, uint32_t* scratch);

}  // namespace d3d8::raster
