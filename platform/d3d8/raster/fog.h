// Fog: the factor f of a depth under each fog mode (1 keeps the colour, 0 is all fog), and the
// blend of a pixel's colour towards the fog colour by it. Vertex processing computes f per vertex
// (D3DRS_FOGVERTEXMODE); the pixel routines compute it per pixel from depth (D3DRS_FOGTABLEMODE)
// or interpolate the vertices' own.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/raster/color.h"

namespace d3d8::raster {

struct FogParameters {
  uint8_t mode = D3DFOG_NONE;  // D3DFOG_NONE: no fog
  float start = 0.0f, end = 1.0f, density = 1.0f;
};

// LINEAR: (end - d) / (end - start); EXP: e^-(density d); EXP2: e^-((density d)^2); clamped to
// [0, 1]. A linear range of no length fogs everything from its start on.
inline float FogFactor(const FogParameters& p, float d) {
  float f = 1.0f;
  switch (p.mode) {
    case D3DFOG_LINEAR:
      f = p.end == p.start ? (d < p.start ? 1.0f : 0.0f) : (p.end - d) / (p.end - p.start);
      break;
    case D3DFOG_EXP:
      f = std::exp(-p.density * d);
      break;
    case D3DFOG_EXP2:
      f = std::exp(-(p.density * d) * (p.density * d));
      break;
    default: break;
  }
  return std::min(std::max(0.0f, f), 1.0f);  // max(0, NaN) is 0: all fog
}

// f * colour + (1 - f) * fog on 8-bit channels, with f as 0..255; alpha is the colour's own.
inline Color BlendFog(Color c, uint32_t factor255, uint32_t fogArgb) {
  const int32_t f = static_cast<int32_t>(factor255), g = 255 - f;
  auto mix = [f, g](int32_t a, int32_t b) { return Div255(a * f + b * g); };
  const Color fog = Unpack(fogArgb);
  return Color{mix(c.r, fog.r), mix(c.g, fog.g), mix(c.b, fog.b), c.a};
}

}  // namespace d3d8::raster
