// The small state structs a draw reads, derived from the device state once per draw, and the
// pixel routine chosen for them. The rasteriser and the routines read only these.
#pragma once

#include <cstdint>

#include "platform/d3d8/raster/device_state.h"
#include "platform/d3d8/raster/fog.h"
#include "platform/d3d8/raster/pixel_routine.h"
#include "platform/d3d8/raster/targets.h"

namespace d3d8::raster {

// One texture stage up to the first whose colour operation is DISABLE.
struct StageState {
  uint8_t colorOp, colorArg1, colorArg2, colorArg0;
  uint8_t alphaOp, alphaArg1, alphaArg2, alphaArg0;
  uint8_t resultArg;         // D3DTA_CURRENT or D3DTA_TEMP
  uint8_t texCoordSet;       // low bits of TEXCOORDINDEX
  const TextureView* texture;  // null: none bound, and no operation of the stage reads it
  uint8_t addressU, addressV;
  uint8_t magFilter, minFilter, mipFilter;
  bool needsLod;             // minification differs from magnification, or mip levels are used
  float lodBias;
  int maxLevel;              // MAXMIPLEVEL: the largest level used
  uint32_t borderColor;      // 0xAARRGGBB
};

struct DepthState {
  bool test = false;   // ZENABLE and a depth buffer bound
  bool write = false;
  uint8_t func = D3DCMP_ALWAYS;
  int bits = 24;
};

struct StencilState {
  bool enable = false;  // STENCILENABLE and a buffer with stencil bits
  uint8_t func = D3DCMP_ALWAYS;
  uint8_t failOp = D3DSTENCILOP_KEEP, depthFailOp = D3DSTENCILOP_KEEP, passOp = D3DSTENCILOP_KEEP;
  uint32_t ref = 0, mask = 0xFF, writeMask = 0xFF, maxValue = 0xFF;
};

struct BlendState {
  bool enable = false;
  uint8_t src = D3DBLEND_ONE, dst = D3DBLEND_ZERO, op = D3DBLENDOP_ADD;
};

// FOGENABLE: each pixel's colour goes towards `color` by a factor from the pixel's depth under
// the table mode, or, with no table mode, by the vertices' factors interpolated.
struct FogState {
  bool enable = false;
  bool table = false;
  FogParameters parameters;  // the table mode and its range
  uint32_t color = 0;        // 0xAARRGGBB; only its colour channels count
};

struct DrawState {
  int stageCount = 0;
  StageState stages[kMaxTextureStages];
  uint32_t textureFactor = 0xFFFFFFFFu;
  bool specularAdd = false;     // SPECULARENABLE
  bool usesSpecular = false;    // the specular colour is read at all
  bool flatShading = false;
  bool alphaTest = false;
  uint8_t alphaFunc = D3DCMP_ALWAYS;
  uint32_t alphaRef = 0;
  DepthState depth;
  StencilState stencil;
  BlendState blend;
  FogState fog;
  uint32_t writeMask = 0xFFFFFFFFu;  // 0xAARRGGBB bits that colour writes replace
  uint8_t cull = D3DCULL_CCW;
  D3DFORMAT targetFormat = D3DFMT_X8R8G8B8;
  int samples = 1;
  uint32_t sampleMask = 0xFFFFu;     // one bit per sample
  bool perSampleCoverage = false;    // MULTISAMPLEANTIALIAS with more than one sample
  // Viewport: pixels [x0, x1) x [y0, y1) are drawn (already clipped to the target).
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0, minZ = 0, maxZ = 1;
  uint32_t texCoordSets = 0;         // bit i: coordinate set i is read by some stage
  uint32_t registersRead = 0;        // bit r: some stage reads register r (D3DTA_DIFFUSE ..)
  PixelRoutine routine;              // the first of the table's routines that takes the draw
};

DrawState DeriveDrawState(const DeviceState& state, const ColorBuffer& target, const DepthBuffer* depth,
                          PixelRoutines routines = PixelRoutineTable());

}  // namespace d3d8::raster
