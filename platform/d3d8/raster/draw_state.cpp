// Render states and texture stage states boiled down to what the rasteriser and the pixel
// routines read, and the choice of the draw's routine.
#include "platform/d3d8/raster/draw_state.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d8/raster/target_storage.h"
#include "platform/d3d8/raster/texture_stages.h"

namespace d3d8::raster {

namespace {

float FloatFromBits(DWORD d) {
  float f;
  std::memcpy(&f, &d, sizeof(f));
  return f;
}

// Looks at all six arguments, whether or not the stage's operations use them, so it can report a
// register that has no effect. The mask drops the modifier bits, so a complemented argument still
// counts.
bool ReadsRegister(const StageState& s, uint8_t reg) {
  auto reads = [reg](uint8_t arg) { return (arg & D3DTA_SELECTMASK) == reg; };
  return reads(s.colorArg1) || reads(s.colorArg2) || reads(s.colorArg0) || reads(s.alphaArg1) ||
         reads(s.alphaArg2) || reads(s.alphaArg0);
}

// Whether an operation reads the stage's texture: through an argument its formula uses, or as
// the alpha it blends by.
bool OperationReadsTexture(uint8_t op, uint8_t arg0, uint8_t arg1, uint8_t arg2) {
  auto isTexture = [](uint8_t arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
  const Operation& operation = OperationFor(op);
  switch (operation.formula) {
    // The single-argument formulas ignore the other arguments: SELECTARG1 with the texture in
    // argument 2 does not count as a read.
    case Formula::Arg1: return isTexture(arg1);
    case Formula::Arg2: return isTexture(arg2);
    case Formula::MultiplyAdd:
    case Formula::Lerp: return isTexture(arg0) || isTexture(arg1) || isTexture(arg2);
    // Argument 0 is left out because these formulas do not use it. BLENDTEXTUREALPHA counts even
    // when its arguments are DIFFUSE and CURRENT.
    default: return isTexture(arg1) || isTexture(arg2) || operation.blendFrom == D3DTA_TEXTURE;
  }
}

StageState DeriveStage(const DeviceState& state, int i) {
  const DWORD* t = state.stageState[i];
  StageState s{};
  s.colorOp = static_cast<uint8_t>(t[D3DTSS_COLOROP]);
  s.colorArg1 = static_cast<uint8_t>(t[D3DTSS_COLORARG1]);
  s.colorArg2 = static_cast<uint8_t>(t[D3DTSS_COLORARG2]);
  s.colorArg0 = static_cast<uint8_t>(t[D3DTSS_COLORARG0]);
  s.alphaOp = static_cast<uint8_t>(t[D3DTSS_ALPHAOP]);
  s.alphaArg1 = static_cast<uint8_t>(t[D3DTSS_ALPHAARG1]);
  s.alphaArg2 = static_cast<uint8_t>(t[D3DTSS_ALPHAARG2]);
  s.alphaArg0 = static_cast<uint8_t>(t[D3DTSS_ALPHAARG0]);
  // Any selection other than TEMP falls back to CURRENT, so a stage cannot overwrite an input
  // register such as DIFFUSE.
  s.resultArg = (t[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP ? D3DTA_TEMP : D3DTA_CURRENT;
  // Keeps the set number in 0..7; the upper bits of this state carry coordinate generation flags.
  s.texCoordSet = static_cast<uint8_t>(t[D3DTSS_TEXCOORDINDEX] & 7);
  // A view without a usable level 0 is treated as no texture, so a non-null s.texture guarantees
  // texels and a size above zero there.
  const TextureView* tex = state.textures[i];
  s.texture = (tex && tex->levelCount > 0 && tex->levels[0].bits && tex->levels[0].width > 0 &&
               tex->levels[0].height > 0)
                  ? tex
                  : nullptr;
  // An operation that reads the texture of a stage with none bound passes the stage's current
  // colour (or alpha) through, as the platform does: the default stage 0 then shows the diffuse
  // colour of an untextured draw.
  if (!s.texture) {
    // The whole operation is replaced, not just the texture argument: MODULATE of TEXTURE and
    // CURRENT becomes SELECTARG1 of CURRENT. Colour and alpha are decided separately, so one may
    // change while the other stays.
    if (OperationReadsTexture(s.colorOp, s.colorArg0, s.colorArg1, s.colorArg2)) {
      s.colorOp = D3DTOP_SELECTARG1;
      s.colorArg1 = D3DTA_CURRENT;
    }
    if (s.alphaOp != D3DTOP_DISABLE && OperationReadsTexture(s.alphaOp, s.alphaArg0, s.alphaArg1, s.alphaArg2)) {
      s.alphaOp = D3DTOP_SELECTARG1;
      s.alphaArg1 = D3DTA_CURRENT;
    }
  }
  s.addressU = static_cast<uint8_t>(t[D3DTSS_ADDRESSU]);
  s.addressV = static_cast<uint8_t>(t[D3DTSS_ADDRESSV]);
  // Anisotropic and the cubic filters draw as linear.
  auto filter = [](DWORD f) -> uint8_t { return static_cast<uint8_t>(f >= D3DTEXF_LINEAR ? static_cast<DWORD>(D3DTEXF_LINEAR) : f); };
  s.magFilter = filter(t[D3DTSS_MAGFILTER]);
  s.minFilter = filter(t[D3DTSS_MINFILTER]);
  s.mipFilter = filter(t[D3DTSS_MIPFILTER]);
  // Done before needsLod is worked out, so that NONE and POINT compare as the same filter.
  if (s.magFilter == D3DTEXF_NONE) s.magFilter = D3DTEXF_POINT;
  if (s.minFilter == D3DTEXF_NONE) s.minFilter = D3DTEXF_POINT;
  const int levels = s.texture ? std::min(s.texture->levelCount, kMaxMipLevels) : 1;
  s.maxLevel = levels - 1;
  // The level of detail matters only when it can change the outcome: to choose between differing
  // filters or between several mip levels. With both filters LINEAR and one level it is not
  // needed.
  s.needsLod = s.texture && (s.magFilter != s.minFilter || (s.mipFilter != D3DTEXF_NONE && levels > 1));
  s.lodBias = FloatFromBits(t[D3DTSS_MIPMAPLODBIAS]);
  // Written as a negated range test so that NaN, which fails both comparisons, also becomes 0.
  // Exactly 16 or -16 is rejected too.
  if (!(s.lodBias > -16.0f && s.lodBias < 16.0f)) s.lodBias = 0.0f;
  s.borderColor = t[D3DTSS_BORDERCOLOR];
  return s;
}

}  // namespace

// Turns the device's raw states into one DrawState, stage by stage and then unit by unit. Depth
// may be null, which leaves the depth and stencil tests unset.
DrawState DeriveDrawState(const DeviceState& state, const ColorBuffer& target, const DepthBuffer* depth,
                          PixelRoutines routines) {
  const DWORD* rs = state.renderState;
  DrawState d;
  // Texture stages run up to the first disabled colour operation.
  uint32_t specularReads = 0;
  for (int i = 0; i < kMaxTextureStages; ++i) {
    const DWORD op = state.stageState[i][D3DTSS_COLOROP];
    // Checked on the full DWORD, before DeriveStage narrows it to 8 bits; otherwise 0x104 would
    // pass as operation 4.
    if (op == D3DTOP_DISABLE || op == 0 || op > D3DTOP_LERP) break;
    d.stages[i] = DeriveStage(state, i);
    // Untextured stages request no coordinates. Two textured stages sharing set 0 both set bit 0.
    if (d.stages[i].texture) d.texCoordSets |= 1u << d.stages[i].texCoordSet;
    if (ReadsRegister(d.stages[i], D3DTA_SPECULAR)) specularReads = 1;
    for (uint8_t reg = D3DTA_DIFFUSE; reg <= D3DTA_TEMP; ++reg) {
      if (ReadsRegister(d.stages[i], reg)) d.registersRead |= 1u << reg;
    }
    // The blend operations read an alpha of their own.
    if (d.stages[i].colorOp == D3DTOP_BLENDFACTORALPHA || d.stages[i].alphaOp == D3DTOP_BLENDFACTORALPHA) {
      d.registersRead |= 1u << D3DTA_TFACTOR;
    }
    d.stageCount = i + 1;
  }
  d.textureFactor = rs[D3DRS_TEXTUREFACTOR];
  d.specularAdd = rs[D3DRS_SPECULARENABLE] != 0;
  // Specular is needed either for the final add or because a stage argument selects it.
  d.usesSpecular = d.specularAdd || specularReads;
  d.flatShading = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  d.alphaTest = rs[D3DRS_ALPHATESTENABLE] != 0;
  d.alphaFunc = static_cast<uint8_t>(rs[D3DRS_ALPHAFUNC]);
  d.alphaRef = rs[D3DRS_ALPHAREF] & 0xFF;

  const DepthBuffer::Impl* db = depth ? depth->impl() : nullptr;
  // A depth buffer whose sample count differs from the target's is not used. Depth writes are set
  // only inside this branch, so turning ZENABLE off stops them whatever ZWRITEENABLE says.
  if (db && rs[D3DRS_ZENABLE] != D3DZB_FALSE && db->samples == target.Samples()) {
    d.depth.test = true;
    d.depth.write = rs[D3DRS_ZWRITEENABLE] != 0;
    d.depth.func = static_cast<uint8_t>(rs[D3DRS_ZFUNC]);
    d.depth.bits = db->depthBits;
  }
  // Independent of ZENABLE, so stencil can work with the depth test off.
  if (db && db->stencilBits > 0 && rs[D3DRS_STENCILENABLE] && db->samples == target.Samples()) {
    StencilState& s = d.stencil;
    s.enable = true;
    // With 8 stencil bits this is 255, and the reference and both masks are cut to it: a reference
    // of 0x1FF becomes 0xFF.
    s.maxValue = (1u << db->stencilBits) - 1;
    s.func = static_cast<uint8_t>(rs[D3DRS_STENCILFUNC]);
    s.failOp = static_cast<uint8_t>(rs[D3DRS_STENCILFAIL]);
    s.depthFailOp = static_cast<uint8_t>(rs[D3DRS_STENCILZFAIL]);
    s.passOp = static_cast<uint8_t>(rs[D3DRS_STENCILPASS]);
    s.ref = rs[D3DRS_STENCILREF] & s.maxValue;
    s.mask = rs[D3DRS_STENCILMASK] & s.maxValue;
    s.writeMask = rs[D3DRS_STENCILWRITEMASK] & s.maxValue;
  }
  if (rs[D3DRS_ALPHABLENDENABLE]) {
    d.blend.enable = true;
    d.blend.src = static_cast<uint8_t>(rs[D3DRS_SRCBLEND]);
    d.blend.dst = static_cast<uint8_t>(rs[D3DRS_DESTBLEND]);
    d.blend.op = static_cast<uint8_t>(rs[D3DRS_BLENDOP]);
    // Replacing the target with the source is no blend at all.
    if (d.blend.src == D3DBLEND_ONE && d.blend.dst == D3DBLEND_ZERO && d.blend.op == D3DBLENDOP_ADD) d.blend.enable = false;
  }
  const DWORD cw = rs[D3DRS_COLORWRITEENABLE];
  // Spreads each enable bit over its channel's byte in ARGB order; red, green and blue without
  // alpha give 0x00FFFFFF.
  d.writeMask = ((cw & D3DCOLORWRITEENABLE_RED) ? 0x00FF0000u : 0) | ((cw & D3DCOLORWRITEENABLE_GREEN) ? 0x0000FF00u : 0) |
                ((cw & D3DCOLORWRITEENABLE_BLUE) ? 0x000000FFu : 0) |
                ((cw & D3DCOLORWRITEENABLE_ALPHA) ? 0xFF000000u : 0);
  d.cull = static_cast<uint8_t>(rs[D3DRS_CULLMODE]);
  d.targetFormat = target.Format();
  d.samples = target.Samples();
  // Keeps one bit per sample: with 4 samples the default mask becomes 0xF. A single-sample target
  // ignores the state and uses 1.
  d.sampleMask = d.samples > 1 ? (rs[D3DRS_MULTISAMPLEMASK] & ((1u << d.samples) - 1)) : 1u;
  d.perSampleCoverage = d.samples > 1 && rs[D3DRS_MULTISAMPLEANTIALIAS] != 0;

  const D3DVIEWPORT8& vp = state.viewport;
  // 64-bit sums keep X + Width from wrapping, and clamping comes before the cast to int. On a
  // target 640 wide, X 600 and Width 200 give 600..640, while X 700 gives the empty range
  // 640..640.
  const int64_t vx0 = vp.X, vy0 = vp.Y;
  const int64_t vx1 = vx0 + vp.Width, vy1 = vy0 + vp.Height;
  d.x0 = static_cast<int>(std::min<int64_t>(vx0, target.Width()));
  d.y0 = static_cast<int>(std::min<int64_t>(vy0, target.Height()));
  d.x1 = static_cast<int>(std::min<int64_t>(vx1, target.Width()));
  d.y1 = static_cast<int>(std::min<int64_t>(vy1, target.Height()));
  // The depth buffer may be smaller than the target; the limit applies even when depth testing is
  // off.
  if (depth) {
    d.x1 = std::min(d.x1, depth->Width());
    d.y1 = std::min(d.y1, depth->Height());
  }
  // The viewport is kept unclamped here, apart from the clamped pixel rectangle, so clipping at
  // the target's edge does not alter its size or origin.
  d.viewportX = static_cast<float>(vp.X);
  d.viewportY = static_cast<float>(vp.Y);
  d.viewportWidth = static_cast<float>(vp.Width);
  d.viewportHeight = static_cast<float>(vp.Height);
  d.minZ = vp.MinZ;
  d.maxZ = vp.MaxZ;
  if (rs[D3DRS_FOGENABLE]) {
    d.fog.enable = true;
    const DWORD table = rs[D3DRS_FOGTABLEMODE];
    // Any mode other than these three counts as no table fog, and the parameters then carry
    // D3DFOG_NONE.
    d.fog.table = table == D3DFOG_LINEAR || table == D3DFOG_EXP || table == D3DFOG_EXP2;
    d.fog.parameters = FogParameters{static_cast<uint8_t>(d.fog.table ? table : D3DFOG_NONE),
                                     FloatFromBits(rs[D3DRS_FOGSTART]), FloatFromBits(rs[D3DRS_FOGEND]),
                                     FloatFromBits(rs[D3DRS_FOGDENSITY])};
    d.fog.color = rs[D3DRS_FOGCOLOR];
  }
  // Must stay last: the choice is made from the finished state, so a field set after it would not
  // be taken into account.
  d.routine = ChoosePixelRoutine(d, routines);
  return d;
}

}  // namespace d3d8::raster
