// IDirect3DDevice8: creation and release, queries, and resource creation. A method that may
// allocate ends in a catch of std::bad_alloc: running out of memory is its failure result
// (E_OUTOFMEMORY), never an exception through the interface.
#include "platform/d3d8/api/device.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/d3d8/api/create_device.h"
#include "platform/d3d8/caps/formats.h"

namespace d3d8 {
namespace {

// Serves as a mask: CheckParameters cuts these bits out of the behaviour flags and wants exactly
// one of them set.
constexpr DWORD kVertexProcessingFlags =
    D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING;
constexpr DWORD kAcceptedBehaviorFlags = kVertexProcessingFlags | D3DCREATE_FPU_PRESERVE | D3DCREATE_MULTITHREADED;
// 256 shifted left by 20 is 268435456 bytes. The figure is fixed and does not shrink as textures
// are created.
constexpr UINT kReportedTextureMemory = 256u << 20;

// The enumeration's values are the sample counts themselves, so D3DMULTISAMPLE_4_SAMPLES gives 4.
// Only NONE, whose value is 0, needs mapping to one sample per pixel.
int SampleCount(D3DMULTISAMPLE_TYPE type) { return type == D3DMULTISAMPLE_NONE ? 1 : static_cast<int>(type); }

// The adapter's mode of this size whose format can show the back buffer, at the asked refresh
// rate (0 = any).
bool FindFullscreenMode(const Environment& environment, UINT width, UINT height, D3DFORMAT backBufferFormat,
                        UINT refreshRate, D3DDISPLAYMODE* found) {
  // The first match in the list's order wins, so with refresh rate 0 the order of the modes
  // decides which rate is taken. When nothing matches, *found is left as it was.
  for (const D3DDISPLAYMODE& mode : environment.Modes()) {
    if (mode.Width != width || mode.Height != height) continue;
    if (!caps::BackBufferMatchesDisplay(backBufferFormat, mode.Format)) continue;
    if (refreshRate != 0 && mode.RefreshRate != refreshRate) continue;
    *found = mode;
    return true;
  }
  return false;
}

// TRUE only on a software device: a hardware or mixed one starts in hardware processing.
DWORD SoftwareVertexProcessingDefault(DWORD behaviorFlags) {
  return (behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0 ? TRUE : FALSE;
}

// Expects parameters in which ResolveParameters has already filled in the window and the back
// buffer count. Sizes of 0 may still be present for a windowed device, since they are taken from
// the client area only afterwards.
HRESULT CheckParameters(const Environment& environment, DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& p,
                        HWND window) {
  // Exactly one kind of vertex processing. The vertex work is the device's own whichever is asked
  // for; a pure device (which answers no Get call) is not offered.
  const DWORD vertexProcessing = behaviorFlags & kVertexProcessingFlags;
  // Comparing the masked bits with each single flag refuses both no flag at all and two flags
  // combined.
  if (vertexProcessing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vertexProcessing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      vertexProcessing != D3DCREATE_MIXED_VERTEXPROCESSING) {
    return D3DERR_INVALIDCALL;
  }
  if ((behaviorFlags & ~kAcceptedBehaviorFlags) != 0) return D3DERR_INVALIDCALL;
  if (window == nullptr || !IsWindow(window)) return D3DERR_INVALIDCALL;
  // A count of 0 has become 1 by now, so 1 is the one value that passes.
  if (p.BackBufferCount > 1) return D3DERR_INVALIDCALL;
  if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC) return D3DERR_INVALIDCALL;
  // Multisampling is accepted only with the discard swap effect, and only for 2 to 16 samples.
  if (p.MultiSampleType != D3DMULTISAMPLE_NONE &&
      (p.MultiSampleType < D3DMULTISAMPLE_2_SAMPLES || p.MultiSampleType > D3DMULTISAMPLE_16_SAMPLES ||
       p.SwapEffect != D3DSWAPEFFECT_DISCARD)) {
    return D3DERR_INVALIDCALL;
  }
  // The lockable flag is accepted but changes nothing in MakeSurfaces, which makes the back buffer
  // lockable either way.
  if ((p.Flags & ~static_cast<DWORD>(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)) != 0) return D3DERR_INVALIDCALL;
  if (p.BackBufferWidth > caps::kMaxSurfaceSize || p.BackBufferHeight > caps::kMaxSurfaceSize) {
    return D3DERR_INVALIDCALL;
  }
  if (p.Windowed) {
    // A windowed device shares the desktop's mode, so it may ask for neither a refresh rate nor a
    // presentation interval of its own.
    if (p.FullScreen_RefreshRateInHz != 0 || p.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT) {
      return D3DERR_INVALIDCALL;
    }
  } else {
    // Fullscreen needs explicit sizes because they select the adapter's mode; there is no client
    // area to fall back on.
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) return D3DERR_INVALIDCALL;
    UINT interval = p.FullScreen_PresentationInterval;
    if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
        interval != D3DPRESENT_INTERVAL_IMMEDIATE) {
      return D3DERR_INVALIDCALL;
    }
  }
  if (p.EnableAutoDepthStencil && !caps::IsDepthStencilFormat(p.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
  if (p.MultiSampleType != D3DMULTISAMPLE_NONE) {
    if (FAILED(environment.CheckDeviceMultiSampleType(p.BackBufferFormat, p.Windowed, p.MultiSampleType))) {
      return D3DERR_INVALIDCALL;
    }
    // The automatic depth buffer is created with the back buffer's sample count, so its format has
    // to support that count as well.
    if (p.EnableAutoDepthStencil &&
        FAILED(environment.CheckDeviceMultiSampleType(p.AutoDepthStencilFormat, p.Windowed, p.MultiSampleType))) {
      return D3DERR_INVALIDCALL;
    }
  }
  return D3D_OK;
}

// The present parameters as the device will use them: the window, the back buffer's size and
// count filled in, and the display mode a fullscreen device switches to.
HRESULT ResolveParameters(const Environment& environment, DWORD behaviorFlags, HWND focusWindow,
                          const D3DPRESENT_PARAMETERS& parameters, D3DPRESENT_PARAMETERS* resolved,
                          D3DDISPLAYMODE* fullscreenMode) {
  // The work is done on a copy, and *resolved is written only at the end, so a refused call leaves
  // both the caller's parameters and *resolved untouched.
  D3DPRESENT_PARAMETERS p = parameters;
  // Both defaults must be in place before CheckParameters, which tests the window and the count it
  // is given.
  if (p.hDeviceWindow == nullptr) p.hDeviceWindow = focusWindow;
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  if (HRESULT hr = CheckParameters(environment, behaviorFlags, p, p.hDeviceWindow); FAILED(hr)) return hr;
  if (p.Windowed) {
    D3DDISPLAYMODE desktop{};
    if (!environment.DesktopMode(&desktop)) return D3DERR_NOTAVAILABLE;
    // A windowed back buffer is shown on the desktop as it stands, so its format has to go with
    // the desktop's format. No mode is chosen here and *fullscreenMode stays unset.
    if (FAILED(environment.CheckDeviceType(desktop.Format, p.BackBufferFormat, TRUE))) return D3DERR_INVALIDCALL;
    RECT client{};
    if (!GetClientRect(p.hDeviceWindow, &client)) return D3DERR_INVALIDCALL;
    // Width and height 0 take the client area's, as the platform does; an empty area still
    // gets a pixel.
    if (p.BackBufferWidth == 0) p.BackBufferWidth = static_cast<UINT>(std::max<LONG>(1, client.right - client.left));
    // Each side is filled on its own: with a client area of 640 by 400, a request for 0 by 480
    // gives 640 by 480.
    if (p.BackBufferHeight == 0) p.BackBufferHeight = static_cast<UINT>(std::max<LONG>(1, client.bottom - client.top));
    // CheckParameters saw only the sizes asked for. A side that was 0 then has just taken the
    // window's, which may exceed the limit, so the limit is tested again.
    if (p.BackBufferWidth > caps::kMaxSurfaceSize || p.BackBufferHeight > caps::kMaxSurfaceSize) {
      return D3DERR_INVALIDCALL;
    }
  } else {
    // The two failures differ: a format that cannot be a render target is an invalid call, while a
    // size or refresh rate that no mode offers is reported as not available.
    if (!caps::IsRenderTargetFormat(p.BackBufferFormat)) return D3DERR_INVALIDCALL;
    if (!FindFullscreenMode(environment, p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat,
                            p.FullScreen_RefreshRateInHz, fullscreenMode)) {
      return D3DERR_NOTAVAILABLE;
    }
  }
  *resolved = p;
  return D3D_OK;
}

}  // namespace

// The device keeps plain pointers to its children and takes no reference through this list. That
// is why a child must take itself off the list when it dies, and why the device must detach those
// that outlive it.
DeviceChild::DeviceChild(Device* device) : device_(device) {
  if (device_ != nullptr) device_->RegisterChild(this);
}

DeviceChild::~DeviceChild() {
  if (device_ != nullptr) device_->UnregisterChild(this);
}

// Once the child has no device, the caller gets a null pointer along with the failure. Otherwise
// the device gains a reference that the caller must release.
HRESULT DeviceChild::GetOwnerDevice(IDirect3DDevice8** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  *device = device_;
  if (device_ == nullptr) return D3DERR_INVALIDCALL;
  device_->AddRef();
  return D3D_OK;
}

HRESULT CreateDevice(IDirect3D8* direct3d, std::shared_ptr<const Environment> environment, HWND focusWindow,
                     DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& parameters, IDirect3DDevice8** device) {
  return Device::Create(direct3d, std::move(environment), focusWindow, behaviorFlags, parameters, device);
}

// Builds the device in stages: parameters, object, surfaces, bindings, and last the window. After
// construction a failure goes through Release, so that the destructor undoes whatever stages were
// reached; it therefore has to cope with surfaces and targets that are still null. *device is
// written only on success.
HRESULT Device::Create(IDirect3D8* direct3d, std::shared_ptr<const Environment> environment, HWND focusWindow,
                       DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& parameters, IDirect3DDevice8** device) {
  D3DPRESENT_PARAMETERS p{};
  D3DDISPLAYMODE fullscreenMode{};
  if (HRESULT hr = ResolveParameters(*environment, behaviorFlags, focusWindow, parameters, &p, &fullscreenMode);
      FAILED(hr)) {
    return hr;
  }
  Device* created = nullptr;
  try {
    created = new Device(direct3d, std::move(environment), focusWindow, behaviorFlags, p);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;  // the device or its renderer
  }
  if (HRESULT hr = created->MakeSurfaces(p, &created->backBuffer_, &created->depthStencil_); FAILED(hr)) {
    created->Release();
    return hr;
  }
  // The binding takes references of its own, so each implicit surface is now held twice, once as
  // backBuffer_ or depthStencil_ and once as the current target. The counts in Reset rely on this.
  created->BindTargets(created->backBuffer_, created->depthStencil_);
  // The window is changed last, so a device that fails for want of memory never disturbs the
  // screen.
  if (!p.Windowed && FAILED(created->EnterFullscreen(p.hDeviceWindow, fullscreenMode))) {
    created->Release();
    return D3DERR_NOTAVAILABLE;
  }
  *device = created;
  return D3D_OK;
}

// The mode is emulated: the window covers the screen and Present scales the back buffer onto it.
HRESULT Device::EnterFullscreen(HWND window, const D3DDISPLAYMODE& mode) {
  if (!win32::EnterFullscreen(window)) return D3DERR_NOTAVAILABLE;
  // Recorded only after the window has really changed, so that LeaveFullscreen does not restore a
  // window that was never switched.
  fullscreenMode_ = mode;
  fullscreen_ = true;
  return D3D_OK;
}

void Device::LeaveFullscreen() {
  // The program may have destroyed its window already, in which case there is nothing to restore.
  // The flag is cleared either way, which makes a second call harmless.
  if (fullscreen_ && IsWindow(deviceWindow_)) win32::LeaveFullscreen(deviceWindow_);
  fullscreen_ = false;
}

// The renderer's thread count is read through environment_, because the parameter has been moved
// from by then. Members are initialised in the order of their declaration, so environment_ must
// stay declared before renderer_.
Device::Device(IDirect3D8* direct3d, std::shared_ptr<const Environment> environment, HWND focusWindow,
               DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& parameters)
    : direct3d_(direct3d),
      environment_(std::move(environment)),
      focusWindow_(focusWindow),
      deviceWindow_(parameters.hDeviceWindow),
      behaviorFlags_(behaviorFlags),
      parameters_(parameters),
      renderer_(environment_->WorkerThreads()) {
  direct3d_->AddRef();
  raster::ResetDeviceState(&state_, static_cast<int>(parameters.BackBufferWidth),
                           static_cast<int>(parameters.BackBufferHeight), parameters.EnableAutoDepthStencil != FALSE);
  // ResetDeviceState is not told the behaviour flags, so this state is set separately, after it.
  // ResetState repeats the same pair.
  state_.renderState[D3DRS_SOFTWAREVERTEXPROCESSING] = SoftwareVertexProcessingDefault(behaviorFlags_);
}

// On success the caller owns one reference to each surface, and *depth is null when no automatic
// depth buffer was asked for. On failure both are null. Nothing is stored in the device here, so
// Reset can build the new pair while the old one is still in use.
HRESULT Device::MakeSurfaces(const D3DPRESENT_PARAMETERS& p, RenderTargetSurface** color,
                             DepthStencilSurface** depth) {
  int samples = SampleCount(p.MultiSampleType);
  int width = static_cast<int>(p.BackBufferWidth);
  int height = static_cast<int>(p.BackBufferHeight);
  *color = nullptr;
  *depth = nullptr;
  try {
    // The back buffer is always lockable here; a multisampled one still hands out no pixels.
    *color = new RenderTargetSurface(this, std::make_unique<raster::ColorBuffer>(width, height, p.BackBufferFormat,
                                                                                 samples),
                                     true);
    if (p.EnableAutoDepthStencil) {
      *depth = new DepthStencilSurface(
          this, std::make_unique<raster::DepthBuffer>(width, height, p.AutoDepthStencilFormat, samples),
          p.MultiSampleType);
    }
  } catch (const std::bad_alloc&) {
    // When the depth buffer runs out of memory the colour surface already exists and has to go.
    // When the colour surface itself failed, the pointer is still null.
    if (*color != nullptr) (*color)->Release();
    *color = nullptr;
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D_OK;
}

void Device::BindTargets(ColorTargetSurface* color, DepthStencilSurface* depth) {
  // A target no longer drawn into may be sampled next (a texture's level): the clears still
  // waiting in its tiles are done now.
  if (renderTarget_ != nullptr && renderTarget_ != color) renderer_.Settle(renderTarget_->Target(), nullptr);
  // The new surfaces gain their references before the old ones lose theirs. Binding the surface
  // that is already bound, as SetRenderTarget does for a null target, would otherwise drop its
  // last reference and leave a dead pointer.
  color->AddRef();
  if (depth != nullptr) depth->AddRef();
  if (renderTarget_ != nullptr) renderTarget_->Release();
  if (depthTarget_ != nullptr) depthTarget_->Release();
  renderTarget_ = color;
  depthTarget_ = depth;
  // Each binding sets the viewport to the whole target with depth 0 to 1, so a viewport set
  // earlier does not survive a change of target. A 256 by 128 texture level gives 0, 0, 256, 128.
  const raster::ColorBuffer& target = *color->Target();
  state_.viewport = D3DVIEWPORT8{0, 0, static_cast<DWORD>(target.Width()), static_cast<DWORD>(target.Height()), 0.0f,
                                 1.0f};
}

// Bindings hold references, so they are cleared through the setters and not just overwritten. The
// sizes come from parameters_, which Reset must therefore have replaced beforehand. The render
// targets are left alone; BindTargets sees to them.
void Device::ResetState() {
  for (DWORD stage = 0; stage < static_cast<DWORD>(raster::kMaxTextureStages); ++stage) SetTexture(stage, nullptr);
  for (UINT stream = 0; stream < caps::kMaxStreams; ++stream) SetStreamSource(stream, nullptr, 0);
  SetIndices(nullptr, 0);
  lights_.clear();
  currentShader_ = 0;
  std::memset(constants_, 0, sizeof(constants_));
  raster::ResetDeviceState(&state_, static_cast<int>(parameters_.BackBufferWidth),
                           static_cast<int>(parameters_.BackBufferHeight), parameters_.EnableAutoDepthStencil != FALSE);
  state_.renderState[D3DRS_SOFTWAREVERTEXPROCESSING] = SoftwareVertexProcessingDefault(behaviorFlags_);
}

// Works out whether the program holds anything from the default pool by comparing each child's
// references with the bindings that account for them; whatever is left over is the program's. A
// texture on stages 0 and 1 with 3 references has 2 bound, so one is the program's and the answer
// is true. A child of a kind not listed compares 0 with 0 and does not count.
bool Device::ProgramHoldsDefaultPool() const {
  for (DeviceChild* child : children_) {
    ULONG references = 0;
    ULONG bound = 0;
    if (auto* texture = dynamic_cast<Texture*>(child)) {
      if (texture->Pool() != D3DPOOL_DEFAULT) continue;
      references = texture->References();
      // One texture may sit on several stages, each with its own reference, so all stages are
      // added up. Vertex streams are counted the same way.
      for (const Texture* stage : textures_) bound += stage == texture ? 1 : 0;
      // A level bound as the target holds its texture.
      const auto* level = dynamic_cast<const TextureLevelSurface*>(renderTarget_);
      if (level != nullptr && level->OwnerTexture() == texture) ++bound;
    } else if (auto* vertices = dynamic_cast<VertexBuffer*>(child)) {
      if (vertices->Pool() != D3DPOOL_DEFAULT) continue;
      references = vertices->References();
      for (const Stream& stream : streams_) bound += stream.buffer == vertices ? 1 : 0;
    } else if (auto* indices = dynamic_cast<IndexBuffer*>(child)) {
      if (indices->Pool() != D3DPOOL_DEFAULT) continue;
      references = indices->References();
      bound = indices_ == indices ? 1 : 0;
    } else if (auto* target = dynamic_cast<RenderTargetSurface*>(child)) {
      if (target == backBuffer_) continue;  // checked as an implicit surface
      references = target->References();
      bound = renderTarget_ == target ? 1 : 0;
    } else if (auto* depth = dynamic_cast<DepthStencilSurface*>(child)) {
      // The automatic depth surface, like the back buffer, is judged by Reset itself, which allows
      // for the device's own extra reference.
      if (depth == depthStencil_) continue;
      references = depth->References();
      bound = depthTarget_ == depth ? 1 : 0;
    }
    if (references > bound) return true;
  }
  return false;
}

// Gives up the bindings, then the device's own surfaces, and only then walks the children. A child
// that dies in the earlier steps unregisters itself, which would change children_ in the middle of
// the loop if the releases came later.
Device::~Device() {
  for (Texture*& texture : textures_) {
    if (texture != nullptr) texture->Release();
    texture = nullptr;
  }
  for (Stream& stream : streams_) {
    if (stream.buffer != nullptr) stream.buffer->Release();
    stream.buffer = nullptr;
  }
  if (indices_ != nullptr) indices_->Release();
  indices_ = nullptr;
  if (renderTarget_ != nullptr) renderTarget_->Release();
  if (depthTarget_ != nullptr) depthTarget_->Release();
  if (backBuffer_ != nullptr) backBuffer_->Release();
  if (depthStencil_ != nullptr) depthStencil_->Release();
  // What the program still holds outlives the device but no longer reaches it.
  for (DeviceChild* child : children_) child->DetachFromDevice();
  children_.clear();
  LeaveFullscreen();
  // Balances the AddRef in the constructor. Until here the IDirect3D8 object is sure to exist,
  // even if the program released its own reference long ago.
  direct3d_->Release();
}

// The device is never lost, so there is no other answer to give.
HRESULT Device::TestCooperativeLevel() { return D3D_OK; }

UINT Device::GetAvailableTextureMem() { return kReportedTextureMemory; }

// The caller receives a reference of its own and must release it.
HRESULT Device::GetDirect3D(IDirect3D8** direct3d) {
  if (direct3d == nullptr) return D3DERR_INVALIDCALL;
  direct3d_->AddRef();
  *direct3d = direct3d_;
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* caps) {
  if (caps == nullptr) return D3DERR_INVALIDCALL;
  environment_->DeviceCaps(caps);
  return D3D_OK;
}

// Reports the window and flags given at creation. Reset may move the device to another device
// window, but it leaves the focus window and the behaviour flags as they are.
HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
  if (parameters == nullptr) return D3DERR_INVALIDCALL;
  *parameters = D3DDEVICE_CREATION_PARAMETERS{D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, focusWindow_, behaviorFlags_};
  return D3D_OK;
}

// New surfaces and display mode for new parameters; every state returns to a new device's. The
// resources the program made survive (the device is never lost), and so do its vertex shaders.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* presentationParameters) try {
  // Refused inside a scene, because the surfaces being drawn to are about to be replaced.
  if (presentationParameters == nullptr || inScene_) return D3DERR_INVALIDCALL;
  // The implicit surfaces are replaced and video memory is given up, so the program must hold
  // neither them nor any resource of the default pool: only the device's own references, and the
  // bindings', may remain.
  const ULONG backBufferHeld = 1 + (renderTarget_ == backBuffer_ ? 1 : 0);
  // One reference is the device's own and one more is the binding's, if the surface is the current
  // target. A bound back buffer may thus have 2; a third, from GetBackBuffer say, makes Reset
  // fail.
  const ULONG depthHeld = 1 + (depthTarget_ == depthStencil_ ? 1 : 0);
  if (backBuffer_->References() > backBufferHeld ||
      (depthStencil_ != nullptr && depthStencil_->References() > depthHeld) || ProgramHoldsDefaultPool()) {
    return D3DERR_INVALIDCALL;
  }
  // Back to the desktop first, so that a windowed back buffer takes the restored client area.
  if (presentationParameters->Windowed) LeaveFullscreen();
  D3DPRESENT_PARAMETERS p{};
  D3DDISPLAYMODE fullscreenMode{};
  if (HRESULT hr =
          ResolveParameters(*environment_, behaviorFlags_, focusWindow_, *presentationParameters, &p, &fullscreenMode);
      FAILED(hr)) {
    return hr;
  }
  RenderTargetSurface* color = nullptr;
  DepthStencilSurface* depth = nullptr;
  // The new surfaces are made while the old ones still exist. That needs memory for both for a
  // moment, but a failure here leaves the device with its old surfaces and bindings.
  if (HRESULT hr = MakeSurfaces(p, &color, &depth); FAILED(hr)) return hr;
  // Moving to another window restores the old one first. LeaveFullscreen works on deviceWindow_,
  // so that member must not take the new window before this point.
  if (p.hDeviceWindow != deviceWindow_) LeaveFullscreen();
  if (!p.Windowed && FAILED(EnterFullscreen(p.hDeviceWindow, fullscreenMode))) {
    // The device does not own the new pair yet, so its destructor would not free them; they are
    // released here.
    color->Release();
    if (depth != nullptr) depth->Release();
    return D3DERR_NOTAVAILABLE;
  }
  // This drops only the device's own reference. An old surface that is still bound lives on until
  // BindTargets lets go of it, so renderTarget_ stays valid through the steps between.
  backBuffer_->Release();
  if (depthStencil_ != nullptr) depthStencil_->Release();
  backBuffer_ = color;
  depthStencil_ = depth;
  parameters_ = p;
  deviceWindow_ = p.hDeviceWindow;
  nextRefresh_ = {};
  // Comes after parameters_ is replaced, since the state is reset for the new sizes. BindTargets
  // follows and binds the new pair, which releases the last hold on the old targets.
  ResetState();
  BindTargets(backBuffer_, depthStencil_);
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

HRESULT Device::GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** backBufferOut) {
  if (backBufferOut == nullptr) return D3DERR_INVALIDCALL;
  *backBufferOut = nullptr;
  // There is a single back buffer, so 0 is the only index that exists.
  if (backBuffer != 0 || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
  backBuffer_->AddRef();
  *backBufferOut = backBuffer_;
  return D3D_OK;
}

// The result pointer is cleared first, so that it is null if memory runs out on the way.
// Texture::Create checks the arguments and reports its outcome through hr.
HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** texture) try {
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  HRESULT hr = D3D_OK;
  *texture = Texture::Create(this, width, height, levels, usage, format, pool, &hr);
  return hr;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

// Same pattern as CreateTexture: clear the result, let the class's Create judge the arguments, and
// turn a failed allocation into a result code.
HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer8** vertexBuffer) try {
  if (vertexBuffer == nullptr) return D3DERR_INVALIDCALL;
  *vertexBuffer = nullptr;
  HRESULT hr = D3D_OK;
  *vertexBuffer = VertexBuffer::Create(this, length, usage, fvf, pool, &hr);
  return hr;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

// The index format is passed on unchecked, for IndexBuffer::Create to answer through hr.
HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer8** indexBuffer) try {
  if (indexBuffer == nullptr) return D3DERR_INVALIDCALL;
  *indexBuffer = nullptr;
  HRESULT hr = D3D_OK;
  *indexBuffer = IndexBuffer::Create(this, length, usage, format, pool, &hr);
  return hr;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

// Sizes, formats and sample counts as the rasteriser can store them; the adapter's checks answer
// from the same abilities.
HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                   BOOL lockable, IDirect3DSurface8** surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // The limits are tested before the sizes are cast to int and memory is asked for. A side of 8192
  // passes and 8193 does not.
  if (width == 0 || height == 0 || width > caps::kMaxSurfaceSize || height > caps::kMaxSurfaceSize ||
      !raster::SupportsRenderTarget(format) || !raster::SupportsMultisample(format, multiSample)) {
    return D3DERR_INVALIDCALL;
  }
  try {
    *surface = new RenderTargetSurface(
        this,
        std::make_unique<raster::ColorBuffer>(static_cast<int>(width), static_cast<int>(height), format,
                                              SampleCount(multiSample)),
        lockable != FALSE);
  } catch (const std::bad_alloc&) {
    // Surfaces report a failed allocation as video memory running out, as MakeSurfaces does, while
    // textures and buffers give E_OUTOFMEMORY.
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D_OK;
}

// The surface is only created here, not bound. Whether it fits a colour target is settled later,
// in SetRenderTarget, so the size need not match anything yet.
HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                          IDirect3DSurface8** surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (width == 0 || height == 0 || width > caps::kMaxSurfaceSize || height > caps::kMaxSurfaceSize ||
      !raster::SupportsDepthFormat(format) || !raster::SupportsMultisample(format, multiSample)) {
    return D3DERR_INVALIDCALL;
  }
  try {
    *surface = new DepthStencilSurface(
        this,
        std::make_unique<raster::DepthBuffer>(static_cast<int>(width), static_cast<int>(height), format,
                                              SampleCount(multiSample)),
        multiSample);
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D_OK;
}

HRESULT Device::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // Any colour format will do, not just those the rasteriser can draw to, and there is no sample
  // count to check.
  if (width == 0 || height == 0 || width > caps::kMaxSurfaceSize || height > caps::kMaxSurfaceSize ||
      !caps::IsColorFormat(format)) {
    return D3DERR_INVALIDCALL;
  }
  try {
    *surface = new ImageSurface(this, width, height, format);
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D_OK;
}

// A null target keeps the one bound; a null depth surface draws without depth. The depth surface
// must cover the target and hold as many samples per pixel.
HRESULT Device::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* newZStencil) {
  // Starts from the bound target, so a null argument keeps it and the depth surface is still
  // checked against it. Everything is tested before BindTargets runs, so a refused call changes no
  // binding.
  ColorTargetSurface* color = renderTarget_;
  if (renderTarget != nullptr) {
    color = dynamic_cast<ColorTargetSurface*>(renderTarget);
    // The cast turns away surfaces of another kind, such as a depth surface passed as the colour
    // target. A surface that belongs to another device is refused too.
    if (color == nullptr || color->Target() == nullptr || color->TargetDevice() != this) return D3DERR_INVALIDCALL;
  }
  DepthStencilSurface* depth = nullptr;
  if (newZStencil != nullptr) {
    depth = dynamic_cast<DepthStencilSurface*>(newZStencil);
    if (depth == nullptr || depth->OwnerDevice() != this) return D3DERR_INVALIDCALL;
    const raster::ColorBuffer& target = *color->Target();
    const raster::DepthBuffer& buffer = *depth->Buffer();
    // A larger depth surface is fine: 800 by 600 serves a 640 by 480 target, while 640 by 400 does
    // not. The sample counts must be equal.
    if (buffer.Width() < target.Width() || buffer.Height() < target.Height() || buffer.Samples() != target.Samples()) {
      return D3DERR_INVALIDCALL;
    }
  }
  BindTargets(color, depth);
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** renderTarget) {
  if (renderTarget == nullptr) return D3DERR_INVALIDCALL;
  // No null test is needed: Create binds the back buffer before handing out the device, and
  // SetRenderTarget never binds a null colour target.
  renderTarget_->AddRef();
  *renderTarget = renderTarget_;
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** zStencilSurface) {
  if (zStencilSurface == nullptr) return D3DERR_INVALIDCALL;
  *zStencilSurface = depthTarget_;
  // Drawing without depth is a normal state. The caller's pointer has already been set to null by
  // then, and no reference is taken.
  if (depthTarget_ == nullptr) return D3DERR_NOTFOUND;
  depthTarget_->AddRef();
  return D3D_OK;
}

}  // namespace d3d8
