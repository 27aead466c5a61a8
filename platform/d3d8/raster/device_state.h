// The device's state as plain data: the device writes it through its Set* methods, the pipeline
// stages read it (and derive their own small state structs from it at draw time).
#pragma once

#include <cstdint>

#include "platform/d3d8/d3d8.h"

namespace d3d8::raster {

constexpr int kMaxTextureStages = 8;
constexpr int kRenderStateCount = 256;    // every D3DRENDERSTATETYPE value is below this
constexpr int kStageStateCount = 32;      // every D3DTEXTURESTAGESTATETYPE value is below this
constexpr int kMaxLights = 8;             // lights enabled at once
constexpr int kMaxMipLevels = 14;

// One mip level as the samplers see it: rows of texels in the texture's format.
struct TextureLevel {
  const uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes per row
};

// A bound texture, as a read-only view; null entries in DeviceState::textures mean "no texture".
struct TextureView {
  D3DFORMAT format = D3DFMT_UNKNOWN;  // D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8 or D3DFMT_R5G6B5
  int levelCount = 0;
  TextureLevel levels[kMaxMipLevels];
};

struct EnabledLight {
  D3DLIGHT8 light;  // as set, in world space
};

struct DeviceState {
  DWORD renderState[kRenderStateCount];
  DWORD stageState[kMaxTextureStages][kStageStateCount];
  const TextureView* textures[kMaxTextureStages];
  D3DMATRIX world;
  D3DMATRIX view;
  D3DMATRIX projection;
  D3DMATRIX textureTransform[kMaxTextureStages];
  D3DVIEWPORT8 viewport;
  D3DMATERIAL8 material;
  int enabledLightCount;
  EnabledLight enabledLights[kMaxLights];
};

// Fills every render state and texture stage state with its default, identity transforms,
// a zero material, no lights, no textures, and a viewport of the given size.
// autoDepthStencil decides the default of D3DRS_ZENABLE.
void ResetDeviceState(DeviceState* state, int viewportWidth, int viewportHeight, bool autoDepthStencil);

}  // namespace d3d8::raster
