// IDirect3D8: the default adapter, which is the display of its environment, and the software
// device's answers to the format, multisample and caps checks, all taken from the environment.
// The mode list is built afresh for each question; the calls that need it and Direct3DCreate8
// take running out of memory as their failure result.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/d3d8/api/create_device.h"
#include "platform/d3d8/api/environment.h"
#include "platform/d3d8/api/ref_counted.h"

namespace d3d8 {
namespace {

// True for exactly the pairs that CheckAdapter answers with D3D_OK. GetDeviceCaps relies on that
// agreement, so the two must change together.
bool IsValidAdapter(UINT adapter, D3DDEVTYPE type) { return adapter == D3DADAPTER_DEFAULT && type == D3DDEVTYPE_HAL; }

// The software device exists only as the hardware device type; the reference rasteriser and
// pluggable software devices are not offered.
HRESULT CheckAdapter(UINT adapter, D3DDEVTYPE type) {
  // The adapter number is judged first: adapter 1 with the reference device type yields
  // D3DERR_INVALIDCALL, not D3DERR_NOTAVAILABLE.
  if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

// Apart from what its reference-counting base holds, the object has only the environment. Its
// methods check their arguments, pass the question on and turn the outcome into a result code, so
// no answer depends on an earlier call.
class Direct3D final : public RefCounted<IDirect3D8> {
 public:
  explicit Direct3D(std::shared_ptr<const Environment> environment) : environment_(std::move(environment)) {}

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

 private:
  // Not null, because CreateDirect3D refuses a null environment before constructing the object;
  // the methods therefore use it unchecked. It is shared because CreateDevice hands it on to
  // device creation.
  const std::shared_ptr<const Environment> environment_;
};

UINT Direct3D::GetAdapterCount() { return 1; }

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD /*flags*/, D3DADAPTER_IDENTIFIER8* identifier) {
  if (adapter != D3DADAPTER_DEFAULT || identifier == nullptr) return D3DERR_INVALIDCALL;
  // Cleared first, so that the fields not assigned below read as zero instead of whatever the
  // caller's memory held.
  std::memset(identifier, 0, sizeof(*identifier));
  std::snprintf(identifier->Driver, sizeof(identifier->Driver), "celshade");
  std::snprintf(identifier->Description, sizeof(identifier->Description), "celshade software rasteriser");
  identifier->DriverVersion = 1;
  return D3D_OK;
}

// The return type has no room for an error code, so running out of memory looks the same as an
// adapter with no modes: 0.
UINT Direct3D::GetAdapterModeCount(UINT adapter) try {
  if (adapter != D3DADAPTER_DEFAULT) return 0;
  return static_cast<UINT>(environment_->Modes().size());
} catch (const std::bad_alloc&) {
  return 0;
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) try {
  if (adapter != D3DADAPTER_DEFAULT || displayMode == nullptr) return D3DERR_INVALIDCALL;
  // The index is tested against the very list it then reads, not against an earlier
  // GetAdapterModeCount. If the list has become shorter since the count was taken, the caller gets
  // D3DERR_INVALIDCALL and not a read past the end. With three modes, 0 to 2 succeed and 3 fails.
  const std::vector<D3DDISPLAYMODE> modes = environment_->Modes();
  if (mode >= modes.size()) return D3DERR_INVALIDCALL;
  *displayMode = modes[mode];
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) {
  if (adapter != D3DADAPTER_DEFAULT || displayMode == nullptr) return D3DERR_INVALIDCALL;
  // Arguments that are wrong give D3DERR_INVALIDCALL above; D3DERR_NOTAVAILABLE here means that
  // the environment could not supply a desktop mode.
  return environment_->DesktopMode(displayMode) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE checkType, D3DFORMAT displayFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) try {
  if (HRESULT hr = CheckAdapter(adapter, checkType); FAILED(hr)) return hr;
  // The environment's result code goes back unchanged, here and in the three checks that follow;
  // only a wrong adapter or device type is answered without asking it.
  return environment_->CheckDeviceType(displayFormat, backBufferFormat, windowed);
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
  if (HRESULT hr = CheckAdapter(adapter, deviceType); FAILED(hr)) return hr;
  return environment_->CheckDeviceFormat(adapterFormat, usage, resourceType, checkFormat);
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat,
                                             BOOL windowed, D3DMULTISAMPLE_TYPE multiSampleType) {
  if (HRESULT hr = CheckAdapter(adapter, deviceType); FAILED(hr)) return hr;
  return environment_->CheckDeviceMultiSampleType(surfaceFormat, windowed, multiSampleType);
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
  if (HRESULT hr = CheckAdapter(adapter, deviceType); FAILED(hr)) return hr;
  return environment_->CheckDepthStencilMatch(adapterFormat, renderTargetFormat, depthStencilFormat);
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) {
  // CheckAdapter is called again only to supply the matching error. It cannot return D3D_OK here,
  // which would report success with the caps left unfilled.
  if (!IsValidAdapter(adapter, deviceType)) return CheckAdapter(adapter, deviceType);
  if (caps == nullptr) return D3DERR_INVALIDCALL;
  environment_->DeviceCaps(caps);
  return D3D_OK;
}

// The token only tells a valid adapter from an invalid one, which gets null. It points to no
// object and must not be dereferenced.
HMONITOR Direct3D::GetAdapterMonitor(UINT adapter) {
  // One display: a fixed token stands for its monitor.
  return adapter == D3DADAPTER_DEFAULT ? reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(1)) : nullptr;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) try {
  // Cleared before the first check, so that a caller who passes a valid pointer finds null after
  // any of the early failures below. The pointer itself is not rejected until later, hence the
  // test.
  if (device != nullptr) *device = nullptr;
  if (HRESULT hr = CheckAdapter(adapter, deviceType); FAILED(hr)) return hr;
  if (parameters == nullptr || device == nullptr) return D3DERR_INVALIDCALL;
  // The qualification is needed: inside this class the plain name CreateDevice would find the
  // member function, not the one in the namespace. The handler below also covers memory running
  // out during the device's creation.
  return d3d8::CreateDevice(this, environment_, focusWindow, behaviorFlags, *parameters, device);
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

}  // namespace

// Every refusal has the same result, null: a different SDK version, no environment, no desktop
// mode or no memory. The caller cannot tell them apart.
IDirect3D8* CreateDirect3D(UINT sdkVersion, std::shared_ptr<const Environment> environment) try {
  if (sdkVersion != D3D_SDK_VERSION || environment == nullptr) return nullptr;
  D3DDISPLAYMODE desktop{};
  // Only the success of the query matters, and the mode itself is dropped. An environment without
  // a desktop mode thus gets no Direct3D object at all.
  if (!environment->DesktopMode(&desktop)) return nullptr;
  return new Direct3D(std::move(environment));
} catch (const std::bad_alloc&) {
  return nullptr;
}

}  // namespace d3d8

// This function needs its own handler even though CreateDirect3D has one: make_shared runs while
// the arguments are evaluated, before the callee's try block is entered. Each call makes a
// separate environment.
IDirect3D8* WINAPI Direct3DCreate8(UINT sdkVersion) try {
  return d3d8::CreateDirect3D(sdkVersion, std::make_shared<d3d8::SystemEnvironment>());
} catch (const std::bad_alloc&) {
  return nullptr;
}
