// Texture operations as a table of formulas, so that the colour and the alpha path share one
// evaluator and no operation is written twice.
#include "platform/d3d8/raster/texture_stages.h"

namespace d3d8::raster {

namespace {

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

// An argument: the selected register (an unknown one reads CURRENT), then its modifiers.
Color Argument(const StageRegisters& r, uint8_t arg) {
  const int select = arg & D3DTA_SELECTMASK;
  return ApplyModifiers(select < 6 ? r.reg[select] : r.reg[D3DTA_CURRENT], arg);
}

// The three colour channels or the alpha channel of an operation.
void Evaluate(const Operation& op, const Color& a0, const Color& a1, const Color& a2, const StageRegisters& r,
              bool alpha, Color* out) {
  const int32_t f = r.reg[op.blendFrom].a;
  const int32_t dot = op.formula == Formula::Dot3 ? Dot3(a1.r, a1.g, a1.b, a2.r, a2.g, a2.b) : 0;
  if (alpha) {
    out->a = EvaluateChannel(op.formula, op.shift, a1.a, a2.a, a0.a, a1.a, f, dot, true);
    return;
  }
  out->r = EvaluateChannel(op.formula, op.shift, a1.r, a2.r, a0.r, a1.a, f, dot, false);
  out->g = EvaluateChannel(op.formula, op.shift, a1.g, a2.g, a0.g, a1.a, f, dot, false);
  out->b = EvaluateChannel(op.formula, op.shift, a1.b, a2.b, a0.b, a1.a, f, dot, false);
}

}  // namespace

const Operation& OperationFor(uint8_t op) { return kOperations[op < kOperationCount ? op : 0]; }

void RunTextureStage(const StageState& s, Color texture, StageRegisters* r) {
  r->reg[D3DTA_TEXTURE] = texture;
  Color result = r->reg[D3DTA_CURRENT];
  Evaluate(OperationFor(s.colorOp), Argument(*r, s.colorArg0), Argument(*r, s.colorArg1), Argument(*r, s.colorArg2), *r,
           false, &result);
  // A disabled alpha operation keeps the alpha that came in.
  if (s.alphaOp != D3DTOP_DISABLE) {
    Evaluate(OperationFor(s.alphaOp), Argument(*r, s.alphaArg0), Argument(*r, s.alphaArg1), Argument(*r, s.alphaArg2),
             *r, true, &result);
  }
  r->reg[s.resultArg] = result;
}

}  // namespace d3d8::raster
