// What a Direct3D object and its devices stand on: the display they show on, the answers of the
// adapter's checks and the caps (what the software device can draw), and the workers each device
// renders with. Direct3DCreate8 builds the Direct3D object over the real one (SystemEnvironment:
// the window system's display, the device's own answers); a test builds it over one of its own.
// Windows themselves are reached through win32, whose window system is installed there.
#pragma once

#include <memory>
#include <vector>

#include "platform/d3d8/d3d8.h"

namespace d3d8 {

class Environment {
 public:
  virtual ~Environment() = default;

  // The desktop's current mode. False when there is no display, or its desktop is in a layout the
  // device cannot present to (a palette, say): there is then no adapter.
  virtual bool DesktopMode(D3DDISPLAYMODE* mode) const = 0;
  // The modes a fullscreen device may take.
  virtual std::vector<D3DDISPLAYMODE> Modes() const = 0;

  // The answers of IDirect3D8's checks past the adapter and device type (the default adapter's
  // hardware device), which device creation keeps to as well.
  virtual HRESULT CheckDeviceType(D3DFORMAT displayFormat, D3DFORMAT backBufferFormat, BOOL windowed) const = 0;
  virtual HRESULT CheckDeviceFormat(D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE type,
                                    D3DFORMAT format) const = 0;
  virtual HRESULT CheckDeviceMultiSampleType(D3DFORMAT surfaceFormat, BOOL windowed,
                                             D3DMULTISAMPLE_TYPE type) const = 0;
  virtual HRESULT CheckDepthStencilMatch(D3DFORMAT adapterFormat, D3DFORMAT renderTarget,
                                         D3DFORMAT depthStencil) const = 0;
  // What both IDirect3D8::GetDeviceCaps and IDirect3DDevice8::GetDeviceCaps report.
  virtual void DeviceCaps(D3DCAPS8* caps) const = 0;

  // Worker threads a device renders with; 0: one per core the process may run on.
  virtual int WorkerThreads() const = 0;
};

// The real environment. A test may derive from it to replace a part and keep the rest.
class SystemEnvironment : public Environment {
 public:
  // The window system's desktop, in the device format of its colour depth.
  bool DesktopMode(D3DDISPLAYMODE* mode) const override;
  // Fullscreen never changes the display's mode: the device shows every mode scaled onto the
  // whole screen. So each mode has the desktop's format and refresh rate, and the standard sizes
  // are offered on every display besides the desktop's own, smallest first.
  std::vector<D3DDISPLAYMODE> Modes() const override;

  // A windowed back buffer needs the desktop's format; a fullscreen one a format of the modes.
  HRESULT CheckDeviceType(D3DFORMAT displayFormat, D3DFORMAT backBufferFormat, BOOL windowed) const override;
  HRESULT CheckDeviceFormat(D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE type,
                            D3DFORMAT format) const override;
  HRESULT CheckDeviceMultiSampleType(D3DFORMAT surfaceFormat, BOOL windowed, D3DMULTISAMPLE_TYPE type) const override;
  HRESULT CheckDepthStencilMatch(D3DFORMAT adapterFormat, D3DFORMAT renderTarget,
                                 D3DFORMAT depthStencil) const override;
  void DeviceCaps(D3DCAPS8* caps) const override;

  int WorkerThreads() const override { return 0; }
};

// Direct3DCreate8 over the given environment: null for another SDK version, or when the
// environment has no display.
IDirect3D8* CreateDirect3D(UINT sdkVersion, std::shared_ptr<const Environment> environment);

}  // namespace d3d8
