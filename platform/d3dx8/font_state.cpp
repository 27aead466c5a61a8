/*
 * Swaps the device over to the state that text is drawn with and later puts back what was there.
 * Constant tables drive both directions: Capture reads the states they list, ApplyFontState writes
 * their values, and Restore writes back what Capture read, so a row added to a table is saved, set
 * and restored together. The calls belong in the order Capture, ApplyFontState, drawing, Restore;
 * capturing after applying would save the font's state instead of the caller's. The texture,
 * stream 0 and the vertex shader handle lie outside the tables and need their own lines.
 */
#include "platform/d3dx8/font_state.h"

#include <iterator>

namespace d3dx {
namespace {

struct RenderSetting {
  D3DRENDERSTATETYPE state;
  DWORD value;
};
// The stage number is not part of the pair: it comes from which table the row stands in.
struct StageSetting {
  D3DTEXTURESTAGESTATETYPE state;
  DWORD value;
};

// What the font draws with; the snapshot saves exactly these.
constexpr RenderSetting kRenderSettings[] = {
    {D3DRS_ZENABLE, D3DZB_FALSE},                // text sits on top, and leaves depth alone
    {D3DRS_ALPHABLENDENABLE, TRUE},              // coverage blends the colour in
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_LIGHTING, FALSE},                     // the vertex colour as given
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE |
                                 D3DCOLORWRITEENABLE_ALPHA},
};
constexpr StageSetting kStage0Settings[] = {
    {D3DTSS_COLOROP, D3DTOP_MODULATE},  // white texels times the text colour
    {D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {D3DTSS_ALPHAOP, D3DTOP_MODULATE},  // coverage times the colour's alpha
    {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {D3DTSS_MINFILTER, D3DTEXF_POINT},  // one texel per pixel: no filtering wanted
    {D3DTSS_MAGFILTER, D3DTEXF_POINT},
    {D3DTSS_MIPFILTER, D3DTEXF_NONE},
    {D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP},
    {D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP},
    {D3DTSS_TEXCOORDINDEX, 0},
    {D3DTSS_TEXTURETRANSFORMFLAGS, 0},
};
// A disabled colour operation ends the texture cascade, so stages 2 and up need neither setting
// nor saving.
constexpr StageSetting kStage1Settings[] = {
    {D3DTSS_COLOROP, D3DTOP_DISABLE},
    {D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};

}  // namespace

void FontStateSnapshot::Capture(IDirect3DDevice8* device) {
  // The counts are declared in the header and the tables here. A row added without raising its
  // count would be set by ApplyFontState but never saved, so the build stops instead.
  static_assert(std::size(kRenderSettings) == kRenderStates && std::size(kStage0Settings) == kStage0States &&
                    std::size(kStage1Settings) == kStage1States,
                "the snapshot holds one value per setting");
  // A second Capture without a Restore would otherwise overwrite the held pointers and leak their
  // references.
  Drop();
  for (int i = 0; i < kRenderStates; ++i) device->GetRenderState(kRenderSettings[i].state, &renderStates_[i]);
  for (int i = 0; i < kStage0States; ++i) device->GetTextureStageState(0, kStage0Settings[i].state, &stage0_[i]);
  for (int i = 0; i < kStage1States; ++i) device->GetTextureStageState(1, kStage1Settings[i].state, &stage1_[i]);
  if (FAILED(device->GetTexture(0, &texture_))) texture_ = nullptr;
  // DrawPrimitiveUP unbinds stream 0, so it is put back as well.
  if (FAILED(device->GetStreamSource(0, &stream_, &streamStride_))) stream_ = nullptr;
  device->GetVertexShader(&vertexShader_);
}

void FontStateSnapshot::Restore(IDirect3DDevice8* device) {
  for (int i = 0; i < kRenderStates; ++i) device->SetRenderState(kRenderSettings[i].state, renderStates_[i]);
  for (int i = 0; i < kStage0States; ++i) device->SetTextureStageState(0, kStage0Settings[i].state, stage0_[i]);
  for (int i = 0; i < kStage1States; ++i) device->SetTextureStageState(1, kStage1Settings[i].state, stage1_[i]);
  device->SetTexture(0, texture_);
  device->SetVertexShader(vertexShader_);
  device->SetStreamSource(0, stream_, streamStride_);
  // The device takes its own references when the texture and stream are set, so the snapshot's go
  // last. Released earlier, they might be the last ones, and a dead object would be bound.
  Drop();
}

// Clearing the pointers lets Restore, Capture and the destructor each call this in turn without
// releasing twice.
void FontStateSnapshot::Drop() {
  if (texture_) texture_->Release();
  if (stream_) stream_->Release();
  texture_ = nullptr;
  stream_ = nullptr;
}

void ApplyFontState(IDirect3DDevice8* device, IDirect3DBaseTexture8* atlas) {
  for (const RenderSetting& s : kRenderSettings) device->SetRenderState(s.state, s.value);
  for (const StageSetting& s : kStage0Settings) device->SetTextureStageState(0, s.state, s.value);
  for (const StageSetting& s : kStage1Settings) device->SetTextureStageState(1, s.state, s.value);
  device->SetTexture(0, atlas);
  device->SetVertexShader(kFontFVF);
}

}  // namespace d3dx
