// Test control of the default adapter: its modes, its answers to the format and multisample
// checks, the device caps, calls made to fail, and a log of the calls made. Production code never
// installs a profile; without one the adapter answers from the display and the rasteriser.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"

namespace d3d8 {

struct AdapterProfile {
  // Unset: the real desktop mode and mode list.
  std::optional<D3DDISPLAYMODE> desktopMode;
  std::optional<std::vector<D3DDISPLAYMODE>> modes;

  // Unset: the real answer. Each gets the call's arguments after adapter and device type.
  std::function<HRESULT(D3DFORMAT displayFormat, D3DFORMAT backBufferFormat, BOOL windowed)> checkDeviceType;
  std::function<HRESULT(D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)>
      checkDeviceFormat;
  std::function<HRESULT(D3DFORMAT adapterFormat, D3DFORMAT renderTarget, D3DFORMAT depthStencil)>
      checkDepthStencilMatch;
  std::function<HRESULT(D3DFORMAT surfaceFormat, BOOL windowed, D3DMULTISAMPLE_TYPE type)> checkMultiSample;

  // Unset: the software device's own caps (the adapter's GetDeviceCaps and the device's).
  std::optional<D3DCAPS8> caps;

  // Names of calls that fail: "Direct3DCreate8" (returns null), "GetAdapterDisplayMode",
  // "CreateDevice", "GetDeviceCaps", "BeginScene", "GetDisplayMode", "CreateImageSurface",
  // "GetFrontBuffer", "CreateTexture", "LockRect", "CreateVertexBuffer", "CreateIndexBuffer",
  // "CreateVertexShader"; also "Lock" (vertex and index buffers), "Present", and the other
  // IDirect3D8 methods that return an HRESULT, and "GetAdapterModeCount" (which then gives 0).
  // "Name@N" fails only the Nth call of that name (counted from 1 since the profile was
  // installed), e.g. "BeginScene@1"; "Name%K=R" fails the calls whose count modulo K equals R,
  // e.g. "BeginScene%3=1" fails the first scene of every three.
  std::set<std::string> failingCalls;

  // When set, every adapter call (IDirect3D8 methods and Direct3DCreate8) appends one line: its
  // name and its arguments in decimal, in order, e.g. "CheckDeviceType(0,1,22,21,1)". Output
  // pointers are left out ("GetAdapterDisplayMode(0)"); handles are their numeric value; CreateDevice
  // lists the present parameters' fields in place of their pointer:
  // "CreateDevice(adapter,type,focus,flags,width,height,format,count,multisample,swap,window,
  // windowed,autoDepth,depthFormat,flags,refresh,interval)".
  std::vector<std::string>* callLog = nullptr;
};

// Installs a profile (copied) for every later Direct3D call of the process; null removes it.
void SetAdapterProfile(const AdapterProfile* profile);
// The profile installed now, or null.
const AdapterProfile* CurrentAdapterProfile();

}  // namespace d3d8
