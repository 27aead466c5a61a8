// The front half of a draw: triangle i of a draw call assembled from its vertices, rejected by
// outcodes, clipped where it crosses the frustum and set up in fixed point. Every rasteriser
// draws what this gives.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d8/raster/draw_call.h"
#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/setup.h"

namespace d3d8::raster {

// Appends the triangles that triangle i of the call leaves after clipping (none when it is culled
// or lies outside; several when clipping cuts it into a fan), in drawing order.
void PrepareTriangle(const DrawState& s, const DrawCall& call, uint32_t i, std::vector<Triangle>* out);

// A vertex of a draw as setup reads it, converted once for every triangle that shares it.
struct ProjectedVertex {
  uint32_t outcode;     // the clip planes it lies outside of, kNotFinite for a position that is
                        // not finite; 0 for pre-transformed vertices
  ScreenVertex screen;  // its screen position where the outcode is 0 (unset elsewhere)
  FixedPosition fixed;  // Fix(screen) where the outcode is 0 (unset elsewhere)
};
constexpr uint32_t kNotFinite = 1u << 31;

// Vertices [first, last) of the call.
void ProjectVertices(const DrawState& s, const DrawCall& call, uint32_t first, uint32_t last, ProjectedVertex* out);

// PrepareTriangle with the call's vertices projected beforehand (`projected` holds every vertex
// of the call); the same triangles, bit for bit.
void PrepareTriangle(const DrawState& s, const DrawCall& call, const ProjectedVertex* projected, uint32_t i,
                     std::vector<Triangle>* out);

}  // namespace d3d8::raster
