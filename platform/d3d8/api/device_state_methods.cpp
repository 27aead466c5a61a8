// IDirect3DDevice8: transforms, viewport, material, lights, render and texture stage states, and
// the bindings of textures, streams and indices. Only the lights take memory (a light per index
// set): running out of it is their failure result.
#include <cmath>
#include <new>

#include "platform/d3d8/caps/caps.h"
#include "platform/d3d8/api/device.h"

namespace d3d8 {
namespace {

// Takes the state a draw will use and hands it back on request. A setter checks its arguments
// before it stores anything, so a refused call leaves the device as it was. Plain values go
// straight into state_. Lights are kept by index in lights_, and after each change
// RebuildEnabledLights copies the enabled ones into the fixed array in state_. Textures, streams
// and indices are bound by reference: the device holds one on what is bound, and a getter adds
// another for its caller.
constexpr UINT kTextureTransformFirst = D3DTS_TEXTURE0;
constexpr UINT kTextureTransformLast = D3DTS_TEXTURE7;

bool IsFinite(float value) { return std::isfinite(value); }

// Lights the lighting model can evaluate: a known type, finite values, a direction where one is
// used, a positive range and some attenuation for positional lights.
bool ValidLight(const D3DLIGHT8& light) {
  if (light.Type != D3DLIGHT_POINT && light.Type != D3DLIGHT_SPOT && light.Type != D3DLIGHT_DIRECTIONAL) return false;
  // All thirteen floats must be finite whatever the type, so a directional light with a NaN Range
  // is refused although it has no use for one. The test comes first because the comparisons below
  // are false for a NaN and would let it through.
  const float values[] = {light.Position.x, light.Position.y, light.Position.z, light.Direction.x,
                          light.Direction.y, light.Direction.z, light.Range, light.Falloff,
                          light.Attenuation0, light.Attenuation1, light.Attenuation2, light.Theta, light.Phi};
  for (float value : values) {
    if (!IsFinite(value)) return false;
  }
  // Any length will do, only the zero vector counts as no direction. A point light shines all
  // around and skips the test.
  bool hasDirection = light.Direction.x != 0.0f || light.Direction.y != 0.0f || light.Direction.z != 0.0f;
  if (light.Type != D3DLIGHT_POINT && !hasDirection) return false;
  if (light.Type != D3DLIGHT_DIRECTIONAL) {
    // Zero passes for each of these, Range included; only negative values are refused.
    if (light.Range < 0.0f || light.Attenuation0 < 0.0f || light.Attenuation1 < 0.0f || light.Attenuation2 < 0.0f) {
      return false;
    }
    // Attenuation divides by a0 + a1*d + a2*d*d. With all three at zero that sum is zero at every
    // distance.
    if (light.Attenuation0 == 0.0f && light.Attenuation1 == 0.0f && light.Attenuation2 == 0.0f) return false;
  }
  // The cone angles must keep 0 <= Theta <= Phi <= pi. The limit is pi rounded to a float, so a
  // caller's own float pi still passes; Theta 0.5 with Phi 0.4 does not.
  if (light.Type == D3DLIGHT_SPOT && (light.Theta < 0.0f || light.Phi < light.Theta || light.Phi > 3.14159274f)) {
    return false;
  }
  return true;
}

// The light LightEnable gives an index that was never set: white, directional, along +z.
D3DLIGHT8 DefaultLight() {
  // What is not set below stays zero, the attenuations too. ValidLight would still accept this
  // light, since it asks for attenuation from positional lights alone.
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
  light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
  return light;
}

}  // namespace

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (matrix == nullptr) return D3DERR_INVALIDCALL;
  if (state == D3DTS_WORLD) {
    state_.world = *matrix;
  } else if (state == D3DTS_VIEW) {
    state_.view = *matrix;
  } else if (state == D3DTS_PROJECTION) {
    state_.projection = *matrix;
  } else if (state >= kTextureTransformFirst && state <= kTextureTransformLast) {
    // The texture transforms are consecutive codes, so the difference is the stage: D3DTS_TEXTURE3
    // (19) less D3DTS_TEXTURE0 (16) gives slot 3.
    state_.textureTransform[state - kTextureTransformFirst] = *matrix;
  } else {
    return D3DERR_INVALIDCALL;  // vertex blending's further world matrices are not supported
  }
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  if (matrix == nullptr) return D3DERR_INVALIDCALL;
  if (state == D3DTS_WORLD) {
    *matrix = state_.world;
  } else if (state == D3DTS_VIEW) {
    *matrix = state_.view;
  } else if (state == D3DTS_PROJECTION) {
    *matrix = state_.projection;
  } else if (state >= kTextureTransformFirst && state <= kTextureTransformLast) {
    *matrix = state_.textureTransform[state - kTextureTransformFirst];
  } else {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

// The rectangle must lie inside the render target bound at the time of the call. MinZ and MaxZ are
// not compared with each other, so MinZ 1 with MaxZ 0 is accepted. The depth test is a negated
// "all in range", which also refuses a NaN.
HRESULT Device::SetViewport(const D3DVIEWPORT8* viewport) {
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  // Added in 64 bits: X 0xFFFFFFFF with Width 2 would wrap to 1 in 32 bits and pass for a tiny
  // viewport.
  uint64_t right = static_cast<uint64_t>(viewport->X) + viewport->Width;
  uint64_t bottom = static_cast<uint64_t>(viewport->Y) + viewport->Height;
  const raster::ColorBuffer* target = renderTarget_->Target();
  // The edges are exclusive and may touch the target's: on a target 640 wide, X 320 with Width 320
  // ends at 640 and fits, while Width 321 does not.
  if (viewport->Width == 0 || viewport->Height == 0 || right > static_cast<uint64_t>(target->Width()) ||
      bottom > static_cast<uint64_t>(target->Height())) {
    return D3DERR_INVALIDCALL;
  }
  // A MaxZ above 1 is taken, as the platform takes it: depth is then clamped to the depth
  // buffer's range, [0, 1].
  if (!(viewport->MinZ >= 0.0f && viewport->MinZ <= 1.0f && viewport->MaxZ >= 0.0f && IsFinite(viewport->MaxZ))) {
    return D3DERR_INVALIDCALL;
  }
  state_.viewport = *viewport;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* viewport) {
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  *viewport = state_.viewport;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* material) {
  if (material == nullptr) return D3DERR_INVALIDCALL;
  state_.material = *material;
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* material) {
  if (material == nullptr) return D3DERR_INVALIDCALL;
  *material = state_.material;
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT8* light) try {
  if (light == nullptr || !ValidLight(*light)) return D3DERR_INVALIDCALL;
  // A new index starts disabled. For one already present try_emplace changes nothing, so the next
  // line replaces the light alone and its enabled flag survives.
  auto [slot, inserted] = lights_.try_emplace(index, LightSlot{*light, false});
  if (!inserted) slot->second.light = *light;
  // state_ holds copies of the enabled lights, so a change to one of them would not reach it
  // without this.
  RebuildEnabledLights();
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT8* light) {
  auto slot = lights_.find(index);
  if (light == nullptr || slot == lights_.end()) return D3DERR_INVALIDCALL;
  *light = slot->second.light;
  return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) try {
  auto slot = lights_.find(index);
  bool wasEnabled = slot != lights_.end() && slot->second.enabled;
  // Tested before the slot is made, so a refused call adds no light. Enabling a light that is
  // already on takes no further place and succeeds even when all are in use.
  if (enable && !wasEnabled && state_.enabledLightCount >= raster::kMaxLights) return D3DERR_INVALIDCALL;
  // This happens when disabling too: afterwards GetLight and GetLightEnable know the index.
  if (slot == lights_.end()) slot = lights_.emplace(index, LightSlot{DefaultLight(), false}).first;
  slot->second.enabled = enable != FALSE;
  RebuildEnabledLights();
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  auto slot = lights_.find(index);
  if (enable == nullptr || slot == lights_.end()) return D3DERR_INVALIDCALL;
  *enable = slot->second.enabled ? TRUE : FALSE;
  return D3D_OK;
}

// Packs the enabled lights at the front of the array. Entries from enabledLightCount on may be
// left over from an earlier, longer list and must not be read.
void Device::RebuildEnabledLights() {
  int count = 0;
  for (const auto& [index, slot] : lights_) {
    if (slot.enabled && count < raster::kMaxLights) state_.enabledLights[count++].light = slot.light;
  }
  state_.enabledLightCount = count;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // Only the index is checked, because it addresses the array; the value is stored as given.
  if (state >= static_cast<UINT>(raster::kRenderStateCount)) return D3DERR_INVALIDCALL;
  state_.renderState[state] = value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (value == nullptr || state >= static_cast<UINT>(raster::kRenderStateCount)) return D3DERR_INVALIDCALL;
  *value = state_.renderState[state];
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  if (texture == nullptr || stage >= static_cast<DWORD>(raster::kMaxTextureStages)) return D3DERR_INVALIDCALL;
  *texture = textures_[stage];
  // The caller owns this reference and must release it. An empty stage succeeds with a null
  // pointer.
  if (*texture != nullptr) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  if (stage >= static_cast<DWORD>(raster::kMaxTextureStages)) return D3DERR_INVALIDCALL;
  Texture* ours = nullptr;
  if (texture != nullptr) {
    ours = dynamic_cast<Texture*>(texture);
    // Only this device's textures can be sampled; one in system memory too, as the platform
    // samples those under software vertex processing, which this device does whatever kind of
    // processing it was asked for (its caps say D3DDEVCAPS_TEXTURESYSTEMMEMORY).
    if (ours == nullptr || ours->OwnerDevice() != this) return D3DERR_INVALIDCALL;
    // Taken before the old texture is released: when the same one is set again, releasing first
    // could drop its last reference.
    ours->AddRef();
  }
  if (textures_[stage] != nullptr) textures_[stage]->Release();
  textures_[stage] = ours;
  // textures_ holds the reference and state_ the matching view, so the two must change together.
  state_.textures[stage] = ours != nullptr ? ours->View() : nullptr;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (value == nullptr || stage >= static_cast<DWORD>(raster::kMaxTextureStages) ||
      type >= static_cast<UINT>(raster::kStageStateCount)) {
    return D3DERR_INVALIDCALL;
  }
  *value = state_.stageState[stage][type];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= static_cast<DWORD>(raster::kMaxTextureStages) || type >= static_cast<UINT>(raster::kStageStateCount)) {
    return D3DERR_INVALIDCALL;
  }
  state_.stageState[stage][type] = value;
  return D3D_OK;
}

// The stages as set can be drawn in one pass when every enabled stage asks for operations,
// arguments and filters the pixel stages have.
HRESULT Device::ValidateDevice(DWORD* numPasses) {
  if (numPasses == nullptr) return D3DERR_INVALIDCALL;
  *numPasses = 0;
  for (int stage = 0; stage < raster::kMaxTextureStages; ++stage) {
    const DWORD* s = state_.stageState[stage];
    // The first disabled stage ends the chain, and later ones are not looked at. With stage 0
    // disabled the answer is still one pass.
    if (s[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    if (!caps::IsImplementedTextureOp(s[D3DTSS_COLOROP])) return D3DERR_UNSUPPORTEDCOLOROPERATION;
    if (!caps::IsImplementedTextureOp(s[D3DTSS_ALPHAOP])) return D3DERR_UNSUPPORTEDALPHAOPERATION;
    // All three arguments are checked, even those the operation does not read.
    for (D3DTEXTURESTAGESTATETYPE arg : {D3DTSS_COLORARG0, D3DTSS_COLORARG1, D3DTSS_COLORARG2}) {
      // The mask drops the complement and alpha-replicate flags: D3DTA_TEXTURE | D3DTA_COMPLEMENT
      // is 0x12, leaves 2 and passes.
      if ((s[arg] & D3DTA_SELECTMASK) > D3DTA_TEMP) return D3DERR_UNSUPPORTEDCOLORARG;
    }
    for (D3DTEXTURESTAGESTATETYPE arg : {D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2}) {
      if ((s[arg] & D3DTA_SELECTMASK) > D3DTA_TEMP) return D3DERR_UNSUPPORTEDALPHAARG;
    }
    for (D3DTEXTURESTAGESTATETYPE filter : {D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_MIPFILTER}) {
      // None, point and linear pass; the anisotropic filter and those after it have higher codes.
      // A refusal leaves *numPasses at 0.
      if (s[filter] > D3DTEXF_LINEAR) return D3DERR_UNSUPPORTEDTEXTUREFILTER;
    }
  }
  *numPasses = 1;
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) {
  if (streamNumber >= caps::kMaxStreams || stride > caps::kMaxStreamStride) return D3DERR_INVALIDCALL;
  VertexBuffer* ours = nullptr;
  if (streamData != nullptr) {
    ours = dynamic_cast<VertexBuffer*>(streamData);
    if (ours == nullptr || ours->OwnerDevice() != this) return D3DERR_INVALIDCALL;
    // As in SetTexture, the new reference comes before the old one goes, so rebinding the same
    // buffer is harmless.
    ours->AddRef();
  }
  Stream& stream = streams_[streamNumber];
  if (stream.buffer != nullptr) stream.buffer->Release();
  stream.buffer = ours;
  // Unbinding clears the stride as well, whatever the caller passed.
  stream.stride = ours != nullptr ? stride : 0;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData, UINT* stride) {
  if (streamNumber >= caps::kMaxStreams || streamData == nullptr || stride == nullptr) return D3DERR_INVALIDCALL;
  const Stream& stream = streams_[streamNumber];
  *streamData = stream.buffer;
  *stride = stream.stride;
  if (stream.buffer != nullptr) stream.buffer->AddRef();
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) {
  IndexBuffer* ours = nullptr;
  if (indexData != nullptr) {
    ours = dynamic_cast<IndexBuffer*>(indexData);
    if (ours == nullptr || ours->OwnerDevice() != this) return D3DERR_INVALIDCALL;
    ours->AddRef();
  }
  if (indices_ != nullptr) indices_->Release();
  indices_ = ours;
  // Stored even when indexData is null, and not checked against any buffer.
  baseVertexIndex_ = baseVertexIndex;
  return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer8** indexData, UINT* baseVertexIndex) {
  if (indexData == nullptr || baseVertexIndex == nullptr) return D3DERR_INVALIDCALL;
  *indexData = indices_;
  *baseVertexIndex = baseVertexIndex_;
  if (indices_ != nullptr) indices_->AddRef();
  return D3D_OK;
}

}  // namespace d3d8
