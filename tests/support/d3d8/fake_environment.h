// An environment a test sets up for the Direct3D object it makes: the system's (the window
// system's display, the device's own answers) except for the parts the test sets. Its fields may
// change while the Direct3D object and its devices live; they read them at each question.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/d3d8/api/environment.h"

namespace d3d8test {

struct FakeEnvironment : d3d8::SystemEnvironment {
  // Unset: the window system's desktop, and every mode emulated on the desktop mode.
  std::optional<D3DDISPLAYMODE> desktopMode;
  std::optional<std::vector<D3DDISPLAYMODE>> modes;

  // Unset: the answer the device itself gives, over the display above.
  std::function<HRESULT(D3DFORMAT displayFormat, D3DFORMAT backBufferFormat, BOOL windowed)> checkDeviceType;
  std::function<HRESULT(D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)>
      checkDeviceFormat;
  std::function<HRESULT(D3DFORMAT adapterFormat, D3DFORMAT renderTarget, D3DFORMAT depthStencil)>
      checkDepthStencilMatch;
  std::function<HRESULT(D3DFORMAT surfaceFormat, BOOL windowed, D3DMULTISAMPLE_TYPE type)> checkMultiSample;

  // Unset: the software device's own.
  std::optional<D3DCAPS8> caps;

  // 0: one per core.
  int workerThreads = 0;

  bool DesktopMode(D3DDISPLAYMODE* mode) const override;
  std::vector<D3DDISPLAYMODE> Modes() const override;
  HRESULT CheckDeviceType(D3DFORMAT displayFormat, D3DFORMAT backBufferFormat, BOOL windowed) const override;
  HRESULT CheckDeviceFormat(D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE type,
                            D3DFORMAT format) const override;
  HRESULT CheckDeviceMultiSampleType(D3DFORMAT surfaceFormat, BOOL windowed, D3DMULTISAMPLE_TYPE type) const override;
  HRESULT CheckDepthStencilMatch(D3DFORMAT adapterFormat, D3DFORMAT renderTarget,
                                 D3DFORMAT depthStencil) const override;
  void DeviceCaps(D3DCAPS8* caps) const override;
  int WorkerThreads() const override { return workerThreads; }
};

}  // namespace d3d8test
