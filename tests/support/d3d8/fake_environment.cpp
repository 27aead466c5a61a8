/*
 * Answers the environment's questions from the fields a test has set and hands the rest to
 * SystemEnvironment. Each method looks at its own field on every call, so a field set or cleared
 * later takes effect at the next question. The fields are independent: replacing one answer leaves
 * the others with the base class.
 */
#include "tests/support/d3d8/fake_environment.h"

namespace d3d8test {

bool FakeEnvironment::DesktopMode(D3DDISPLAYMODE* mode) const {
  // The qualified call goes straight to the base class; an unqualified one would dispatch back
  // here and recurse without end.
  if (!desktopMode) return SystemEnvironment::DesktopMode(mode);
  *mode = *desktopMode;
  return true;
}

// A list that is set but empty is returned as an empty list, not replaced by the system's.
std::vector<D3DDISPLAYMODE> FakeEnvironment::Modes() const { return modes ? *modes : SystemEnvironment::Modes(); }

HRESULT FakeEnvironment::CheckDeviceType(D3DFORMAT displayFormat, D3DFORMAT backBufferFormat, BOOL windowed) const {
  return checkDeviceType ? checkDeviceType(displayFormat, backBufferFormat, windowed)
                         : SystemEnvironment::CheckDeviceType(displayFormat, backBufferFormat, windowed);
}

HRESULT FakeEnvironment::CheckDeviceFormat(D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE type,
                                           D3DFORMAT format) const {
  return checkDeviceFormat ? checkDeviceFormat(adapterFormat, usage, type, format)
                           : SystemEnvironment::CheckDeviceFormat(adapterFormat, usage, type, format);
}

HRESULT FakeEnvironment::CheckDeviceMultiSampleType(D3DFORMAT surfaceFormat, BOOL windowed,
                                                    D3DMULTISAMPLE_TYPE type) const {
  return checkMultiSample ? checkMultiSample(surfaceFormat, windowed, type)
                          : SystemEnvironment::CheckDeviceMultiSampleType(surfaceFormat, windowed, type);
}

HRESULT FakeEnvironment::CheckDepthStencilMatch(D3DFORMAT adapterFormat, D3DFORMAT renderTarget,
                                                D3DFORMAT depthStencil) const {
  return checkDepthStencilMatch ? checkDepthStencilMatch(adapterFormat, renderTarget, depthStencil)
                                : SystemEnvironment::CheckDepthStencilMatch(adapterFormat, renderTarget, depthStencil);
}

// Named `out` because a parameter called `caps` would hide the field tested here.
void FakeEnvironment::DeviceCaps(D3DCAPS8* out) const {
  if (caps) {
    *out = *caps;
  } else {
    SystemEnvironment::DeviceCaps(out);
  }
}

}  // namespace d3d8test
