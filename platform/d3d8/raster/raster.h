// The rasteriser: finds the covered samples of a triangle inside a rectangle of pixels and hands
// each covered pixel to the pixel pipeline.
#pragma once

#include "platform/d3d8/raster/pixel_pipeline.h"

namespace d3d8::raster {

// Pixels [x0, x1) x [y0, y1); the triangle's own box is applied on top.
struct PixelRect {
  int x0, y0, x1, y1;
};

// Incremental edge functions, whole-pixel accept and reject before the
// per-sample tests, spans trimmed per row.
void RasterTriangle(const TriangleContext& ctx, const RasterTarget& target, const PixelRect& rect);

}  // namespace d3d8::raster
