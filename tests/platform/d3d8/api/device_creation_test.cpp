// CreateDevice: the back buffer's size in both modes, the fullscreen switch, and the parameters
// it refuses.
#include <functional>
#include <initializer_list>
#include <string>

#include "tests/platform/d3d8/api/device_fixture.h"
#include "tests/support/win32/window_system_decorator.h"

namespace d3d8_test {
namespace {

// Starts with neither a Direct3D object nor a device, unlike DeviceTest: a test first sets up the
// window system and its window, then calls Create with the parameters it wants to try.
class CreationTest : public HeadlessTest {
 protected:
  // The device goes before the Direct3D object, which the base class releases. A test that
  // releases the device itself must also null the pointer, or it would be released a second time
  // here.
  void TearDown() override {
    if (device != nullptr) device->Release();
    device = nullptr;
    HeadlessTest::TearDown();
  }

  // The parameters come by value, so anything CreateDevice writes into the structure is lost and
  // the caller's copy stays as it was. The Direct3D object is made on the first call and reused by
  // later ones, and the new device lands in the `device` member.
  HRESULT Create(HWND window, D3DPRESENT_PARAMETERS parameters, DWORD flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING) {
    if (direct3d == nullptr) direct3d = Direct3DCreate8(D3D_SDK_VERSION);
    return direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, flags, &parameters, &device);
  }

  // Needs a created device. GetBackBuffer hands out a reference, which is given back before
  // returning, so a test can call this repeatedly without holding the surface.
  D3DSURFACE_DESC BackBufferDesc() {
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    surface->Release();
    return desc;
  }

  IDirect3DDevice8* device = nullptr;
};

// Keeps the windowed defaults for format, swap effect and depth buffer. The refresh rate stays 0,
// which asks for no particular rate; a test that wants one sets it afterwards.
D3DPRESENT_PARAMETERS FullscreenParameters(HWND window, UINT width, UINT height) {
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window);
  parameters.Windowed = FALSE;
  parameters.BackBufferWidth = width;
  parameters.BackBufferHeight = height;
  return parameters;
}

TEST_F(CreationTest, WindowedZeroSizeTakesTheClientArea) {
  // A framed style makes the outer size and the client area differ. With a popup both would be 640
  // x 480 and the test could not tell which one the back buffer took.
  HWND window = MakeWindow(640, 480, WS_OVERLAPPED | WS_SYSMENU);
  RECT client{};
  ASSERT_TRUE(GetClientRect(window, &client));
  ASSERT_LT(client.right, 640);  // the frame takes some of the outer size
  // WindowedParameters leaves the back buffer's width and height at 0, which is the case tested
  // here.
  ASSERT_EQ(Create(window, WindowedParameters(window)), D3D_OK);
  D3DSURFACE_DESC desc = BackBufferDesc();
  EXPECT_EQ(desc.Width, static_cast<UINT>(client.right - client.left));
  EXPECT_EQ(desc.Height, static_cast<UINT>(client.bottom - client.top));
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  D3DVIEWPORT8 viewport{};
  // The initial viewport must span the size that was worked out, not the zeros that were passed
  // in.
  ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
  EXPECT_EQ(viewport.Width, desc.Width);
  EXPECT_EQ(viewport.Height, desc.Height);
  IDirect3DSurface8* depth = nullptr;
  // The automatic depth buffer has to follow the same derived size. The getter adds a reference,
  // so the surface is released at the end.
  ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
  D3DSURFACE_DESC depthDesc{};
  depth->GetDesc(&depthDesc);
  EXPECT_EQ(depthDesc.Format, D3DFMT_D24S8);
  EXPECT_EQ(depthDesc.Width, desc.Width);
  depth->Release();
}

TEST_F(CreationTest, WindowedExplicitSizeIsKept) {
  // The popup's client area is exactly 320 x 240, so a 100 x 50 back buffer can only have come
  // from the parameters.
  HWND window = MakeWindow(320, 240);
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window);
  parameters.BackBufferWidth = 100;
  parameters.BackBufferHeight = 50;
  ASSERT_EQ(Create(window, parameters), D3D_OK);
  EXPECT_EQ(BackBufferDesc().Width, 100u);
  EXPECT_EQ(BackBufferDesc().Height, 50u);
}

// The display keeps its mode: the window covers the screen and the device reports the mode it
// emulates there.
TEST_F(CreationTest, FullscreenEmulatesAListedModeOverTheWholeScreen) {
  // The frame takes 6 of the 640 pixels of width, which is why the client area is 634 wide once
  // the window is restored at the end of the test.
  HWND window = MakeWindow(640, 480, WS_OVERLAPPED | WS_SYSMENU);
  // 1024 x 768 is deliberately unlike the 1280 x 1024 screen: the back buffer and the reported
  // mode must show the first pair, the desktop and the window's client area the second.
  ASSERT_EQ(Create(window, FullscreenParameters(window, 1024, 768)), D3D_OK);
  EXPECT_EQ(BackBufferDesc().Width, 1024u);
  EXPECT_EQ(BackBufferDesc().Height, 768u);
  win32::DisplayMode desktop{};
  ASSERT_TRUE(win32::GetDesktopMode(&desktop));
  EXPECT_EQ(desktop.width, 1280);
  EXPECT_EQ(desktop.height, 1024);
  RECT client{};
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, 1280);
  EXPECT_EQ(client.bottom, 1024);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(device->GetDisplayMode(&mode), D3D_OK);
  EXPECT_EQ(mode.Width, 1024u);
  EXPECT_EQ(mode.Height, 768u);
  // The back buffer is A8R8G8B8, yet the display mode is reported without alpha, as a screen
  // format has none.
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(mode.RefreshRate, 60u);  // the desktop's: frames are shown on it
  // Released here and not in TearDown because the next check looks at the window after the device
  // is gone. The null keeps TearDown from releasing it again.
  device->Release();
  device = nullptr;
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, 634);  // the window comes back with the device
}

TEST_F(CreationTest, FullscreenModeNotListedIsNotAvailable) {
  // Installed before the window and the Direct3D object are made, as both are created further
  // down. The reference is kept so that a chosen call can be made to fail later in the test.
  win32test::WindowSystemDecorator& windowSystem = win32test::InstallDecoratedHeadless();
  HWND window = MakeWindow(640, 480);
  // The size is well formed but not offered, so the answer is D3DERR_NOTAVAILABLE. A fullscreen
  // request with no size at all gets D3DERR_INVALIDCALL instead, as InvalidParametersAreRefused
  // checks.
  EXPECT_EQ(Create(window, FullscreenParameters(window, 1600, 1200)), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(device, nullptr);
  // 800 x 600 is a mode that ResetTest enters successfully without naming a rate, so here only the
  // 75 Hz can be the reason for the refusal. The desktop runs at 60.
  D3DPRESENT_PARAMETERS otherRate = FullscreenParameters(window, 800, 600);
  otherRate.FullScreen_RefreshRateInHz = 75;
  EXPECT_EQ(Create(window, otherRate), D3DERR_NOTAVAILABLE);
  // A listed mode the window system cannot show fullscreen is not available either.
  windowSystem.Fail("SetFullscreen");
  EXPECT_EQ(Create(window, FullscreenParameters(window, 800, 600)), D3DERR_NOTAVAILABLE);
  RECT client{};
  // After three refusals the popup still has its own client width of 640, not the screen's 1280: a
  // failed switch leaves the window at its size.
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, 640);
}

TEST_F(CreationTest, InvalidParametersAreRefused) {
  // The window is valid and shared by all cases, so no refusal can be blamed on it, except where a
  // case puts another handle into the parameters.
  HWND window = MakeWindow(64, 48);
  struct Case {
    std::string name;
    // Receives parameters and flags that would create a device, and spoils one aspect of them.
    // Most cases touch only one of the two arguments and leave the other unnamed.
    std::function<void(D3DPRESENT_PARAMETERS*, DWORD*)> change;
  };
  // In the flag cases `=` replaces the software flag while `|=` adds to it: "pure device" is
  // software plus pure, "pure hardware device" is hardware plus pure, and both are refused. The
  // multisample levels 1 and 17 lie just outside the 2 to 16 samples the enumeration names.
  const Case cases[] = {
      {"no vertex processing flag", [](auto*, DWORD* f) { *f = 0; }},
      {"software and mixed vertex processing",
       [](auto*, DWORD* f) { *f = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING; }},
      {"hardware and mixed vertex processing",
       [](auto*, DWORD* f) { *f = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING; }},
      {"all three kinds of vertex processing",
       [](auto*, DWORD* f) { *f |= D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING; }},
      {"pure device", [](auto*, DWORD* f) { *f |= D3DCREATE_PUREDEVICE; }},
      {"pure hardware device",
       [](auto*, DWORD* f) { *f = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE; }},
      {"back buffer not the desktop depth", [](auto* p, DWORD*) { p->BackBufferFormat = D3DFMT_R5G6B5; }},
      {"unknown back buffer format", [](auto* p, DWORD*) { p->BackBufferFormat = D3DFMT_UNKNOWN; }},
      {"depth format not a depth format", [](auto* p, DWORD*) { p->AutoDepthStencilFormat = D3DFMT_A8R8G8B8; }},
      {"three back buffers", [](auto* p, DWORD*) { p->BackBufferCount = 3; }},
      {"swap effect 0", [](auto* p, DWORD*) { p->SwapEffect = static_cast<D3DSWAPEFFECT>(0); }},
      {"multisample with flip", [](auto* p, DWORD*) {
         // Multisampling with the default discard effect does create a device, as
         // MultisampledDeviceHasAnUnlockableBackBuffer shows, so it is the pairing with flip that
         // breaks the rule.
         p->MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
         p->SwapEffect = D3DSWAPEFFECT_FLIP;
       }},
      {"multisample level 1", [](auto* p, DWORD*) { p->MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(1); }},
      {"multisample level 17", [](auto* p, DWORD*) { p->MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(17); }},
      {"windowed refresh rate", [](auto* p, DWORD*) { p->FullScreen_RefreshRateInHz = 60; }},
      {"windowed interval", [](auto* p, DWORD*) { p->FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE; }},
      {"unknown flags", [](auto* p, DWORD*) { p->Flags = 0x80; }},
      {"huge back buffer", [](auto* p, DWORD*) { p->BackBufferWidth = p->BackBufferHeight = 100000; }},
      {"no window", [](auto* p, DWORD*) { p->hDeviceWindow = reinterpret_cast<HWND>(0x1234); }},
      {"fullscreen without a size", [](auto* p, DWORD*) { p->Windowed = FALSE; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Parameters and flags are rebuilt on each pass so that one case's change cannot carry over
    // and hide the result of the next.
    D3DPRESENT_PARAMETERS parameters = WindowedParameters(window);
    DWORD flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    c.change(&parameters, &flags);
    // A refusal must also leave `device` null. The test relies on that twice: TearDown releases
    // whatever the pointer holds, and Create would overwrite it in the next case.
    EXPECT_EQ(Create(window, parameters, flags), D3DERR_INVALIDCALL);
    EXPECT_EQ(device, nullptr);
  }
  if (direct3d == nullptr) direct3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window);
  // These calls bypass Create, which takes the parameters by value and passes the address of
  // `device`, and so can pass null for neither.
  EXPECT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, nullptr, &device),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                   nullptr),
            D3DERR_INVALIDCALL);
  // Adapters are numbered from 0, which is D3DADAPTER_DEFAULT. Everything else in this call is
  // valid, so the adapter index 1 is what gets it refused.
  EXPECT_EQ(direct3d->CreateDevice(1, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                   &device),
            D3DERR_INVALIDCALL);
}

TEST_F(CreationTest, MultisampledDeviceHasAnUnlockableBackBuffer) {
  HWND window = MakeWindow(32, 32);
  ASSERT_EQ(Create(window, WindowedParameters(window, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES)), D3D_OK);
  IDirect3DSurface8* surface = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
  D3DLOCKED_RECT locked{};
  // This is why the fixture's pixel probes are limited to single-sample back buffers: they read
  // through LockRect. The lock failed, so there is nothing to unlock.
  EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
  surface->Release();
}

}  // namespace
}  // namespace d3d8_test

namespace d3d8_test {
namespace {

using ResetTest = DeviceTest;

// Gives the device a texture, a render state and a shader, resets it with different parameters,
// then checks what was replaced, what went back to its default and what survived.
TEST_F(ResetTest, NewSurfacesAndFreshStateKeepingResourcesAndShaders) {
  MakeDevice(64, 48);
  IDirect3DTexture8* texture = nullptr;
  // The managed pool matters: the test holds this texture across Reset, and a texture of the
  // default pool would make Reset fail.
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  device->SetTexture(0, texture);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // One stream with a three-float position. No function is passed to CreateVertexShader, so the
  // handle stands for a declaration used with fixed-function processing.
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3), D3DVSD_END()};
  DWORD shader = 0;
  ASSERT_EQ(device->CreateVertexShader(declaration, nullptr, &shader, 0), D3D_OK);
  device->SetVertexShader(shader);

  // Each setting differs from what MakeDevice chose: 64 x 48 becomes 32 x 16, A8R8G8B8 becomes
  // X8R8G8B8 and D24S8 becomes D16. A value left over from before would therefore show.
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window, D3DFMT_X8R8G8B8);
  parameters.BackBufferWidth = 32;
  parameters.BackBufferHeight = 16;
  parameters.AutoDepthStencilFormat = D3DFMT_D16;
  ASSERT_EQ(device->Reset(&parameters), D3D_OK);

  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  D3DSURFACE_DESC desc{};
  backBuffer->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 32u);
  EXPECT_EQ(desc.Height, 16u);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  backBuffer->Release();
  D3DVIEWPORT8 viewport{};
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 32u);
  DWORD value = 0;
  // The test had set D3DCULL_NONE, so reading D3DCULL_CCW, the Direct3D default, shows that render
  // states start over.
  device->GetRenderState(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
  // Starts out non-null so that a null afterwards proves GetTexture wrote it. `current` below
  // starts at 1 for the same reason.
  IDirect3DBaseTexture8* bound = texture;
  device->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);
  DWORD current = 1;
  device->GetVertexShader(&current);
  EXPECT_EQ(current, 0u);
  EXPECT_EQ(device->SetVertexShader(shader), D3D_OK);  // the shader outlived the reset
  EXPECT_EQ(texture->Release(), 0u);                   // and the texture was unbound
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  // (31, 15) is the last pixel of the 32 x 16 buffer. Finding the clear colour there shows that
  // clearing reaches the far corner of the new surface.
  EXPECT_EQ(BackBufferPixel(31, 15), 0xFF0000FFu);
}

TEST_F(ResetTest, RefusedWhileTheProgramHoldsTheBackBufferOrIsInAScene) {
  MakeDevice(64, 48);
  // These parameters are valid, and each obstacle is removed before the next one is set up, so
  // every refusal has a single cause.
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window);
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  // The reference from GetBackBuffer is the only obstacle at this point; it is released before the
  // scene is opened.
  EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
  backBuffer->Release();
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  parameters.BackBufferFormat = D3DFMT_R5G6B5;  // not the desktop's depth
  EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->Reset(nullptr), D3DERR_INVALIDCALL);
  parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
  // The final success shows that the four refusals before it left the device able to reset.
  EXPECT_EQ(device->Reset(&parameters), D3D_OK);
}

// A resource of the default pool the program still holds keeps Reset from giving up video
// memory: refused, with the device as it was, until the program releases it.
TEST_F(ResetTest, RefusedWhileTheProgramHoldsADefaultPoolResource) {
  struct Case {
    std::string name;
    // Creates one resource and passes its only reference to the caller. Returning IUnknown lets
    // the loop release any kind of resource the same way.
    std::function<IUnknown*(IDirect3DDevice8*)> make;
  };
  const Case cases[] = {
      {"a render target",
       [](IDirect3DDevice8* d) {
         IDirect3DSurface8* surface = nullptr;
         EXPECT_EQ(d->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, FALSE, &surface), D3D_OK);
         return surface;
       }},
      {"a depth-stencil surface",
       [](IDirect3DDevice8* d) {
         IDirect3DSurface8* surface = nullptr;
         EXPECT_EQ(d->CreateDepthStencilSurface(16, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, &surface), D3D_OK);
         return surface;
       }},
      {"a default-pool texture",
       [](IDirect3DDevice8* d) {
         IDirect3DTexture8* texture = nullptr;
         EXPECT_EQ(d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture), D3D_OK);
         return texture;
       }},
      {"a level of a render-target texture, the texture itself released",
       [](IDirect3DDevice8* d) {
         IDirect3DTexture8* texture = nullptr;
         EXPECT_EQ(d->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
                   D3D_OK);
         IDirect3DSurface8* level = nullptr;
         EXPECT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
         // The level keeps the texture's memory alive after the texture's own reference is gone,
         // so Reset has to notice a resource held only through one of its surfaces.
         texture->Release();
         return level;
       }},
      {"a default-pool vertex buffer",
       [](IDirect3DDevice8* d) {
         IDirect3DVertexBuffer8* buffer = nullptr;
         EXPECT_EQ(d->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &buffer), D3D_OK);
         return buffer;
       }},
      {"a default-pool index buffer",
       [](IDirect3DDevice8* d) {
         IDirect3DIndexBuffer8* buffer = nullptr;
         EXPECT_EQ(d->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &buffer), D3D_OK);
         return buffer;
       }},
  };
  MakeDevice(64, 48);
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Painted green before each attempt, so that the pixel read after the refused Reset tells
    // whether the old back buffer and its contents are still there.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    IUnknown* held = c.make(device);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
    EXPECT_EQ(BackBufferPixel(63, 47), 0xFF00FF00u) << "the back buffer was kept";
    // A count of 0 means the refused Reset left no extra reference behind. It also removes the
    // last obstacle, so the same parameters must now be accepted and the next case starts with
    // nothing held.
    EXPECT_EQ(held->Release(), 0u);
    EXPECT_EQ(device->Reset(&parameters), D3D_OK);
  }
}

// What only the device's bindings hold does not keep Reset back, which unbinds it (and so frees
// it); managed and system-memory resources outlive Reset and stay usable.
TEST_F(ResetTest, UnbindsDefaultPoolResourcesOnlyTheDeviceHoldsAndKeepsTheOthers) {
  MakeDevice(64, 48);
  IDirect3DTexture8* sampled = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &sampled), D3D_OK);
  IDirect3DTexture8* drawnInto = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &drawnInto),
            D3D_OK);
  IDirect3DSurface8* level = nullptr;
  // SetRenderTarget takes a surface, so the texture is bound through its level. The test now holds
  // two references that lead to the same resource.
  ASSERT_EQ(drawnInto->GetSurfaceLevel(0, &level), D3D_OK);
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(device->CreateDepthStencilSurface(16, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
  IDirect3DVertexBuffer8* vertices = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &vertices), D3D_OK);
  IDirect3DIndexBuffer8* indices = nullptr;
  ASSERT_EQ(device->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices), D3D_OK);
  ASSERT_EQ(device->SetTexture(0, sampled), D3D_OK);
  ASSERT_EQ(device->SetRenderTarget(level, depth), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(0, vertices, 16), D3D_OK);
  ASSERT_EQ(device->SetIndices(indices, 0), D3D_OK);
  // From here only the device's bindings hold these objects. Both `level` and `drawnInto` must go,
  // since either one would count as held by the program. The list's type is spelled out because
  // the pointers have different types, and none of them may be used after this loop.
  for (IUnknown* bound : std::initializer_list<IUnknown*>{sampled, level, drawnInto, depth, vertices, indices}) {
    bound->Release();
  }

  // The second group stays referenced by the test across Reset: a managed texture, a system-memory
  // texture, an image surface and a managed vertex buffer.
  IDirect3DTexture8* managed = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  IDirect3DTexture8* systemMemory = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &systemMemory), D3D_OK);
  IDirect3DSurface8* image = nullptr;
  ASSERT_EQ(device->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, &image), D3D_OK);
  IDirect3DVertexBuffer8* managedVertices = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &managedVertices), D3D_OK);

  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window);
  ASSERT_EQ(device->Reset(&parameters), D3D_OK);
  IDirect3DSurface8* target = nullptr;
  ASSERT_EQ(device->GetRenderTarget(&target), D3D_OK);
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  // The render target was the texture's level before Reset, so equality shows the back buffer was
  // put back in its place. Both getters add a reference, hence the two releases.
  EXPECT_EQ(target, backBuffer);
  target->Release();
  backBuffer->Release();
  IDirect3DBaseTexture8* stage = nullptr;
  ASSERT_EQ(device->GetTexture(0, &stage), D3D_OK);
  EXPECT_EQ(stage, nullptr);

  D3DLOCKED_RECT locked{};
  // Locking and binding stand for "usable". Binding the second texture takes the place of the
  // first on stage 0.
  for (IDirect3DTexture8* texture : {managed, systemMemory}) {
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    texture->UnlockRect(0);
    EXPECT_EQ(device->SetTexture(0, texture), D3D_OK);
  }
  ASSERT_EQ(image->LockRect(&locked, nullptr, 0), D3D_OK);
  image->UnlockRect();
  EXPECT_EQ(device->SetStreamSource(0, managedVertices, 16), D3D_OK);
  // The bindings made just above are undone first; a resource still bound would be held by the
  // device, and the releases below expect to drop the last reference.
  device->SetStreamSource(0, nullptr, 0);
  device->SetTexture(0, nullptr);
  for (IUnknown* kept : std::initializer_list<IUnknown*>{managed, systemMemory, image, managedVertices}) {
    EXPECT_EQ(kept->Release(), 0u);
  }
}

TEST_F(ResetTest, SwitchesToFullscreenAndBack) {
  MakeDevice(64, 48);
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window);
  parameters.Windowed = FALSE;
  parameters.BackBufferWidth = 800;
  parameters.BackBufferHeight = 600;
  ASSERT_EQ(device->Reset(&parameters), D3D_OK);
  D3DDISPLAYMODE mode{};
  device->GetDisplayMode(&mode);
  EXPECT_EQ(mode.Width, 800u);
  parameters.BackBufferWidth = 1600;
  parameters.BackBufferHeight = 1200;
  // Asked for while already fullscreen at 800 x 600: the unlisted size is refused, and the device
  // must still accept the windowed Reset that follows.
  EXPECT_EQ(device->Reset(&parameters), D3DERR_NOTAVAILABLE);
  // Rebuilt from scratch rather than only setting Windowed, because the width and height must
  // return to 0 for the back buffer to take the client area again instead of 1600 x 1200.
  parameters = WindowedParameters(window);
  ASSERT_EQ(device->Reset(&parameters), D3D_OK);
  device->GetDisplayMode(&mode);
  // In a window the device reports the desktop's real width, no longer the 800 it emulated.
  EXPECT_EQ(mode.Width, 1280u);
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  D3DSURFACE_DESC desc{};
  backBuffer->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 64u);  // the window's own client area again
  EXPECT_EQ(desc.Height, 48u);
  backBuffer->Release();
}

}  // namespace
}  // namespace d3d8_test
