/*
 * Wraps a Direct3D object in decorators that consult a shared failure plan before forwarding a
 * call. InstrumentedCreate or Instrument makes the outermost wrapper, its CreateDevice wraps the
 * device, and the device's Create helper wraps the textures, buffers and surfaces it makes. All of
 * them hold the same Instruments, so call counts run across every object and the log collects the
 * Direct3D object's calls in order. In the other direction, wrapped resources passed to the device
 * are unwrapped first, so the inner device gets back the objects it made itself.
 */
#include "tests/support/d3d8/instrumented.h"

#include <cstdint>

#include "tests/support/d3d8/direct3d_decorator.h"

namespace d3d8test {
namespace {

// Widens a handle for the log's argument list. The value ends up signed, so on a 64-bit build a
// handle with its top bit set is logged as a negative number.
int64_t Handle(const void* handle) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(handle)); }

// Joins the arguments with commas and no spaces, which is the exact text tests compare with: the
// name "EnumAdapterModes" with {0, 3} becomes "EnumAdapterModes(0,3)", and an empty list still
// gives the brackets, as in "GetAdapterCount()". Enums, BOOLs and DWORDs all convert to int64_t at
// the call.
void Log(Instruments& instruments, const char* name, std::initializer_list<int64_t> arguments) {
  std::string line = name;
  line += '(';
  bool first = true;
  for (int64_t argument : arguments) {
    if (!first) line += ',';
    line += std::to_string(argument);
    first = false;
  }
  line += ')';
  instruments.log.push_back(std::move(line));
}

// The object a decorator wraps, for the device that made it; anything else as it is.
template <class Interface, class Argument>
Argument* Unwrap(Argument* object) {
  // The cast goes by the object's runtime type, so it also works from IDirect3DBaseTexture8 to the
  // decorator of a full texture. It yields null for a null pointer and for a surface the device
  // gave out itself, and both are then passed on unchanged. Interface has to be named by the
  // caller, while Argument is deduced.
  auto* decorator = dynamic_cast<Decorator<Interface>*>(object);
  return decorator != nullptr ? decorator->inner() : object;
}

// A texture whose LockRect can be made to fail; its other methods are those of TextureDecorator.
// Holding the Instruments by shared pointer keeps the plan alive for as long as the texture, even
// after the device wrapper is gone.
class InstrumentedTexture final : public TextureDecorator {
 public:
  InstrumentedTexture(IDirect3DTexture8* inner, std::shared_ptr<Instruments> instruments)
      : TextureDecorator(inner), instruments_(std::move(instruments)) {}

  HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override {
    // The name is shared with InstrumentedSurface, so there is one count for both: with
    // "LockRect@2", a texture lock followed by a surface lock fails the surface's.
    if (instruments_->plan.Fails("LockRect")) return D3DERR_INVALIDCALL;
    return inner_->LockRect(level, lockedRect, rect, flags);
  }

 private:
  std::shared_ptr<Instruments> instruments_;
};

// The counterpart of InstrumentedTexture for image surfaces, render targets and depth-stencil
// surfaces made through the device's Create methods.
class InstrumentedSurface final : public SurfaceDecorator {
 public:
  InstrumentedSurface(IDirect3DSurface8* inner, std::shared_ptr<Instruments> instruments)
      : SurfaceDecorator(inner), instruments_(std::move(instruments)) {}

  HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override {
    if (instruments_->plan.Fails("LockRect")) return D3DERR_INVALIDCALL;
    return inner_->LockRect(lockedRect, rect, flags);
  }

 private:
  std::shared_ptr<Instruments> instruments_;
};

// One template serves vertex and index buffers, which differ here only in interface and
// description type. Both count under the name "Lock", so an entry for it cannot tell them apart.
template <class Buffer, class Description>
class InstrumentedBuffer final : public BufferDecorator<Buffer, Description> {
 public:
  InstrumentedBuffer(Buffer* inner, std::shared_ptr<Instruments> instruments)
      : BufferDecorator<Buffer, Description>(inner), instruments_(std::move(instruments)) {}

  HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) override {
    // Cleared before the plan is asked, so a planned failure leaves the caller with null and not
    // with a pointer from an earlier lock.
    if (data != nullptr) *data = nullptr;
    if (instruments_->plan.Fails("Lock")) return D3DERR_INVALIDCALL;
    // The base class depends on the template parameters, so inner_ is found only through `this->`.
    return this->inner_->Lock(offsetToLock, sizeToLock, data, flags);
  }

 private:
  std::shared_ptr<Instruments> instruments_;
};

// The device wrapper does three jobs: it fails calls by plan, wraps what the device creates, and
// unwraps what the caller passes in. Its calls are counted but not logged. A new override that
// takes a texture, surface or buffer has to unwrap it, even when the plan has no say in that call.
class InstrumentedDevice final : public DeviceDecorator {
 public:
  InstrumentedDevice(IDirect3DDevice8* inner, std::shared_ptr<Instruments> instruments)
      : DeviceDecorator(inner), instruments_(std::move(instruments)) {}

  HRESULT GetDeviceCaps(D3DCAPS8* caps) override {
    // Counts together with the Direct3D object's GetDeviceCaps, since the name is the same: with
    // "GetDeviceCaps@2", one query of the Direct3D object makes the device's first query the one
    // that fails.
    if (Fails("GetDeviceCaps")) return D3DERR_INVALIDCALL;
    return inner_->GetDeviceCaps(caps);
  }
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override {
    if (Fails("GetDisplayMode")) return D3DERR_INVALIDCALL;
    return inner_->GetDisplayMode(mode);
  }
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                  const void* dirtyRegion) override {
    if (Fails("Present")) return D3DERR_INVALIDCALL;
    return inner_->Present(sourceRect, destRect, destWindowOverride, dirtyRegion);
  }
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override {
    // The lambda captures by reference, which holds because Create runs it before returning. It
    // writes the device's own texture to `texture`, and Create then replaces that with the
    // wrapper.
    return Create<InstrumentedTexture>("CreateTexture", texture, [&] {
      return inner_->CreateTexture(width, height, levels, usage, format, pool, texture);
    });
  }
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** vertexBuffer) override {
    return Create<InstrumentedBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>>(
        "CreateVertexBuffer", vertexBuffer, [&] { return inner_->CreateVertexBuffer(length, usage, fvf, pool, vertexBuffer); });
  }
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** indexBuffer) override {
    return Create<InstrumentedBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>>(
        "CreateIndexBuffer", indexBuffer, [&] { return inner_->CreateIndexBuffer(length, usage, format, pool, indexBuffer); });
  }
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override {
    return Create<InstrumentedSurface>("CreateImageSurface", surface,
                                       [&] { return inner_->CreateImageSurface(width, height, format, surface); });
  }
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, BOOL lockable,
                             IDirect3DSurface8** surface) override {
    return Create<InstrumentedSurface>("CreateRenderTarget", surface, [&] {
      return inner_->CreateRenderTarget(width, height, format, multiSample, lockable, surface);
    });
  }
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    IDirect3DSurface8** surface) override {
    return Create<InstrumentedSurface>("CreateDepthStencilSurface", surface, [&] {
      return inner_->CreateDepthStencilSurface(width, height, format, multiSample, surface);
    });
  }
  HRESULT CopyRects(IDirect3DSurface8* sourceSurface, const RECT* sourceRects, UINT rectCount,
                    IDirect3DSurface8* destinationSurface, const POINT* destinationPoints) override {
    if (Fails("CopyRects")) return D3DERR_INVALIDCALL;
    // Either surface may be wrapped or the device's own, so each is unwrapped separately.
    return inner_->CopyRects(Unwrap<IDirect3DSurface8>(sourceSurface), sourceRects, rectCount,
                             Unwrap<IDirect3DSurface8>(destinationSurface), destinationPoints);
  }
  HRESULT UpdateTexture(IDirect3DBaseTexture8* sourceTexture, IDirect3DBaseTexture8* destinationTexture) override {
    if (Fails("UpdateTexture")) return D3DERR_INVALIDCALL;
    // Textures are wrapped as IDirect3DTexture8, so that is the interface to look for although the
    // parameters have the base type.
    return inner_->UpdateTexture(Unwrap<IDirect3DTexture8>(sourceTexture),
                                 Unwrap<IDirect3DTexture8>(destinationTexture));
  }
  HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* newZStencil) override {
    if (Fails("SetRenderTarget")) return D3DERR_INVALIDCALL;
    // Unwrapping passes null through, so a call without a depth-stencil surface reaches the device
    // as such.
    return inner_->SetRenderTarget(Unwrap<IDirect3DSurface8>(renderTarget), Unwrap<IDirect3DSurface8>(newZStencil));
  }
  HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override {
    // The device was given unwrapped surfaces, so what comes back is its own pointer, which
    // differs from the wrapper a test may have passed to SetRenderTarget.
    return Get("GetRenderTarget", renderTarget, [&] { return inner_->GetRenderTarget(renderTarget); });
  }
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** zStencilSurface) override {
    return Get("GetDepthStencilSurface", zStencilSurface,
               [&] { return inner_->GetDepthStencilSurface(zStencilSurface); });
  }
  HRESULT GetFrontBuffer(IDirect3DSurface8* destSurface) override {
    if (Fails("GetFrontBuffer")) return D3DERR_INVALIDCALL;
    return inner_->GetFrontBuffer(Unwrap<IDirect3DSurface8>(destSurface));
  }
  HRESULT BeginScene() override {
    if (Fails("BeginScene")) return D3DERR_INVALIDCALL;
    return inner_->BeginScene();
  }
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
    // Overridden only to unwrap: the plan is not asked, so an entry named "SetTexture" has no
    // effect. The same goes for SetStreamSource and SetIndices.
    return inner_->SetTexture(stage, Unwrap<IDirect3DTexture8>(texture));
  }
  HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override {
    if (Fails("CreateVertexShader")) return D3DERR_INVALIDCALL;
    return inner_->CreateVertexShader(declaration, function, handle, usage);
  }
  HRESULT GetVertexShaderDeclaration(DWORD handle, void* data, DWORD* sizeOfData) override {
    if (Fails("GetVertexShaderDeclaration")) return D3DERR_INVALIDCALL;
    return inner_->GetVertexShaderDeclaration(handle, data, sizeOfData);
  }
  HRESULT GetVertexShaderFunction(DWORD handle, void* data, DWORD* sizeOfData) override {
    if (Fails("GetVertexShaderFunction")) return D3DERR_INVALIDCALL;
    return inner_->GetVertexShaderFunction(handle, data, sizeOfData);
  }
  HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) override {
    return inner_->SetStreamSource(streamNumber, Unwrap<IDirect3DVertexBuffer8>(streamData), stride);
  }
  HRESULT SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) override {
    return inner_->SetIndices(Unwrap<IDirect3DIndexBuffer8>(indexData), baseVertexIndex);
  }

 private:
  // Asking also counts, so an override must ask just once per call or the numbering shifts.
  bool Fails(const char* name) { return instruments_->plan.Fails(name); }

  // A creation the plan may fail; what the device creates is handed out instrumented.
  template <class Instrumented, class Interface, class Call>
  HRESULT Create(const char* name, Interface** created, Call create) {
    // The pointer is tested first, so a call with a null `created` is not counted and goes to the
    // device, whose own error the caller then sees. On a planned failure the device is not called
    // and nothing is allocated.
    if (created != nullptr && Fails(name)) {
      *created = nullptr;
      return D3DERR_OUTOFVIDEOMEMORY;
    }
    const HRESULT result = create();
    // The reference that came with the new object goes into the wrapper without an extra AddRef. A
    // failed creation is returned as it is, with `created` as the device left it.
    if (SUCCEEDED(result)) *created = new Instrumented(*created, instruments_);
    return result;
  }

  // A query of a bound surface the plan may fail; what it gives is the device's own surface.
  template <class Call>
  HRESULT Get(const char* name, IDirect3DSurface8** surface, Call get) {
    // As in Create, a null pointer skips the plan and its count, and the device answers for it.
    if (surface != nullptr && Fails(name)) {
      *surface = nullptr;
      return D3DERR_INVALIDCALL;
    }
    return get();
  }

  std::shared_ptr<Instruments> instruments_;
};

// Each override logs first and asks the plan second, so a call that is made to fail still has its
// line in the log. New overrides should keep that order.
class InstrumentedDirect3D final : public Direct3DDecorator {
 public:
  InstrumentedDirect3D(IDirect3D8* inner, std::shared_ptr<Instruments> instruments)
      : Direct3DDecorator(inner), instruments_(std::move(instruments)) {}

  UINT GetAdapterCount() override {
    // Logged but not put to the plan, as is GetAdapterMonitor; entries with these names do
    // nothing.
    Log(*instruments_, "GetAdapterCount", {});
    return inner_->GetAdapterCount();
  }
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override {
    Log(*instruments_, "GetAdapterIdentifier", {adapter, flags});
    if (Fails("GetAdapterIdentifier")) return D3DERR_INVALIDCALL;
    return inner_->GetAdapterIdentifier(adapter, flags, identifier);
  }
  UINT GetAdapterModeCount(UINT adapter) override {
    Log(*instruments_, "GetAdapterModeCount", {adapter});
    // The result is a count, not an HRESULT, so failure shows as an adapter without modes.
    if (Fails("GetAdapterModeCount")) return 0;
    return inner_->GetAdapterModeCount(adapter);
  }
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override {
    Log(*instruments_, "EnumAdapterModes", {adapter, mode});
    if (Fails("EnumAdapterModes")) return D3DERR_INVALIDCALL;
    return inner_->EnumAdapterModes(adapter, mode, displayMode);
  }
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override {
    Log(*instruments_, "GetAdapterDisplayMode", {adapter});
    if (Fails("GetAdapterDisplayMode")) return D3DERR_NOTAVAILABLE;
    return inner_->GetAdapterDisplayMode(adapter, displayMode);
  }
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE checkType, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override {
    Log(*instruments_, "CheckDeviceType", {adapter, checkType, displayFormat, backBufferFormat, windowed});
    if (Fails("CheckDeviceType")) return D3DERR_NOTAVAILABLE;
    return inner_->CheckDeviceType(adapter, checkType, displayFormat, backBufferFormat, windowed);
  }
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
    Log(*instruments_, "CheckDeviceFormat", {adapter, deviceType, adapterFormat, usage, resourceType, checkFormat});
    if (Fails("CheckDeviceFormat")) return D3DERR_NOTAVAILABLE;
    return inner_->CheckDeviceFormat(adapter, deviceType, adapterFormat, usage, resourceType, checkFormat);
  }
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE multiSampleType) override {
    Log(*instruments_, "CheckDeviceMultiSampleType", {adapter, deviceType, surfaceFormat, windowed, multiSampleType});
    if (Fails("CheckDeviceMultiSampleType")) return D3DERR_NOTAVAILABLE;
    return inner_->CheckDeviceMultiSampleType(adapter, deviceType, surfaceFormat, windowed, multiSampleType);
  }
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override {
    Log(*instruments_, "CheckDepthStencilMatch",
        {adapter, deviceType, adapterFormat, renderTargetFormat, depthStencilFormat});
    if (Fails("CheckDepthStencilMatch")) return D3DERR_NOTAVAILABLE;
    return inner_->CheckDepthStencilMatch(adapter, deviceType, adapterFormat, renderTargetFormat, depthStencilFormat);
  }
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) override {
    Log(*instruments_, "GetDeviceCaps", {adapter, deviceType});
    if (Fails("GetDeviceCaps")) return D3DERR_INVALIDCALL;
    return inner_->GetDeviceCaps(adapter, deviceType, caps);
  }
  HMONITOR GetAdapterMonitor(UINT adapter) override {
    Log(*instruments_, "GetAdapterMonitor", {adapter});
    return inner_->GetAdapterMonitor(adapter);
  }
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override {
    // The fields can be read only when there are parameters; without them the line stops after the
    // four leading arguments.
    if (parameters != nullptr) {
      const D3DPRESENT_PARAMETERS& p = *parameters;
      // Logged before the inner call, so the line holds what the caller asked for even if creating
      // the device changes the structure. The order of the fields is part of the format tests
      // compare with.
      Log(*instruments_, "CreateDevice",
          {adapter, deviceType, Handle(focusWindow), behaviorFlags, p.BackBufferWidth, p.BackBufferHeight,
           p.BackBufferFormat, p.BackBufferCount, p.MultiSampleType, p.SwapEffect, Handle(p.hDeviceWindow), p.Windowed,
           p.EnableAutoDepthStencil, p.AutoDepthStencilFormat, p.Flags, p.FullScreen_RefreshRateInHz,
           p.FullScreen_PresentationInterval});
    } else {
      Log(*instruments_, "CreateDevice", {adapter, deviceType, Handle(focusWindow), behaviorFlags});
    }
    // A null `device` is logged but not counted, and the inner object decides the result.
    if (device != nullptr && Fails("CreateDevice")) {
      *device = nullptr;
      return D3DERR_NOTAVAILABLE;
    }
    const HRESULT result = inner_->CreateDevice(adapter, deviceType, focusWindow, behaviorFlags, parameters, device);
    // The device gets the same Instruments, so its calls continue the counts that began with the
    // Direct3D object.
    if (SUCCEEDED(result)) *device = new InstrumentedDevice(*device, instruments_);
    return result;
  }

 private:
  bool Fails(const char* name) { return instruments_->plan.Fails(name); }

  std::shared_ptr<Instruments> instruments_;
};

}  // namespace

IDirect3D8* Instrument(IDirect3D8* direct3d, std::shared_ptr<Instruments> instruments) {
  return new InstrumentedDirect3D(direct3d, std::move(instruments));
}

std::function<IDirect3D8*(UINT sdkVersion)> InstrumentedCreate(std::shared_ptr<Instruments> instruments,
                                                              std::shared_ptr<const d3d8::Environment> environment) {
  // The function owns both pointers and can be called repeatedly. Every object it makes shares one
  // plan and log: with "Direct3DCreate8@1" the first call gives null and the second succeeds.
  return [instruments = std::move(instruments), environment = std::move(environment)](UINT sdkVersion) -> IDirect3D8* {
    Log(*instruments, "Direct3DCreate8", {sdkVersion});
    if (instruments->plan.Fails("Direct3DCreate8")) return nullptr;
    IDirect3D8* direct3d =
        environment != nullptr ? d3d8::CreateDirect3D(sdkVersion, environment) : Direct3DCreate8(sdkVersion);
    // A null from the real creation is passed on, since a wrapper around nothing would look like
    // success to the caller.
    return direct3d != nullptr ? Instrument(direct3d, instruments) : nullptr;
  };
}

}  // namespace d3d8test
