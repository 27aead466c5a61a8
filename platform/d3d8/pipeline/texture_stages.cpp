// Texture operations as a table of formulas, so that the colour and the alpha path share one
// evaluator and no operation is written twice.
#include "platform/d3d8/pipeline/texture_stages.h"

namespace d3d8::pipeline {

namespace {

enum class Formula : uint8_t {
  Arg1,          // a1
  Arg2,          // a2
  Multiply,      // a1 a2, then scaled by 2^shift
  Add,           // a1 + a2
  AddSigned,     // (a1 + a2 - 0.5) 2^shift
  Subtract,      // a1 - a2
  AddSmooth,     // a1 + a2 - a1 a2
  Blend,         // a1 f + a2 (1 - f), f the alpha of the blend register
  BlendPremul,   // a1 + a2 (1 - f)
  ModAlphaAdd,   // a1 + a1.alpha a2 (colour), a1 a2 (alpha)
  ModColorAdd,   // a1 a2 + a1.alpha (colour), a1 a2 (alpha)
  ModInvAlphaAdd,  // a1 + (1 - a1.alpha) a2
  ModInvColorAdd,  // (1 - a1) a2 + a1.alpha
  Dot3,          // 4 ((a1 - 0.5) . (a2 - 0.5)) in every channel
  MultiplyAdd,   // a0 + a1 a2
  Lerp,          // a0 a1 + (1 - a0) a2
};

struct Operation {
  Formula formula;
  uint8_t shift;       // power of two the result is scaled by
  uint8_t blendFrom;   // register whose alpha is f for Blend and BlendPremul
};

// Indexed by D3DTEXTUREOP. Operations this device has no unit for (bump mapping, PREMODULATE)
// pass the first argument through.
constexpr Operation kOperations[] = {
    /* 0 (none)                   */ {Formula::Arg1, 0, 0},
    /* DISABLE                    */ {Formula::Arg1, 0, 0},
    /* SELECTARG1                 */ {Formula::Arg1, 0, 0},
    /* SELECTARG2                 */ {Formula::Arg2, 0, 0},
    /* MODULATE                   */ {Formula::Multiply, 0, 0},
    /* MODULATE2X                 */ {Formula::Multiply, 1, 0},
    /* MODULATE4X                 */ {Formula::Multiply, 2, 0},
    /* ADD                        */ {Formula::Add, 0, 0},
    /* ADDSIGNED                  */ {Formula::AddSigned, 0, 0},
    /* ADDSIGNED2X                */ {Formula::AddSigned, 1, 0},
    /* SUBTRACT                   */ {Formula::Subtract, 0, 0},
    /* ADDSMOOTH                  */ {Formula::AddSmooth, 0, 0},
    /* BLENDDIFFUSEALPHA          */ {Formula::Blend, 0, D3DTA_DIFFUSE},
    /* BLENDTEXTUREALPHA          */ {Formula::Blend, 0, D3DTA_TEXTURE},
    /* BLENDFACTORALPHA           */ {Formula::Blend, 0, D3DTA_TFACTOR},
    /* BLENDTEXTUREALPHAPM        */ {Formula::BlendPremul, 0, D3DTA_TEXTURE},
    /* BLENDCURRENTALPHA          */ {Formula::Blend, 0, D3DTA_CURRENT},
    /* PREMODULATE                */ {Formula::Arg1, 0, 0},
    /* MODULATEALPHA_ADDCOLOR     */ {Formula::ModAlphaAdd, 0, 0},
    /* MODULATECOLOR_ADDALPHA     */ {Formula::ModColorAdd, 0, 0},
    /* MODULATEINVALPHA_ADDCOLOR  */ {Formula::ModInvAlphaAdd, 0, 0},
    /* MODULATEINVCOLOR_ADDALPHA  */ {Formula::ModInvColorAdd, 0, 0},
    /* BUMPENVMAP                 */ {Formula::Arg1, 0, 0},
    /* BUMPENVMAPLUMINANCE        */ {Formula::Arg1, 0, 0},
    /* DOTPRODUCT3                */ {Formula::Dot3, 0, 0},
    /* MULTIPLYADD                */ {Formula::MultiplyAdd, 0, 0},
    /* LERP                       */ {Formula::Lerp, 0, 0},
};
constexpr int kOperationCount = sizeof(kOperations) / sizeof(kOperations[0]);

// An argument: the selected register, then its modifiers.
Color Argument(const StageRegisters& r, uint8_t arg) {
  const int select = arg & D3DTA_SELECTMASK;
  Color c = select < 6 ? r.reg[select] : r.reg[D3DTA_CURRENT];
  if (arg & D3DTA_ALPHAREPLICATE) c.r = c.g = c.b = c.a;
  if (arg & D3DTA_COMPLEMENT) c = Color{255 - c.r, 255 - c.g, 255 - c.b, 255 - c.a};
  return c;
}

int32_t Channel(const Color& c, int i) { return i == 0 ? c.r : i == 1 ? c.g : i == 2 ? c.b : c.a; }

// One channel (0..2 colour, 3 alpha) of an operation's result.
int32_t Evaluate(const Operation& op, const Color& a0, const Color& a1, const Color& a2, const StageRegisters& r,
                 int ch) {
  const int32_t x = Channel(a1, ch), y = Channel(a2, ch);
  const bool alpha = ch == 3;
  switch (op.formula) {
    case Formula::Arg1: return x;
    case Formula::Arg2: return y;
    case Formula::Multiply: return Clamp255(Mul255(x, y) << op.shift);
    case Formula::Add: return Clamp255(x + y);
    case Formula::AddSigned: return Clamp255((x + y - 128) * (1 << op.shift));
    case Formula::Subtract: return Clamp255(x - y);
    case Formula::AddSmooth: return Clamp255(x + y - Mul255(x, y));
    case Formula::Blend: {
      const int32_t f = r.reg[op.blendFrom].a;
      return (x * f + y * (255 - f) + 127) / 255;
    }
    case Formula::BlendPremul: return Clamp255(x + Mul255(y, 255 - r.reg[op.blendFrom].a));
    case Formula::ModAlphaAdd: return alpha ? Mul255(x, y) : Clamp255(x + Mul255(a1.a, y));
    case Formula::ModColorAdd: return alpha ? Mul255(x, y) : Clamp255(Mul255(x, y) + a1.a);
    case Formula::ModInvAlphaAdd: return alpha ? Mul255(x, y) : Clamp255(x + Mul255(255 - a1.a, y));
    case Formula::ModInvColorAdd: return alpha ? Mul255(x, y) : Clamp255(Mul255(255 - x, y) + a1.a);
    case Formula::Dot3: {
      int32_t sum = 0;
      for (int i = 0; i < 3; ++i) sum += (Channel(a1, i) - 128) * (Channel(a2, i) - 128);
      return Clamp255((4 * sum + 127) / 255);
    }
    case Formula::MultiplyAdd: return Clamp255(Channel(a0, ch) + Mul255(x, y));
    case Formula::Lerp: {
      const int32_t f = Channel(a0, ch);
      return (f * x + (255 - f) * y + 127) / 255;
    }
  }
  return x;
}

const Operation& OperationFor(uint8_t op) { return kOperations[op < kOperationCount ? op : 0]; }

}  // namespace

void RunTextureStage(const StageState& s, Color texture, StageRegisters* r) {
  r->reg[D3DTA_TEXTURE] = texture;
  Color result = r->reg[D3DTA_CURRENT];
  {
    const Operation& op = OperationFor(s.colorOp);
    const Color a0 = Argument(*r, s.colorArg0), a1 = Argument(*r, s.colorArg1), a2 = Argument(*r, s.colorArg2);
    result.r = Evaluate(op, a0, a1, a2, *r, 0);
    result.g = Evaluate(op, a0, a1, a2, *r, 1);
    result.b = Evaluate(op, a0, a1, a2, *r, 2);
  }
  // A disabled alpha operation keeps the alpha that came in.
  if (s.alphaOp != D3DTOP_DISABLE) {
    const Operation& op = OperationFor(s.alphaOp);
    result.a = Evaluate(op, Argument(*r, s.alphaArg0), Argument(*r, s.alphaArg1), Argument(*r, s.alphaArg2), *r, 3);
  }
  r->reg[s.resultArg] = result;
}

}  // namespace d3d8::pipeline
