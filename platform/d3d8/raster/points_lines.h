// The front and back half of drawing points and lines: primitive i of a draw call assembled,
// rejected or clipped, set up, and its pixels (line_rules.h) handed to the draw's pixel routine
// with the same planes and write-out as a triangle's.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d8/raster/draw_call.h"
#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/line_rules.h"
#include "platform/d3d8/raster/pixel_routine.h"
#include "platform/d3d8/raster/raster.h"
#include "platform/d3d8/raster/setup.h"
#include "platform/d3d8/raster/triangles.h"

namespace d3d8::raster {

struct PointOrLine {
  bool point;
  FixedSegment segment;  // a line's ends (unused for a point, whose pixel is the box)
  Triangle planes;       // the planes its pixels read and the box of pixels it may draw
};

// Appends what point i or line i of the call leaves after clipping (nothing when it lies
// outside), in drawing order; `projected` holds every vertex of the call (ProjectVertices).
void PreparePoint(const DrawState& s, const DrawCall& call, const ProjectedVertex* projected, uint32_t i,
                  std::vector<PointOrLine>* out);
void PrepareLine(const DrawState& s, const DrawCall& call, const ProjectedVertex* projected, uint32_t i,
                 std::vector<PointOrLine>* out);

// The primitive's pixels inside the rectangle, every sample covered, through the draw's routine;
// ctx is made with CentrePattern(), so every sample takes the centre's depth.
void RasterPointOrLine(const TriangleContext& ctx, const PointOrLine& p, const RasterTarget& target,
                       const PixelRect& rect);

}  // namespace d3d8::raster
