// The output stage's arithmetic: compare functions, stencil operations and blending.
#pragma once

#include <cstdint>

#include "platform/d3d8/raster/color.h"
#include "platform/d3d8/raster/draw_state.h"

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

}  // namespace d3d8::raster
