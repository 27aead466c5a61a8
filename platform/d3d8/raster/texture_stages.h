// The texture stage combiners: each enabled stage mixes its arguments into the current colour.
#pragma once

#include "platform/d3d8/raster/color.h"
#include "platform/d3d8/raster/draw_state.h"

namespace d3d8::raster {

// The registers a stage's arguments select (indexed by D3DTA_DIFFUSE .. D3DTA_TEMP).
struct StageRegisters {
  Color reg[6];
};

// What a texture operation computes, per channel.
enum class Formula : uint8_t {
  Arg1,            // a1
  Arg2,            // a2
  Multiply,        // a1 a2, then scaled by 2^shift
  Add,             // a1 + a2
  AddSigned,       // (a1 + a2 - 0.5) 2^shift
  Subtract,        // a1 - a2
  AddSmooth,       // a1 + a2 - a1 a2
  Blend,           // a1 f + a2 (1 - f), f the alpha of the blend register
  BlendPremul,     // a1 + a2 (1 - f)
  ModAlphaAdd,     // a1 + a1.alpha a2 (colour), a1 a2 (alpha)
  ModColorAdd,     // a1 a2 + a1.alpha (colour), a1 a2 (alpha)
  ModInvAlphaAdd,  // a1 + (1 - a1.alpha) a2
  ModInvColorAdd,  // (1 - a1) a2 + a1.alpha
  Dot3,            // 4 ((a1 - 0.5) . (a2 - 0.5)) in every channel
  MultiplyAdd,     // a0 + a1 a2
  Lerp,            // a0 a1 + (1 - a0) a2
};

struct Operation {
  Formula formula;
  uint8_t shift;      // power of two the result is scaled by
  uint8_t blendFrom;  // register whose alpha is f for Blend and BlendPremul
};

// The operation of a D3DTEXTUREOP value (unknown values pass the first argument through).
const Operation& OperationFor(uint8_t op);

// An argument's modifiers applied to the register it selects.
inline Color ApplyModifiers(Color c, uint8_t arg) {
  if (arg & D3DTA_ALPHAREPLICATE) c.r = c.g = c.b = c.a;
  if (arg & D3DTA_COMPLEMENT) c = Color{255 - c.r, 255 - c.g, 255 - c.b, 255 - c.a};
  return c;
}

// The dot product DOTPRODUCT3 puts in every channel, from the colour channels of a1 and a2.
inline int32_t Dot3(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2) {
  return Clamp255((4 * ((r1 - 128) * (r2 - 128) + (g1 - 128) * (g2 - 128) + (b1 - 128) * (b2 - 128)) + 127) / 255);
}

// One channel of an operation: x, y, z the channel of a1, a2, a0; a1Alpha the alpha of a1;
// f the blend factor's alpha; dot the DOTPRODUCT3 value; isAlpha for the alpha channel.
inline int32_t EvaluateChannel(Formula formula, int shift, int32_t x, int32_t y, int32_t z, int32_t a1Alpha, int32_t f,
                               int32_t dot, bool isAlpha) {
  switch (formula) {
    case Formula::Arg1: return x;
    case Formula::Arg2: return y;
    case Formula::Multiply: return Clamp255(Mul255(x, y) << shift);
    case Formula::Add: return Clamp255(x + y);
    case Formula::AddSigned: return Clamp255((x + y - 128) * (1 << shift));
    case Formula::Subtract: return Clamp255(x - y);
    case Formula::AddSmooth: return Clamp255(x + y - Mul255(x, y));
    case Formula::Blend: return Div255(x * f + y * (255 - f));
    case Formula::BlendPremul: return Clamp255(x + Mul255(y, 255 - f));
    case Formula::ModAlphaAdd: return isAlpha ? Mul255(x, y) : Clamp255(x + Mul255(a1Alpha, y));
    case Formula::ModColorAdd: return isAlpha ? Mul255(x, y) : Clamp255(Mul255(x, y) + a1Alpha);
    case Formula::ModInvAlphaAdd: return isAlpha ? Mul255(x, y) : Clamp255(x + Mul255(255 - a1Alpha, y));
    case Formula::ModInvColorAdd: return isAlpha ? Mul255(x, y) : Clamp255(Mul255(255 - x, y) + a1Alpha);
    case Formula::Dot3: return dot;
    case Formula::MultiplyAdd: return Clamp255(z + Mul255(x, y));
    case Formula::Lerp: return Div255(z * x + (255 - z) * y);
  }
  return x;
}

// Runs a stage with its texture colour already sampled; updates CURRENT (or TEMP).
void RunTextureStage(const StageState& stage, Color texture, StageRegisters* r);

}  // namespace d3d8::raster
