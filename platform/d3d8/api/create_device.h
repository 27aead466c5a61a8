// IDirect3D8::CreateDevice past the adapter's own checks, for the adapter (which need not know
// the device's insides): the present parameters against the window, the environment and the
// rasteriser, then a device bound to the window.
#pragma once

#include <memory>

#include "platform/d3d8/api/environment.h"
#include "platform/d3d8/d3d8.h"

namespace d3d8 {

// The device holds a reference on direct3d (what its GetDirect3D returns) for its whole life.
HRESULT CreateDevice(IDirect3D8* direct3d, std::shared_ptr<const Environment> environment, HWND focusWindow,
                     DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& parameters, IDirect3DDevice8** device);

}  // namespace d3d8
