// IDirect3D8: the default adapter, which is the display the window system shows, and the
// software device's answers to the format, multisample and caps checks.
#pragma once

#include <vector>

#include "platform/d3d8/api/ref_counted.h"
#include "platform/d3d8/d3d8.h"

namespace d3d8 {

// The desktop's current mode and the fullscreen modes, as the adapter reports them (the installed
// profile's when it sets them): the standard sizes and the desktop's, all emulated on the desktop.
// False / empty when there is no display, or its desktop is in a layout the device cannot present
// to (a palette, say): Direct3DCreate8 then has no adapter.
bool AdapterDesktopMode(D3DDISPLAYMODE* mode);
std::vector<D3DDISPLAYMODE> AdapterModes();

class Direct3D final : public RefCounted<IDirect3D8> {
 public:
  UINT GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override;
  UINT GetAdapterModeCount(UINT adapter) override;
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE checkType, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE multiSampleType) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) override;
  HMONITOR GetAdapterMonitor(UINT adapter) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* presentationParameters,
                       IDirect3DDevice8** returnedDeviceInterface) override;

  // The answers without logging or profile failures, for the device's own checks.
  static HRESULT DeviceTypeAnswer(D3DFORMAT displayFormat, D3DFORMAT backBufferFormat, BOOL windowed);
  static HRESULT MultiSampleAnswer(D3DFORMAT surfaceFormat, BOOL windowed, D3DMULTISAMPLE_TYPE type);
  static HRESULT DepthStencilMatchAnswer(D3DFORMAT adapterFormat, D3DFORMAT renderTarget, D3DFORMAT depthStencil);
};

}  // namespace d3d8
