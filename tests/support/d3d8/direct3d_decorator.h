// Decorators of the Direct3D 8 interfaces, for tests: each forwards every call to the object it
// wraps and holds its own reference count, so a test derives from one and overrides only the
// calls it watches or changes. Objects the wrapped ones create (surfaces, textures, buffers) are
// theirs, undecorated, unless a decorator hands out decorated ones itself (as instrumented.h
// does); a device decorator that does must hand the wrapped ones back to its device.
#pragma once

#include <functional>
#include <utility>

#include "platform/d3d8/d3d8.h"

namespace d3d8test {

// What every decorator shares: it takes over the caller's reference to the object it wraps, starts
// with one reference of its own, and releases the wrapped object with its last one.
template <class Interface>
class Decorator : public Interface {
 public:
  // Takes no reference of its own with AddRef: the one the caller held now belongs to the
  // decorator, and the caller must not release it again. The pointer must not be null, since the
  // destructor calls Release on it without a test.
  explicit Decorator(Interface* inner) : inner_(inner) {}

  // Counts holders of the decorator only. However often this is called, the wrapped object still
  // sees the single reference that the decorator took over.
  ULONG AddRef() override { return ++references_; }
  // The new count is copied to a local because references_ is gone once the object has deleted
  // itself. From a fresh decorator, one AddRef makes 2, the next Release returns 1, and the one
  // after returns 0 and destroys it. The counter is a plain integer, so calls from several threads
  // must not overlap.
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // Lends the wrapped object without adding a reference, so the pointer is good only while
  // something else keeps the object alive, and the borrower must not release it. A device override
  // uses this to unwrap a decorated resource before forwarding it.
  Interface* inner() const { return inner_; }

 protected:
  // Runs after the derived class's destructor and members are done, so a derived decorator may
  // still use the wrapped object while it is being torn down.
  ~Decorator() override { inner_->Release(); }

  // Fixed for the decorator's whole life. Protected, so that an override can forward the call
  // itself, before or after its own work, or leave it out.
  Interface* const inner_;

 private:
  // The initial reference belongs to whoever created the decorator, who ends it with one Release
  // and needs no AddRef first.
  ULONG references_ = 1;
};

// Forwards arguments, out pointers and results unchanged, so a subclass that overrides nothing
// behaves like the wrapped device. Overrides often have to come in pairs: one that hands out
// decorated resources from a Create call also needs the calls that accept such resources to unwrap
// them, as the wrapped device knows only the objects it made.
class DeviceDecorator : public Decorator<IDirect3DDevice8> {
 public:
  using Decorator::Decorator;

  // An override can return D3DERR_DEVICELOST here to play a lost device while the wrapped one goes
  // on working.
  HRESULT TestCooperativeLevel() override { return inner_->TestCooperativeLevel(); }
  UINT GetAvailableTextureMem() override { return inner_->GetAvailableTextureMem(); }
  // Yields what the wrapped device returns. That device was created by the undecorated IDirect3D8
  // and is told nothing of a Direct3DDecorator, so the pointer differs from the decorator the
  // program may have created the device through.
  HRESULT GetDirect3D(IDirect3D8** direct3d) override { return inner_->GetDirect3D(direct3d); }
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override { return inner_->GetDeviceCaps(caps); }
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override { return inner_->GetDisplayMode(mode); }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override {
    return inner_->GetCreationParameters(parameters);
  }
  // The decorator stays the same object across a reset. Direct3D 8 wants resources in
  // D3DPOOL_DEFAULT released beforehand, and a decorated one keeps its wrapped resource until the
  // decorator's own last Release.
  HRESULT Reset(D3DPRESENT_PARAMETERS* presentationParameters) override {
    return inner_->Reset(presentationParameters);
  }
  // Frames reach the screen through this call, which makes it the place for an override to count
  // them or to act between two of them. Work done before forwarding happens ahead of the frame
  // being shown, work done after it follows.
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                  const void* dirtyRegion) override {
    return inner_->Present(sourceRect, destRect, destWindowOverride, dirtyRegion);
  }
  HRESULT GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** backBufferOut) override {
    return inner_->GetBackBuffer(backBuffer, type, backBufferOut);
  }
  // To decorate textures, an override forwards first and, only on success, replaces *texture with
  // a new TextureDecorator around it. That decorator takes over the reference the caller would
  // have had, so the caller's single Release still frees both. SetTexture and UpdateTexture then
  // have to unwrap.
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override {
    return inner_->CreateTexture(width, height, levels, usage, format, pool, texture);
  }
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** vertexBuffer) override {
    return inner_->CreateVertexBuffer(length, usage, fvf, pool, vertexBuffer);
  }
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** indexBuffer) override {
    return inner_->CreateIndexBuffer(length, usage, format, pool, indexBuffer);
  }
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                             BOOL lockable, IDirect3DSurface8** surface) override {
    return inner_->CreateRenderTarget(width, height, format, multiSample, lockable, surface);
  }
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    IDirect3DSurface8** surface) override {
    return inner_->CreateDepthStencilSurface(width, height, format, multiSample, surface);
  }
  // A surface made here may come back as the target of GetFrontBuffer or as either side of
  // CopyRects, so an override that decorates it must cover those calls as well.
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override {
    return inner_->CreateImageSurface(width, height, format, surface);
  }
  // Both surfaces go to the wrapped device as they are. If either can be a decorator, an override
  // must replace it with its inner() first.
  HRESULT CopyRects(IDirect3DSurface8* sourceSurface, const RECT* sourceRects, UINT rectCount,
                    IDirect3DSurface8* destinationSurface, const POINT* destinationPoints) override {
    return inner_->CopyRects(sourceSurface, sourceRects, rectCount, destinationSurface, destinationPoints);
  }
  HRESULT UpdateTexture(IDirect3DBaseTexture8* sourceTexture, IDirect3DBaseTexture8* destinationTexture) override {
    return inner_->UpdateTexture(sourceTexture, destinationTexture);
  }
  HRESULT GetFrontBuffer(IDirect3DSurface8* destSurface) override { return inner_->GetFrontBuffer(destSurface); }
  // Either surface may be one the program got from this device earlier. An override that unwraps
  // them must let a null pointer through rather than call inner() on it.
  HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* newZStencil) override {
    return inner_->SetRenderTarget(renderTarget, newZStencil);
  }
  // Returns the wrapped device's own surface. Where SetRenderTarget was overridden to unwrap,
  // comparing this result with the decorator that was passed in finds them different.
  HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override { return inner_->GetRenderTarget(renderTarget); }
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** zStencilSurface) override {
    return inner_->GetDepthStencilSurface(zStencilSurface);
  }
  HRESULT BeginScene() override { return inner_->BeginScene(); }
  HRESULT EndScene() override { return inner_->EndScene(); }
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
    return inner_->Clear(count, rects, flags, color, z, stencil);
  }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
    return inner_->SetTransform(state, matrix);
  }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override {
    return inner_->GetTransform(state, matrix);
  }
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override { return inner_->SetViewport(viewport); }
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override { return inner_->GetViewport(viewport); }
  HRESULT SetMaterial(const D3DMATERIAL8* material) override { return inner_->SetMaterial(material); }
  HRESULT GetMaterial(D3DMATERIAL8* material) override { return inner_->GetMaterial(material); }
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override { return inner_->SetLight(index, light); }
  HRESULT GetLight(DWORD index, D3DLIGHT8* light) override { return inner_->GetLight(index, light); }
  HRESULT LightEnable(DWORD index, BOOL enable) override { return inner_->LightEnable(index, enable); }
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override { return inner_->GetLightEnable(index, enable); }
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    return inner_->SetRenderState(state, value);
  }
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
    return inner_->GetRenderState(state, value);
  }
  // After an unwrapping SetTexture this gives the wrapped texture, not its decorator, and the
  // reference it adds is counted on the wrapped texture alone.
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override {
    return inner_->GetTexture(stage, texture);
  }
  // Null unbinds the stage, so an unwrapping override must test for it. A bound texture is
  // referenced by the device; when the wrapped one is bound, that reference is on the wrapped
  // texture, so the decorator may be destroyed while its texture stays bound and alive.
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
    return inner_->SetTexture(stage, texture);
  }
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override {
    return inner_->GetTextureStageState(stage, type, value);
  }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    return inner_->SetTextureStageState(stage, type, value);
  }
  HRESULT ValidateDevice(DWORD* numPasses) override { return inner_->ValidateDevice(numPasses); }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) override {
    return inner_->DrawPrimitive(primitiveType, startVertex, primitiveCount);
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primitiveCount) override {
    return inner_->DrawIndexedPrimitive(primitiveType, minIndex, numVertices, startIndex, primitiveCount);
  }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount, const void* vertexStreamZeroData,
                          UINT vertexStreamZeroStride) override {
    return inner_->DrawPrimitiveUP(primitiveType, primitiveCount, vertexStreamZeroData, vertexStreamZeroStride);
  }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertexIndices,
                                 UINT primitiveCount, const void* indexData, D3DFORMAT indexDataFormat,
                                 const void* vertexStreamZeroData, UINT vertexStreamZeroStride) override {
    return inner_->DrawIndexedPrimitiveUP(primitiveType, minVertexIndex, numVertexIndices, primitiveCount, indexData,
                                          indexDataFormat, vertexStreamZeroData, vertexStreamZeroStride);
  }
  // Shaders are named by DWORD handles and not by objects, so there is nothing to wrap: a handle
  // from the wrapped device can be passed straight back to it.
  HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override {
    return inner_->CreateVertexShader(declaration, function, handle, usage);
  }
  HRESULT SetVertexShader(DWORD handle) override { return inner_->SetVertexShader(handle); }
  HRESULT GetVertexShader(DWORD* handle) override { return inner_->GetVertexShader(handle); }
  HRESULT DeleteVertexShader(DWORD handle) override { return inner_->DeleteVertexShader(handle); }
  HRESULT SetVertexShaderConstant(DWORD registerIndex, const void* constantData, DWORD constantCount) override {
    return inner_->SetVertexShaderConstant(registerIndex, constantData, constantCount);
  }
  HRESULT GetVertexShaderConstant(DWORD registerIndex, void* constantData, DWORD constantCount) override {
    return inner_->GetVertexShaderConstant(registerIndex, constantData, constantCount);
  }
  HRESULT GetVertexShaderDeclaration(DWORD handle, void* data, DWORD* sizeOfData) override {
    return inner_->GetVertexShaderDeclaration(handle, data, sizeOfData);
  }
  HRESULT GetVertexShaderFunction(DWORD handle, void* data, DWORD* sizeOfData) override {
    return inner_->GetVertexShaderFunction(handle, data, sizeOfData);
  }
  // The buffer is forwarded as given, so an override that creates VertexBufferDecorators must
  // unwrap them here, with null passed on for an empty stream. GetStreamSource then reports the
  // wrapped buffer.
  HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) override {
    return inner_->SetStreamSource(streamNumber, streamData, stride);
  }
  HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData, UINT* stride) override {
    return inner_->GetStreamSource(streamNumber, streamData, stride);
  }
  // The index counterpart of SetStreamSource: the same unwrapping is needed for an
  // IndexBufferDecorator.
  HRESULT SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) override {
    return inner_->SetIndices(indexData, baseVertexIndex);
  }
  HRESULT GetIndices(IDirect3DIndexBuffer8** indexData, UINT* baseVertexIndex) override {
    return inner_->GetIndices(indexData, baseVertexIndex);
  }
};

// Stands in for the object that creates devices, and so is the way to get a decorated device into
// a program. CreateDevice is the one method that does more than forward.
class Direct3DDecorator : public Decorator<IDirect3D8> {
 public:
  // What a created device is handed out as: the device itself, or a decorator that takes it over.
  using DeviceWrapper = std::function<IDirect3DDevice8*(IDirect3DDevice8* created)>;

  // Takes over the reference to inner as its base does. With no wrapper given, wrapDevice_ is
  // empty and created devices are handed out undecorated.
  explicit Direct3DDecorator(IDirect3D8* inner, DeviceWrapper wrapDevice = {})
      : Decorator(inner), wrapDevice_(std::move(wrapDevice)) {}

  UINT GetAdapterCount() override { return inner_->GetAdapterCount(); }
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override {
    return inner_->GetAdapterIdentifier(adapter, flags, identifier);
  }
  // The count bounds the mode indices a caller passes to EnumAdapterModes, so an override that
  // changes one should change the other too; otherwise a caller could ask the wrapped object for a
  // mode it does not have.
  UINT GetAdapterModeCount(UINT adapter) override { return inner_->GetAdapterModeCount(adapter); }
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override {
    return inner_->EnumAdapterModes(adapter, mode, displayMode);
  }
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override {
    return inner_->GetAdapterDisplayMode(adapter, displayMode);
  }
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE checkType, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override {
    return inner_->CheckDeviceType(adapter, checkType, displayFormat, backBufferFormat, windowed);
  }
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
    return inner_->CheckDeviceFormat(adapter, deviceType, adapterFormat, usage, resourceType, checkFormat);
  }
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE multiSampleType) override {
    return inner_->CheckDeviceMultiSampleType(adapter, deviceType, surfaceFormat, windowed, multiSampleType);
  }
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override {
    return inner_->CheckDepthStencilMatch(adapter, deviceType, adapterFormat, renderTargetFormat, depthStencilFormat);
  }
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) override {
    return inner_->GetDeviceCaps(adapter, deviceType, caps);
  }
  HMONITOR GetAdapterMonitor(UINT adapter) override { return inner_->GetAdapterMonitor(adapter); }
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* presentationParameters,
                       IDirect3DDevice8** returnedDeviceInterface) override {
    const HRESULT result = inner_->CreateDevice(adapter, deviceType, focusWindow, behaviorFlags,
                                                presentationParameters, returnedDeviceInterface);
    // A failed creation leaves no device to wrap, and calling an empty std::function would throw.
    // The wrapper receives the caller's reference along with the device: if it returns a new
    // DeviceDecorator around it, device and decorator each count 1, and the caller's one Release
    // destroys the decorator, which then releases the device.
    if (SUCCEEDED(result) && wrapDevice_) *returnedDeviceInterface = wrapDevice_(*returnedDeviceInterface);
    return result;
  }

 private:
  // Called anew for each device that is created, so anything it captures by reference must live as
  // long as this object may still create devices.
  DeviceWrapper wrapDevice_;
};

// Watches one texture. Its mip levels are surfaces of the wrapped texture, and work done on those
// does not pass through here.
class TextureDecorator : public Decorator<IDirect3DTexture8> {
 public:
  using Decorator::Decorator;

  // Gives the device the wrapped texture knows, so calls made through the result bypass any
  // DeviceDecorator the program uses.
  HRESULT GetDevice(IDirect3DDevice8** device) override { return inner_->GetDevice(device); }
  DWORD SetPriority(DWORD priority) override { return inner_->SetPriority(priority); }
  DWORD GetPriority() override { return inner_->GetPriority(); }
  void PreLoad() override { inner_->PreLoad(); }
  D3DRESOURCETYPE GetType() override { return inner_->GetType(); }
  DWORD SetLOD(DWORD lodNew) override { return inner_->SetLOD(lodNew); }
  DWORD GetLOD() override { return inner_->GetLOD(); }
  DWORD GetLevelCount() override { return inner_->GetLevelCount(); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override { return inner_->GetLevelDesc(level, desc); }
  // The level comes out undecorated: locking that surface does not reach this class's LockRect. To
  // watch such access too, an override can put a SurfaceDecorator around the result.
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surfaceLevel) override {
    return inner_->GetSurfaceLevel(level, surfaceLevel);
  }
  // The pointer returned in lockedRect leads straight to the wrapped texture's pixels, so an
  // override sees that a lock happened but not the reads and writes made through it. An override
  // that reports failure without forwarding leaves no lock to undo.
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override {
    return inner_->LockRect(level, lockedRect, rect, flags);
  }
  HRESULT UnlockRect(UINT level) override { return inner_->UnlockRect(level); }
  HRESULT AddDirtyRect(const RECT* dirtyRect) override { return inner_->AddDirtyRect(dirtyRect); }
};

// Wraps one surface, whether created on its own, taken from a texture level or belonging to the
// back buffer. The device calls that take surfaces need its inner() instead.
class SurfaceDecorator : public Decorator<IDirect3DSurface8> {
 public:
  using Decorator::Decorator;

  HRESULT GetDevice(IDirect3DDevice8** device) override { return inner_->GetDevice(device); }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override { return inner_->GetDesc(desc); }
  HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override {
    return inner_->LockRect(lockedRect, rect, flags);
  }
  HRESULT UnlockRect() override { return inner_->UnlockRect(); }
};

// Vertex and index buffers have the same methods but for their descriptions.
template <class Buffer, class Description>
class BufferDecorator : public Decorator<Buffer> {
 public:
  using Decorator<Buffer>::Decorator;

  // The this-> is required here and below: the base class depends on the template parameter, so
  // the compiler does not look there for a bare inner_.
  HRESULT GetDevice(IDirect3DDevice8** device) override { return this->inner_->GetDevice(device); }
  DWORD SetPriority(DWORD priority) override { return this->inner_->SetPriority(priority); }
  DWORD GetPriority() override { return this->inner_->GetPriority(); }
  void PreLoad() override { this->inner_->PreLoad(); }
  D3DRESOURCETYPE GetType() override { return this->inner_->GetType(); }
  // Data receives an address in the wrapped buffer's memory. An override that wants to inspect
  // what was written has to remember it and look before it forwards Unlock, after which the
  // address is no longer valid.
  HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) override {
    return this->inner_->Lock(offsetToLock, sizeToLock, data, flags);
  }
  HRESULT Unlock() override { return this->inner_->Unlock(); }
  // Description has to be exactly the structure that Buffer's interface uses, or this would
  // override nothing and fail to compile; that is why it is a template parameter of its own.
  HRESULT GetDesc(Description* desc) override { return this->inner_->GetDesc(desc); }
};
using VertexBufferDecorator = BufferDecorator<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
using IndexBufferDecorator = BufferDecorator<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

}  // namespace d3d8test
