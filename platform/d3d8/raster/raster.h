// The rasteriser: finds the covered samples of a triangle inside a rectangle of pixels and hands
// them to the draw's pixel routine.
#pragma once

#include "platform/d3d8/raster/pixel_routine.h"

namespace d3d8::raster {

// Pixels [x0, x1) x [y0, y1); the triangle's own box is applied on top.
struct PixelRect {
  int x0, y0, x1, y1;
};

// Incremental edge functions; per row the span where some sample can be inside and the span where
// every sample is, exact from row to row, the per-sample tests only between them; runs of covered
// pixels go to the draw's routine.
void RasterTriangle(const TriangleContext& ctx, const RasterTarget& target, const PixelRect& rect);

}  // namespace d3d8::raster
