// Texture sampling: addressing modes, point and linear filtering, mip level choice.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/d3d8/raster/color.h"
#include "platform/d3d8/raster/draw_state.h"

namespace d3d8::raster {

// floor(f) as an int, with NaN and far-out values pinned to a large finite range (written with
// min and max so that loops over it vectorise; max(-1e9, NaN) is -1e9).
inline int FloorToInt(float f) {
  const float pinned = std::min(std::max(-1.0e9f, f), 1.0e9f);
  const int i = static_cast<int>(pinned);
  return i - (pinned < static_cast<float>(i) ? 1 : 0);
}

// Texel index i of a row or column of `size` texels under an addressing mode; -1 for the border.
inline int AddressTexel(int i, int size, uint8_t mode) {
  if (i >= 0 && i < size) return i;
  switch (mode) {
    case D3DTADDRESS_WRAP: {
      if ((size & (size - 1)) == 0) return i & (size - 1);  // the same, for powers of two
      const int m = i % size;
      return m < 0 ? m + size : m;
    }
    case D3DTADDRESS_MIRROR: {
      int m = i % (2 * size);
      if (m < 0) m += 2 * size;
      return m < size ? m : 2 * size - 1 - m;
    }
    case D3DTADDRESS_BORDER: return -1;
    case D3DTADDRESS_MIRRORONCE: {
      const int m = i < 0 ? -i - 1 : i;
      return m < size ? m : size - 1;
    }
    default: return i < 0 ? 0 : size - 1;  // CLAMP
  }
}

inline uint32_t FetchTexel(const TextureLevel& level, D3DFORMAT format, int x, int y) {
  const uint8_t* row = level.bits + static_cast<ptrdiff_t>(y) * level.pitch;
  if (format == D3DFMT_R5G6B5) {
    const uint32_t p = reinterpret_cast<const uint16_t*>(row)[x];
    const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return 0xFF000000u | (((r * 255 + 15) / 31) << 16) | (((g * 255 + 31) / 63) << 8) | ((b * 255 + 15) / 31);
  }
  const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
  return format == D3DFMT_X8R8G8B8 ? (p | 0xFF000000u) : p;
}

// Point sample of one level at (u, v).
inline uint32_t SamplePoint(const StageState& s, const TextureLevel& level, float u, float v) {
  const int x = AddressTexel(FloorToInt(u * static_cast<float>(level.width)), level.width, s.addressU);
  const int y = AddressTexel(FloorToInt(v * static_cast<float>(level.height)), level.height, s.addressV);
  if (x < 0 || y < 0) return s.borderColor;
  return FetchTexel(level, s.texture->format, x, y);
}

// The colour of a texture stage's texture at (u, v); lod is log2 of texels per pixel (used only
// when the stage's needsLod is set).
uint32_t SampleTexture(const StageState& s, float u, float v, float lod);

// The stage's word sampler (see WordSampler); not usable where SamplePoint must decide.
WordSampler WordSamplerFor(const StageState& s);

inline int ClampOrWrap(int i, int size, bool wrap) {
  if (wrap) return i & (size - 1);
  return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

// SamplePoint at (u, v) for a usable word sampler; a one-row texture never reads v. Always
// inlined: it is a few instructions in the routines' innermost loops, which GCC would otherwise
// call out of line.
[[gnu::always_inline]] inline uint32_t SampleWords(const WordSampler& w, float u, const float* v) {
  const int x = ClampOrWrap(FloorToInt(u * w.fw), w.width, w.wrapU);
  const int y = w.oneRow ? 0 : ClampOrWrap(FloorToInt(*v * w.fh), w.height, w.wrapV);
  return reinterpret_cast<const uint32_t*>(w.bits + static_cast<ptrdiff_t>(y) * w.pitch)[x] | w.alpha;
}

}  // namespace d3d8::raster
