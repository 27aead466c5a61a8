// The vertex as it leaves vertex processing (fixed-function or a vertex shader) and enters
// primitive assembly, clipping and rasterisation.
#pragma once

#include <cstdint>

namespace d3d8::raster {

constexpr int kMaxTexCoordSets = 8;

struct ShadedVertex {
  // Clip space (x, y, z, w) with 0 <= z <= w inside the view volume. For pre-transformed
  // (D3DFVF_XYZRHW) draws: screen x, y in pixels, z in [0, 1] and 1/w ("rhw").
  float position[4];
  float diffuse[4];   // r, g, b, a; clamped to [0, 1] by vertex processing
  float specular[4];  // r, g, b, a; clamped to [0, 1] by vertex processing
  float texcoord[kMaxTexCoordSets][4];
  float fog;  // the fog factor, 1 for none and 0 for all fog (oFog, or the specular alpha)
  float pointSize;
};

}  // namespace d3d8::raster
