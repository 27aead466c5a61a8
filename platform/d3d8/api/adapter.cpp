// IDirect3D8. The mode list is built afresh for each question; the calls that need it, device
// creation and Direct3DCreate8 take running out of memory as their failure result.
#include "platform/d3d8/api/adapter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/d3d8/api/adapter_profile.h"
#include "platform/d3d8/api/caps.h"
#include "platform/d3d8/api/device.h"
#include "platform/d3d8/api/formats.h"
#include "platform/d3d8/api/profile_hooks.h"
#include "platform/d3d8/raster/targets.h"
#include "platform/win32/window_system.h"

namespace d3d8 {
namespace {

D3DDISPLAYMODE ToD3DMode(const win32::DisplayMode& mode) {
  D3DDISPLAYMODE d3dMode{};
  d3dMode.Width = static_cast<UINT>(mode.width);
  d3dMode.Height = static_cast<UINT>(mode.height);
  d3dMode.RefreshRate = mode.refreshRate > 0 ? static_cast<UINT>(mode.refreshRate) : 0;
  d3dMode.Format = DisplayFormatForDepth(mode.bitsPerPixel);
  return d3dMode;
}

int64_t Handle(const void* handle) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(handle)); }

bool IsValidAdapter(UINT adapter, D3DDEVTYPE type) { return adapter == D3DADAPTER_DEFAULT && type == D3DDEVTYPE_HAL; }

// The software device exists only as the hardware device type; the reference rasteriser and
// pluggable software devices are not offered.
HRESULT CheckAdapter(UINT adapter, D3DDEVTYPE type) {
  if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

bool AdapterListsFormat(D3DFORMAT format) {
  for (const D3DDISPLAYMODE& mode : AdapterModes()) {
    if (mode.Format == format) return true;
  }
  return false;
}

}  // namespace

bool AdapterDesktopMode(D3DDISPLAYMODE* mode) {
  const AdapterProfile* profile = CurrentAdapterProfile();
  if (profile != nullptr && profile->desktopMode) {
    *mode = *profile->desktopMode;
    return true;
  }
  win32::DisplayMode desktop{};
  if (!win32::GetDesktopMode(&desktop)) return false;
  const D3DDISPLAYMODE d3dMode = ToD3DMode(desktop);
  if (d3dMode.Format == D3DFMT_UNKNOWN) return false;
  *mode = d3dMode;
  return true;
}

// Fullscreen never changes the display's mode: the device shows every mode scaled onto the whole
// screen. So each mode has the desktop's format and refresh rate, and the standard sizes are
// offered on every display besides the desktop's own, smallest first.
std::vector<D3DDISPLAYMODE> AdapterModes() {
  const AdapterProfile* profile = CurrentAdapterProfile();
  if (profile != nullptr && profile->modes) return *profile->modes;
  D3DDISPLAYMODE desktop{};
  if (!AdapterDesktopMode(&desktop) || desktop.Format == D3DFMT_UNKNOWN) return {};
  constexpr struct {
    UINT width, height;
  } kStandardSizes[] = {{640, 480}, {800, 600}, {1024, 768}};
  std::vector<D3DDISPLAYMODE> modes;
  for (const auto& size : kStandardSizes) {
    D3DDISPLAYMODE mode = desktop;
    mode.Width = size.width;
    mode.Height = size.height;
    modes.push_back(mode);
  }
  const auto larger = [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
    return a.Width != b.Width ? a.Width > b.Width : a.Height > b.Height;
  };
  const auto at = std::find_if(modes.begin(), modes.end(), [&](const D3DDISPLAYMODE& m) { return !larger(desktop, m); });
  if (at == modes.end() || at->Width != desktop.Width || at->Height != desktop.Height) modes.insert(at, desktop);
  return modes;
}

HRESULT Direct3D::DeviceTypeAnswer(D3DFORMAT displayFormat, D3DFORMAT backBufferFormat, BOOL windowed) {
  if (!IsDisplayFormat(displayFormat)) return D3DERR_NOTAVAILABLE;
  if (!BackBufferMatchesDisplay(backBufferFormat, displayFormat)) return D3DERR_NOTAVAILABLE;
  if (windowed) {
    // A window shows its back buffer on the desktop, so it must have the desktop's depth.
    D3DDISPLAYMODE desktop{};
    if (!AdapterDesktopMode(&desktop) || desktop.Format != displayFormat) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
  }
  return AdapterListsFormat(displayFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::MultiSampleAnswer(D3DFORMAT surfaceFormat, BOOL /*windowed*/, D3DMULTISAMPLE_TYPE type) {
  if (type == D3DMULTISAMPLE_NONE) return D3D_OK;
  if (type < D3DMULTISAMPLE_2_SAMPLES || type > D3DMULTISAMPLE_16_SAMPLES) return D3DERR_INVALIDCALL;
  bool drawable = IsColorFormat(surfaceFormat) ? raster::SupportsRenderTarget(surfaceFormat)
                                               : IsDepthStencilFormat(surfaceFormat);
  if (drawable && raster::SupportsMultisample(surfaceFormat, type)) return D3D_OK;
  return D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::DepthStencilMatchAnswer(D3DFORMAT adapterFormat, D3DFORMAT renderTarget, D3DFORMAT depthStencil) {
  if (!IsDisplayFormat(adapterFormat)) return D3DERR_INVALIDCALL;
  if (!IsColorFormat(renderTarget) || !raster::SupportsRenderTarget(renderTarget)) return D3DERR_NOTAVAILABLE;
  // The rasteriser pairs any depth format with any colour format.
  return IsDepthStencilFormat(depthStencil) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

UINT Direct3D::GetAdapterCount() {
  ProfileLogCall("GetAdapterCount", {});
  return 1;
}

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) {
  ProfileLogCall("GetAdapterIdentifier", {adapter, flags});
  if (ProfileFails("GetAdapterIdentifier")) return D3DERR_INVALIDCALL;
  if (adapter != D3DADAPTER_DEFAULT || identifier == nullptr) return D3DERR_INVALIDCALL;
  std::memset(identifier, 0, sizeof(*identifier));
  std::snprintf(identifier->Driver, sizeof(identifier->Driver), "celshade");
  std::snprintf(identifier->Description, sizeof(identifier->Description), "celshade software rasteriser");
  identifier->DriverVersion = 1;
  return D3D_OK;
}

UINT Direct3D::GetAdapterModeCount(UINT adapter) try {
  ProfileLogCall("GetAdapterModeCount", {adapter});
  if (adapter != D3DADAPTER_DEFAULT || ProfileFails("GetAdapterModeCount")) return 0;
  return static_cast<UINT>(AdapterModes().size());
} catch (const std::bad_alloc&) {
  return 0;
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) try {
  ProfileLogCall("EnumAdapterModes", {adapter, mode});
  if (ProfileFails("EnumAdapterModes")) return D3DERR_INVALIDCALL;
  if (adapter != D3DADAPTER_DEFAULT || displayMode == nullptr) return D3DERR_INVALIDCALL;
  std::vector<D3DDISPLAYMODE> modes = AdapterModes();
  if (mode >= modes.size()) return D3DERR_INVALIDCALL;
  *displayMode = modes[mode];
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) {
  ProfileLogCall("GetAdapterDisplayMode", {adapter});
  if (ProfileFails("GetAdapterDisplayMode")) return D3DERR_NOTAVAILABLE;
  if (adapter != D3DADAPTER_DEFAULT || displayMode == nullptr) return D3DERR_INVALIDCALL;
  return AdapterDesktopMode(displayMode) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE checkType, D3DFORMAT displayFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) try {
  ProfileLogCall("CheckDeviceType", {adapter, checkType, displayFormat, backBufferFormat, windowed});
  if (ProfileFails("CheckDeviceType")) return D3DERR_NOTAVAILABLE;
  if (HRESULT hr = CheckAdapter(adapter, checkType); FAILED(hr)) return hr;
  const AdapterProfile* profile = CurrentAdapterProfile();
  if (profile != nullptr && profile->checkDeviceType) {
    return profile->checkDeviceType(displayFormat, backBufferFormat, windowed);
  }
  return DeviceTypeAnswer(displayFormat, backBufferFormat, windowed);
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
  ProfileLogCall("CheckDeviceFormat", {adapter, deviceType, adapterFormat, usage, resourceType, checkFormat});
  if (ProfileFails("CheckDeviceFormat")) return D3DERR_NOTAVAILABLE;
  if (HRESULT hr = CheckAdapter(adapter, deviceType); FAILED(hr)) return hr;
  const AdapterProfile* profile = CurrentAdapterProfile();
  if (profile != nullptr && profile->checkDeviceFormat) {
    return profile->checkDeviceFormat(adapterFormat, usage, resourceType, checkFormat);
  }
  if (!IsDisplayFormat(adapterFormat)) return D3DERR_INVALIDCALL;
  constexpr DWORD kPlainUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING;
  if (usage & D3DUSAGE_DEPTHSTENCIL) {
    bool ok = usage == D3DUSAGE_DEPTHSTENCIL && resourceType == D3DRTYPE_SURFACE && IsDepthStencilFormat(checkFormat);
    return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  if (usage & D3DUSAGE_RENDERTARGET) {
    // Render-target surfaces and textures (SetRenderTarget takes their levels).
    bool ok = usage == D3DUSAGE_RENDERTARGET &&
              (resourceType == D3DRTYPE_SURFACE || resourceType == D3DRTYPE_TEXTURE) && IsColorFormat(checkFormat) &&
              raster::SupportsRenderTarget(checkFormat);
    return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  if ((usage & ~kPlainUsage) != 0) return D3DERR_NOTAVAILABLE;
  switch (resourceType) {
    case D3DRTYPE_SURFACE:
    case D3DRTYPE_TEXTURE:
      return IsColorFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_VERTEXBUFFER:
      return checkFormat == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_INDEXBUFFER:
      return checkFormat == D3DFMT_INDEX16 || checkFormat == D3DFMT_INDEX32 ? D3D_OK : D3DERR_NOTAVAILABLE;
    default:
      return D3DERR_NOTAVAILABLE;
  }
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat,
                                             BOOL windowed, D3DMULTISAMPLE_TYPE multiSampleType) {
  ProfileLogCall("CheckDeviceMultiSampleType", {adapter, deviceType, surfaceFormat, windowed, multiSampleType});
  if (ProfileFails("CheckDeviceMultiSampleType")) return D3DERR_NOTAVAILABLE;
  if (HRESULT hr = CheckAdapter(adapter, deviceType); FAILED(hr)) return hr;
  const AdapterProfile* profile = CurrentAdapterProfile();
  if (profile != nullptr && profile->checkMultiSample) {
    return profile->checkMultiSample(surfaceFormat, windowed, multiSampleType);
  }
  return MultiSampleAnswer(surfaceFormat, windowed, multiSampleType);
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
  ProfileLogCall("CheckDepthStencilMatch", {adapter, deviceType, adapterFormat, renderTargetFormat,
                                            depthStencilFormat});
  if (ProfileFails("CheckDepthStencilMatch")) return D3DERR_NOTAVAILABLE;
  if (HRESULT hr = CheckAdapter(adapter, deviceType); FAILED(hr)) return hr;
  const AdapterProfile* profile = CurrentAdapterProfile();
  if (profile != nullptr && profile->checkDepthStencilMatch) {
    return profile->checkDepthStencilMatch(adapterFormat, renderTargetFormat, depthStencilFormat);
  }
  return DepthStencilMatchAnswer(adapterFormat, renderTargetFormat, depthStencilFormat);
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) {
  ProfileLogCall("GetDeviceCaps", {adapter, deviceType});
  if (ProfileFails("GetDeviceCaps")) return D3DERR_INVALIDCALL;
  if (!IsValidAdapter(adapter, deviceType)) return CheckAdapter(adapter, deviceType);
  if (caps == nullptr) return D3DERR_INVALIDCALL;
  GetSoftwareDeviceCaps(caps);
  return D3D_OK;
}

HMONITOR Direct3D::GetAdapterMonitor(UINT adapter) {
  ProfileLogCall("GetAdapterMonitor", {adapter});
  // One display: a fixed token stands for its monitor.
  return adapter == D3DADAPTER_DEFAULT ? reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(1)) : nullptr;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) try {
  if (parameters != nullptr) {
    const D3DPRESENT_PARAMETERS& p = *parameters;
    ProfileLogCall("CreateDevice",
                   {adapter, deviceType, Handle(focusWindow), behaviorFlags, p.BackBufferWidth, p.BackBufferHeight,
                    p.BackBufferFormat, p.BackBufferCount, p.MultiSampleType, p.SwapEffect, Handle(p.hDeviceWindow),
                    p.Windowed, p.EnableAutoDepthStencil, p.AutoDepthStencilFormat, p.Flags,
                    p.FullScreen_RefreshRateInHz, p.FullScreen_PresentationInterval});
  } else {
    ProfileLogCall("CreateDevice", {adapter, deviceType, Handle(focusWindow), behaviorFlags});
  }
  if (device != nullptr) *device = nullptr;
  if (ProfileFails("CreateDevice")) return D3DERR_NOTAVAILABLE;
  if (HRESULT hr = CheckAdapter(adapter, deviceType); FAILED(hr)) return hr;
  if (parameters == nullptr || device == nullptr) return D3DERR_INVALIDCALL;
  return Device::Create(this, focusWindow, behaviorFlags, *parameters, device);
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

}  // namespace d3d8

IDirect3D8* WINAPI Direct3DCreate8(UINT sdkVersion) try {
  d3d8::ProfileLogCall("Direct3DCreate8", {sdkVersion});
  if (d3d8::ProfileFails("Direct3DCreate8")) return nullptr;
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  D3DDISPLAYMODE desktop{};
  if (!d3d8::AdapterDesktopMode(&desktop)) return nullptr;
  return new d3d8::Direct3D();
} catch (const std::bad_alloc&) {
  return nullptr;
}
