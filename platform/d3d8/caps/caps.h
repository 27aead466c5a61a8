// The software device's capabilities: the limits it enforces, its D3DCAPS8, and its answers to
// the adapter's format, depth-stencil and multisample checks. Below both the adapter, which
// reports them, and the device, which keeps to them.
#pragma once

#include "platform/d3d8/d3d8.h"

namespace d3d8::caps {

constexpr UINT kMaxTextureSize = 4096;
constexpr UINT kMaxSurfaceSize = 8192;
constexpr UINT kMaxStreams = 16;
constexpr UINT kMaxStreamStride = 65535;
constexpr UINT kMaxPrimitiveCount = 0x000FFFFF;  // keeps one draw's shaded vertices in memory
constexpr UINT kMaxVertexIndex = 0x000FFFFF;

// What the device really does.
void DeviceCaps(D3DCAPS8* caps);

// Whether the texture stages implement this D3DTEXTUREOP.
bool IsImplementedTextureOp(DWORD op);

// CheckDeviceFormat, CheckDeviceMultiSampleType and CheckDepthStencilMatch for the hardware device
// of the default adapter: D3D_OK, D3DERR_NOTAVAILABLE, or D3DERR_INVALIDCALL for arguments no
// device takes.
HRESULT DeviceFormatAnswer(D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format);
HRESULT MultiSampleAnswer(D3DFORMAT surfaceFormat, D3DMULTISAMPLE_TYPE type);
HRESULT DepthStencilMatchAnswer(D3DFORMAT adapterFormat, D3DFORMAT renderTarget, D3DFORMAT depthStencil);

}  // namespace d3d8::caps
