// A colour with 0..255 channels, as the pixel stages compute it.
#pragma once

#include <cstdint>

namespace d3d8::raster {

struct Color {
  int32_t r, g, b, a;
};

inline Color Unpack(uint32_t argb) {
  return Color{static_cast<int32_t>((argb >> 16) & 0xFF), static_cast<int32_t>((argb >> 8) & 0xFF),
               static_cast<int32_t>(argb & 0xFF), static_cast<int32_t>(argb >> 24)};
}

inline uint32_t Pack(const Color& c) {
  return (static_cast<uint32_t>(c.a) << 24) | (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) |
         static_cast<uint32_t>(c.b);
}

// v / 255 rounded as (v + 127) / 255 is, without the division; exact for 0 <= v <= 65662.
inline int32_t Div255(int32_t v) { return ((v + 128) + ((v + 128) >> 8)) >> 8; }

// a * b / 255 for channels in 0..255, rounded to nearest.
inline int32_t Mul255(int32_t a, int32_t b) { return Div255(a * b); }

inline int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace d3d8::raster
