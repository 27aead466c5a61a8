// The system environment: the display through the window system, the answers from caps/.
#include "platform/d3d8/api/environment.h"

#include <algorithm>

#include "platform/d3d8/caps/caps.h"
#include "platform/d3d8/caps/formats.h"
#include "platform/win32/window_system.h"

namespace d3d8 {
namespace {

// Answers what the display and the device can do. The display answers start from the desktop's
// current mode, read anew on each call: it is converted here, with a refresh rate of 0 when none
// is known, and DesktopMode refuses it if its depth has no Direct3D format. Modes builds its list
// from that one mode, and CheckDeviceType tests against the desktop or the list. The other
// questions pass straight to caps.
D3DDISPLAYMODE ToD3DMode(const win32::DisplayMode& mode) {
  D3DDISPLAYMODE d3dMode{};
  d3dMode.Width = static_cast<UINT>(mode.width);
  d3dMode.Height = static_cast<UINT>(mode.height);
  d3dMode.RefreshRate = mode.refreshRate > 0 ? static_cast<UINT>(mode.refreshRate) : 0;
  d3dMode.Format = caps::DisplayFormatForDepth(mode.bitsPerPixel);
  return d3dMode;
}

}  // namespace

bool SystemEnvironment::DesktopMode(D3DDISPLAYMODE* mode) const {
  win32::DisplayMode desktop{};
  if (!win32::GetDesktopMode(&desktop)) return false;
  const D3DDISPLAYMODE d3dMode = ToD3DMode(desktop);
  if (d3dMode.Format == D3DFMT_UNKNOWN) return false;
  *mode = d3dMode;
  return true;
}

// Lists the standard sizes in ascending order with the desktop's own size in its place. Without a
// usable desktop mode the list is empty.
std::vector<D3DDISPLAYMODE> SystemEnvironment::Modes() const {
  D3DDISPLAYMODE desktop{};
  if (!DesktopMode(&desktop)) return {};
  constexpr struct {
    UINT width, height;
  } kStandardSizes[] = {{640, 480}, {800, 600}, {1024, 768}};
  std::vector<D3DDISPLAYMODE> modes;
  for (const auto& size : kStandardSizes) {
    // Format and refresh rate come from the desktop, so the modes differ in size alone.
    D3DDISPLAYMODE mode = desktop;
    mode.Width = size.width;
    mode.Height = size.height;
    modes.push_back(mode);
  }
  const auto larger = [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
    return a.Width != b.Width ? a.Width > b.Width : a.Height > b.Height;
  };
  // Finds the first size not smaller than the desktop. For 1920x1080 there is none and it goes at
  // the end; 1024x600 goes before 1024x768; 800x600 is found as it stands and not added twice.
  const auto at = std::find_if(modes.begin(), modes.end(), [&](const D3DDISPLAYMODE& m) { return !larger(desktop, m); });
  // The end test must come first, as there is no element to compare there.
  if (at == modes.end() || at->Width != desktop.Width || at->Height != desktop.Height) modes.insert(at, desktop);
  return modes;
}

HRESULT SystemEnvironment::CheckDeviceType(D3DFORMAT displayFormat, D3DFORMAT backBufferFormat, BOOL windowed) const {
  if (!caps::BackBufferMatchesDisplay(backBufferFormat, displayFormat)) return D3DERR_NOTAVAILABLE;
  if (windowed) {
    // A window shows its back buffer on the desktop, so it must have the desktop's depth.
    D3DDISPLAYMODE desktop{};
    if (!DesktopMode(&desktop) || desktop.Format != displayFormat) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
  }
  // Each listed mode has the desktop's format, so fullscreen too is refused in any other.
  for (const D3DDISPLAYMODE& mode : Modes()) {
    if (mode.Format == displayFormat) return D3D_OK;
  }
  return D3DERR_NOTAVAILABLE;
}

HRESULT SystemEnvironment::CheckDeviceFormat(D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE type,
                                             D3DFORMAT format) const {
  return caps::DeviceFormatAnswer(adapterFormat, usage, type, format);
}

// The device multisamples a window and a fullscreen back buffer alike.
HRESULT SystemEnvironment::CheckDeviceMultiSampleType(D3DFORMAT surfaceFormat, BOOL /*windowed*/,
                                                      D3DMULTISAMPLE_TYPE type) const {
  return caps::MultiSampleAnswer(surfaceFormat, type);
}

HRESULT SystemEnvironment::CheckDepthStencilMatch(D3DFORMAT adapterFormat, D3DFORMAT renderTarget,
                                                  D3DFORMAT depthStencil) const {
  return caps::DepthStencilMatchAnswer(adapterFormat, renderTarget, depthStencil);
}

void SystemEnvironment::DeviceCaps(D3DCAPS8* caps) const { caps::DeviceCaps(caps); }

}  // namespace d3d8
