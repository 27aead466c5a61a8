// The device state the screen font draws with, and a snapshot of what it replaces, so that text
// drawing leaves the caller's state exactly as it was.
#pragma once

#include "platform/d3d8/d3d8.h"

namespace d3dx {

// Font vertices: pre-transformed position, colour, one texture coordinate pair.
constexpr DWORD kFontFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class FontStateSnapshot {
 public:
  FontStateSnapshot() = default;
  FontStateSnapshot(const FontStateSnapshot&) = delete;
  FontStateSnapshot& operator=(const FontStateSnapshot&) = delete;
  ~FontStateSnapshot() { Drop(); }

  // Reads every state the font sets (taking references on the bound texture and stream).
  void Capture(IDirect3DDevice8* device);
  // Writes it all back and lets go of the references.
  void Restore(IDirect3DDevice8* device);

 private:
  void Drop();

  static constexpr int kRenderStates = 12;
  static constexpr int kStage0States = 13;
  static constexpr int kStage1States = 2;
  DWORD renderStates_[kRenderStates] = {};
  DWORD stage0_[kStage0States] = {};
  DWORD stage1_[kStage1States] = {};
  IDirect3DBaseTexture8* texture_ = nullptr;
  IDirect3DVertexBuffer8* stream_ = nullptr;
  UINT streamStride_ = 0;
  DWORD vertexShader_ = 0;

};

// Sets alpha blending, texture-times-colour with point sampling and clamping, no depth test, no
// culling, no lighting, stage 1 off, the atlas in stage 0 and the font's vertex format.
void ApplyFontState(IDirect3DDevice8* device, IDirect3DBaseTexture8* atlas);

}  // namespace d3dx
