// One draw as the raster stage receives it: the primitives to assemble from shaded vertices.
#pragma once

#include <cstdint>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/raster/vertex.h"

namespace d3d8::raster {

struct DrawCall {
  D3DPRIMITIVETYPE primitiveType = D3DPT_TRIANGLELIST;
  UINT primitiveCount = 0;
  const ShadedVertex* vertices = nullptr;  // already validated: every index below lies inside
  UINT vertexCount = 0;
  const uint32_t* indices = nullptr;       // null: vertices are used in order
  bool pretransformed = false;             // positions are screen x, y, z, rhw (D3DFVF_XYZRHW)
};

}  // namespace d3d8::raster
