// The output stage: compare functions, the depth test, stencil operations, blending, and the
// write-out of depth and colour that every pixel routine ends in, one per target layout.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/d3d8/raster/color.h"
#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/pixel_routine.h"
#include "platform/d3d8/raster/target_storage.h"

namespace d3d8::raster {

// D3DCMPFUNC applied as "incoming func stored".
inline bool Compare(uint8_t func, uint32_t incoming, uint32_t stored) {
  switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return incoming < stored;
    case D3DCMP_EQUAL: return incoming == stored;
    case D3DCMP_LESSEQUAL: return incoming <= stored;
    case D3DCMP_GREATER: return incoming > stored;
    case D3DCMP_NOTEQUAL: return incoming != stored;
    case D3DCMP_GREATEREQUAL: return incoming >= stored;
    default: return true;  // ALWAYS
  }
}

// The stencil value after operation `op` (within the buffer's bits, under the write mask).
inline uint32_t ApplyStencilOp(const StencilState& s, uint8_t op, uint32_t value) {
  uint32_t v = value;
  switch (op) {
    case D3DSTENCILOP_ZERO: v = 0; break;
    case D3DSTENCILOP_REPLACE: v = s.ref; break;
    case D3DSTENCILOP_INCRSAT: v = value < s.maxValue ? value + 1 : s.maxValue; break;
    case D3DSTENCILOP_DECRSAT: v = value > 0 ? value - 1 : 0; break;
    case D3DSTENCILOP_INVERT: v = ~value & s.maxValue; break;
    case D3DSTENCILOP_INCR: v = (value + 1) & s.maxValue; break;
    case D3DSTENCILOP_DECR: v = (value - 1) & s.maxValue; break;
    default: break;  // KEEP
  }
  return (v & s.writeMask) | (value & ~s.writeMask);
}

// Blends the shaded colour over the stored one (both 0xAARRGGBB after unpacking).
uint32_t BlendColor(const BlendState& b, const Color& src, uint32_t dst);

// The depth of each sample as the buffer stores it, from the depth at the pixel centre.
inline void SampleDepths(const TriangleContext& ctx, float centre, int bits, int samples, uint32_t* z) {
  for (int k = 0; k < samples; ++k) z[k] = QuantiseDepth(centre + ctx.zOffset[k], bits);
}

// The samples of `coverage` whose depth z passes `func` against the stored one. Routines that
// fix the function at compile time pass it as a constant, and the compare folds.
inline uint32_t DepthPasses(uint8_t func, const uint32_t* z, const uint32_t* stored, uint32_t coverage, int samples) {
  uint32_t pass = 0;
  for (int k = 0; k < samples; ++k) {
    if (Compare(func, z[k], stored[k])) pass |= 1u << k;
  }
  return pass & coverage;
}

// ---- The write-out ---------------------------------------------------------------------------

// The depth of the covered samples into the stored ones.
inline void WriteDepth(uint32_t* stored, const uint32_t* z, uint32_t coverage, int samples) {
  if (coverage == AllSamples(samples)) {
    std::copy_n(z, samples, stored);
    return;
  }
  for (int k = 0; k < samples; ++k) {
    if (coverage >> k & 1) stored[k] = z[k];
  }
}

// The shaded colour over a stored one: blended, then the channels writes leave alone kept.
inline uint32_t BlendAndMask(const DrawState& s, uint32_t src, uint32_t dst) {
  const uint32_t out = s.blend.enable ? BlendColor(s.blend, Unpack(src), dst) : src;
  return (out & s.writeMask) | (dst & ~s.writeMask);
}

// The shaded colour src (0xAARRGGBB) of pixel (x, y) into its covered samples, rounded to the
// target's format. kReplace: the draw neither blends nor masks channels, so src replaces what
// is stored without reading it (the same bits as the full path).
template <TargetLayout kLayout, bool kReplace>
inline void WriteColor(const DrawState& s, ColorBuffer::Impl& cb, int x, int y, int samples, uint32_t coverage,
                       uint32_t src) {
  if constexpr (kLayout == TargetLayout::Rows565) {
    uint16_t* p = reinterpret_cast<uint16_t*>(cb.Row(y)) + x;
    *p = ArgbTo565(kReplace ? src : BlendAndMask(s, src, R565ToArgb(*p)));
  } else if constexpr (kLayout == TargetLayout::Rows32) {
    uint32_t* p = reinterpret_cast<uint32_t*>(cb.Row(y)) + x;
    *p = QuantiseArgb(kReplace ? src : BlendAndMask(s, src, QuantiseArgb(*p, cb.format)), cb.format);
  } else {
    uint32_t* stored = cb.SampleRow(y) + static_cast<size_t>(x) * samples;
    if constexpr (kReplace) {
      const uint32_t value = QuantiseArgb(src, cb.format);
      if (coverage == AllSamples(samples)) {
        std::fill_n(stored, samples, value);
        return;
      }
      for (int k = 0; k < samples; ++k) {
        if (coverage >> k & 1) stored[k] = value;
      }
    } else {
      // Blending reads each sample's own colour.
      for (int k = 0; k < samples; ++k) {
        if (coverage >> k & 1) stored[k] = QuantiseArgb(BlendAndMask(s, src, stored[k]), cb.format);
      }
    }
  }
}

// The same with the layout read from the target and the full path taken: the general
// routine's write-out.
void WriteColor(const DrawState& s, ColorBuffer::Impl& cb, int x, int y, uint32_t coverage, uint32_t src);

}  // namespace d3d8::raster
