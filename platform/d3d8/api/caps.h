// The software device's capabilities, and the limits that the device enforces with them.
#pragma once

#include "platform/d3d8/d3d8.h"

namespace d3d8 {

constexpr UINT kMaxTextureSize = 4096;
constexpr UINT kMaxSurfaceSize = 8192;
constexpr UINT kMaxStreams = 16;
constexpr UINT kMaxStreamStride = 65535;
constexpr UINT kMaxPrimitiveCount = 0x000FFFFF;  // keeps one draw's shaded vertices in memory
constexpr UINT kMaxVertexIndex = 0x000FFFFF;

// What the device really does; the profile's caps when a test installed some.
void GetSoftwareDeviceCaps(D3DCAPS8* caps);

// Whether the texture stages implement this D3DTEXTUREOP.
bool IsImplementedTextureOp(DWORD op);

}  // namespace d3d8
