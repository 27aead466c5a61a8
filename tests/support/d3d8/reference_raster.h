// The reference rasteriser the raster stage is tested against: a readable, per-sample rasteriser
// drawing through the raster stage's own front half (PrepareTriangle) and its general pixel
// routine, one triangle after another on the calling thread. Whatever the fast rasteriser and the
// specialised pixel routines draw must match it bit for bit.
#pragma once

#include "platform/d3d8/raster/device_state.h"
#include "platform/d3d8/raster/draw_call.h"
#include "platform/d3d8/raster/targets.h"

namespace d3d8::raster::reference {

// Draws the call as Renderer::Draw does. depth may be null (no depth buffer bound).
void Draw(const DeviceState& state, const DrawCall& call, ColorBuffer* target, DepthBuffer* depth);

}  // namespace d3d8::raster::reference
