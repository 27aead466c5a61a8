// A Direct3D object for negotiation tests: answers from the test's functions and writes one line
// per call in the adapter's call-log form, e.g. "CheckDeviceType(0,1,22,21,1)".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"

// Each logging method records its call before it decides the answer, so refused calls show up in
// `calls` too. Methods that return a fixed answer leave no line. References are not counted:
// Release never destroys the object, and the test that declares it owns it.
class FakeDirect3D final : public IDirect3D8 {
 public:
  std::vector<D3DDISPLAYMODE> modes;
  // The answers default to yes, so a test replaces only the one it wants refused.
  std::function<bool(UINT index)> modeReadable = [](UINT) { return true; };
  std::function<bool(D3DFORMAT display, D3DFORMAT backBuffer, BOOL windowed)> deviceTypeOk =
      [](D3DFORMAT, D3DFORMAT, BOOL) { return true; };
  std::function<bool(D3DFORMAT depth)> depthFormatOk = [](D3DFORMAT) { return true; };
  std::function<bool(D3DFORMAT backBuffer, D3DFORMAT depth)> depthMatchOk = [](D3DFORMAT, D3DFORMAT) {
    return true;
  };
  // Grows for the life of the object; a test that negotiates twice sees both sequences one after
  // the other.
  std::vector<std::string> calls;

  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  UINT GetAdapterCount() override { return 1; }
  HRESULT GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER8*) override { return D3DERR_INVALIDCALL; }
  UINT GetAdapterModeCount(UINT adapter) override {
    Log("GetAdapterModeCount", {adapter});
    return static_cast<UINT>(modes.size());
  }
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override {
    Log("EnumAdapterModes", {adapter, mode});
    // The range is checked first, so modeReadable is asked only about indexes that exist. On
    // failure *displayMode is left unwritten.
    if (mode >= modes.size() || !modeReadable(mode)) return D3DERR_INVALIDCALL;
    *displayMode = modes[mode];
    return D3D_OK;
  }
  HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE*) override { return D3DERR_INVALIDCALL; }
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer,
                          BOOL windowed) override {
    // BOOL is signed, and a braced list of UINT does not accept that narrowing without the cast.
    Log("CheckDeviceType", {adapter, type, display, backBuffer, static_cast<UINT>(windowed)});
    return deviceTypeOk(display, backBuffer, windowed) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT format) override {
    Log("CheckDeviceFormat", {adapter, type, adapterFormat, usage, resourceType, format});
    // Only the last format decides; the adapter format, usage and resource type are just logged.
    return depthFormatOk(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE) override {
    return D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTarget,
                                 D3DFORMAT depth) override {
    Log("CheckDepthStencilMatch", {adapter, type, adapterFormat, renderTarget, depth});
    return depthMatchOk(renderTarget, depth) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS8*) override { return D3DERR_INVALIDCALL; }
  HMONITOR GetAdapterMonitor(UINT) override { return nullptr; }
  HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice8**) override {
    return D3DERR_INVALIDCALL;
  }

 private:
  // Arguments are written as decimal numbers, enumerations included, so D3DFMT_X8R8G8B8 appears as
  // 22. The separator starts empty and becomes a comma after the first argument.
  void Log(const char* name, std::initializer_list<UINT> arguments) {
    std::string line = std::string(name) + "(";
    const char* separator = "";
    for (UINT argument : arguments) {
      line += separator + std::to_string(argument);
      separator = ",";
    }
    calls.push_back(line + ")");
  }
};
