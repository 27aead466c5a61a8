// One pixel of one triangle: interpolation at the pixel centre, the texture stages, the alpha
// test, the depth and stencil tests per sample, blending and the colour writes. Both rasterisers
// call this for every pixel they find covered, so they agree bit for bit.
#pragma once

#include <cstdint>

#include "platform/d3d8/raster/color.h"
#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/sample_pattern.h"
#include "platform/d3d8/raster/setup.h"
#include "platform/d3d8/raster/target_storage.h"

namespace d3d8::raster {

struct RasterTarget {
  ColorBuffer::Impl* color;
  DepthBuffer::Impl* depth;  // null without a depth buffer
};

// What every pixel of a triangle shares.
struct TriangleContext {
  const DrawState* state;
  const Triangle* tri;
  const SamplePattern* pattern;  // the target's sample positions (all at the centre when
                                 // multisampling is switched off)
  float zOffset[kMaxSamples];    // depth at each sample minus depth at the pixel centre
};

TriangleContext MakeTriangleContext(const DrawState& state, const Triangle& tri, const SamplePattern& pattern);

// The shaded colour of the pixel whose centre is (fx, fy) from the triangle's anchor.
Color ShadePixel(const DrawState& s, const Triangle& t, float fx, float fy);

// Processes pixel (x, y) whose samples in `coverage` (bit i = sample i) lie inside the triangle.
void ProcessPixel(const TriangleContext& ctx, const RasterTarget& target, int x, int y, uint32_t coverage);

// The same for up to kMaxSpan pixels (xs[i], ys[i]) at once, stage by stage over the whole run,
// with the arithmetic of ProcessPixel (so the image is the same bit for bit).
constexpr int kMaxSpan = 64;
void ProcessSpan(const TriangleContext& ctx, const RasterTarget& target, const int* xs, const int* ys,
                 const uint32_t* coverage, int count);

// Opaque draws without stencil or alpha test whose stages only select or modulate the diffuse
// colour, the factor and point-sampled textures: the same as ProcessSpan, a pixel at a time
// through every step.
bool TakesSimpleSpan(const DrawState& s);
void ProcessSpanSimple(const TriangleContext& ctx, const RasterTarget& target, const int* xs, const int* ys,
                       const uint32_t* coverage, int count);

// log2 of texels per pixel step at a pixel, for stages whose filter or mip level depends on it.
float LevelOfDetail(const Triangle& t, const StageState& st, float u, float v, float w);

// The pattern a draw's coverage uses: the target's, or the centre for every sample when
// multisampling is off.
const SamplePattern& CoveragePattern(const DrawState& s);

}  // namespace d3d8::raster
