// The device's state at creation: every render state and texture stage state at its default.
#include <cstring>

#include "platform/d3d8/raster/device_state.h"

namespace d3d8::raster {

namespace {

void SetIdentity(D3DMATRIX* m) {
  std::memset(m, 0, sizeof(*m));
  m->_11 = m->_22 = m->_33 = m->_44 = 1.0f;
}

// Copies the bytes rather than converting the number, so 1.0f becomes 0x3F800000 and not 1.
DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof(d));
  return d;
}

// Render states whose default is not zero.
struct RenderStateDefault {
  D3DRENDERSTATETYPE state;
  DWORD value;
};
// Holds only fixed integer defaults. States that depend on an argument or hold float bits are set
// in ResetDeviceState, and a state missing from both places stays zero.
constexpr RenderStateDefault kRenderStateDefaults[] = {
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_LASTPIXEL, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILMASK, 0xFFFFFFFFu},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_LIGHTING, TRUE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_LOCALVIEWER, TRUE},
    {D3DRS_DIFFUSEMATERIALSOURCE, 1},   // D3DMCS_COLOR1
    {D3DRS_SPECULARMATERIALSOURCE, 2},  // D3DMCS_COLOR2
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu},
    {D3DRS_COLORWRITEENABLE, 0x0000000Fu},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_POSITIONORDER, 3},  // D3DORDER_CUBIC
    {D3DRS_NORMALORDER, 1},    // D3DORDER_LINEAR
};

}  // namespace

void ResetDeviceState(DeviceState* state, int viewportWidth, int viewportHeight, bool autoDepthStencil) {
  // Has to come first, since everything below writes over the cleared memory. It also gives the
  // zero material and the empty light array, which no later line sets.
  std::memset(state, 0, sizeof(*state));
  for (const RenderStateDefault& d : kRenderStateDefaults) state->renderState[d.state] = d.value;
  // Depth testing starts enabled only for a device created with its own depth buffer.
  state->renderState[D3DRS_ZENABLE] = autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  // Float-valued states hold their bits.
  state->renderState[D3DRS_FOGEND] = FloatBits(1.0f);
  state->renderState[D3DRS_FOGDENSITY] = FloatBits(1.0f);
  state->renderState[D3DRS_POINTSIZE] = FloatBits(1.0f);
  state->renderState[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
  state->renderState[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
  state->renderState[D3DRS_PATCHSEGMENTS] = FloatBits(1.0f);

  for (int stage = 0; stage < kMaxTextureStages; ++stage) {
    DWORD* s = state->stageState[stage];
    // Only stage 0 starts enabled. DeriveDrawState stops at the first disabled colour operation,
    // so a fresh device runs one stage, which multiplies the texture by the current colour.
    s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    // Alpha is taken from the texture alone at stage 0, not multiplied by the current alpha as the
    // colour is.
    s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage starts with the coordinate set of its own number, so stage 2 reads set 2.
    s[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(stage);
    s[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    s[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    s[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    s[D3DTSS_BORDERCOLOR] = 0;
    s[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    s[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    s[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    s[D3DTSS_MAXANISOTROPY] = 1;
    s[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    s[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    s[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    state->textures[stage] = nullptr;
    SetIdentity(&state->textureTransform[stage]);
  }
  SetIdentity(&state->world);
  SetIdentity(&state->view);
  SetIdentity(&state->projection);
  // Negative sizes are raised to 0 before the cast, because -1 as a DWORD would be 4294967295. The
  // depth range is the full 0 to 1.
  state->viewport = D3DVIEWPORT8{0, 0, static_cast<DWORD>(viewportWidth > 0 ? viewportWidth : 0),
                                 static_cast<DWORD>(viewportHeight > 0 ? viewportHeight : 0), 0.0f, 1.0f};
  state->enabledLightCount = 0;
}

}  // namespace d3d8::raster
