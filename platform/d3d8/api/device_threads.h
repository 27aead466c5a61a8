// Not part of Direct3D 8: how many worker threads the software device renders with. Tests use it
// to show that the image does not depend on the count; the program leaves the default (one per
// core).
#pragma once

#include "platform/d3d8/d3d8.h"

namespace d3d8 {

// 0 = one per core. D3DERR_INVALIDCALL for a device this library did not make.
HRESULT SetDeviceWorkerThreads(IDirect3DDevice8* device, UINT count);

}  // namespace d3d8
