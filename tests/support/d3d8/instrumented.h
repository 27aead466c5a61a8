// Failure injection and a call log over the Direct3D 8 interfaces, for tests. An instrumented
// Direct3D object passes each call, and each call of the devices it creates and of the textures,
// image surfaces, render targets, depth-stencil surfaces and vertex and index buffers those
// create, through one Instruments first: a call the plan fails returns the failure below without
// reaching the object, and the Direct3D object's own calls are logged. The surfaces a device
// gives back of its own (GetRenderTarget, GetDepthStencilSurface, GetBackBuffer, a texture's
// GetSurfaceLevel) are its own objects, not instrumented; the device takes either kind.
//
// What a failed call returns: null from "Direct3DCreate8" (the factory's); 0 from
// "GetAdapterModeCount"; D3DERR_NOTAVAILABLE from "GetAdapterDisplayMode", "CheckDeviceType",
// "CheckDeviceFormat", "CheckDeviceMultiSampleType", "CheckDepthStencilMatch" and "CreateDevice";
// D3DERR_OUTOFVIDEOMEMORY from "CreateTexture", "CreateVertexBuffer", "CreateIndexBuffer",
// "CreateImageSurface", "CreateRenderTarget" and "CreateDepthStencilSurface"; D3DERR_INVALIDCALL
// from "GetAdapterIdentifier", "EnumAdapterModes", "GetDeviceCaps" (both the Direct3D object's
// and a device's), "GetDisplayMode", "Present", "GetFrontBuffer", "CopyRects", "UpdateTexture",
// "SetRenderTarget", "GetRenderTarget", "GetDepthStencilSurface", "BeginScene",
// "CreateVertexShader", "GetVertexShaderDeclaration", "GetVertexShaderFunction", "LockRect"
// (textures and surfaces) and "Lock" (vertex and index buffers). Output pointers are set to null
// first, as the platform does.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/api/environment.h"
#include "platform/d3d8/d3d8.h"
#include "tests/support/d3d8/failure_plan.h"

namespace d3d8test {

struct Instruments {
  FailurePlan plan;
  // One line per call of the Direct3D object (and per Direct3DCreate8 of the factory): its name and
  // its arguments in decimal, in order, e.g. "CheckDeviceType(0,1,22,21,1)". Output pointers are
  // left out ("GetAdapterDisplayMode(0)"); handles are their numeric value; CreateDevice lists the
  // present parameters' fields in place of their pointer: "CreateDevice(adapter,type,focus,flags,
  // width,height,format,count,multisample,swap,window,windowed,autoDepth,depthFormat,flags,
  // refresh,interval)".
  std::vector<std::string> log;
};

// Takes over the caller's reference to direct3d.
IDirect3D8* Instrument(IDirect3D8* direct3d, std::shared_ptr<Instruments> instruments);

// A Direct3DCreate8 for whoever makes the Direct3D object: logged, failed when the plan says
// "Direct3DCreate8", and otherwise the object made over `environment` (the system's when null),
// instrumented.
std::function<IDirect3D8*(UINT sdkVersion)> InstrumentedCreate(
    std::shared_ptr<Instruments> instruments, std::shared_ptr<const d3d8::Environment> environment = nullptr);

}  // namespace d3d8test
