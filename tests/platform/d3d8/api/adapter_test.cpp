// The adapter: creation, the display's modes and format, the format and multisample checks, and
// the environment it answers from.
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/raster/targets.h"
#include "tests/platform/d3d8/api/device_fixture.h"
#include "tests/support/d3d8/fake_environment.h"

namespace d3d8_test {
namespace {

using win32::headless::ScreenConfig;

// Fixture for tests of the Direct3D object itself. Tests that need one screen use Create and the
// inherited direct3d pointer; those that go through several screens mostly keep a local object and
// release it on each pass.
class AdapterTest : public HeadlessTest {
 protected:
  // The screen is installed first because creation already depends on it: with no usable display
  // it returns null. A failed assertion leaves only this helper, so the calling test would go on
  // with a null direct3d.
  void Create(const ScreenConfig& config = {}) {
    win32::headless::Install(config);
    direct3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
  }
};

TEST_F(AdapterTest, CreationNeedsTheSdkVersionAndADisplay) {
  // One version below and one above are both refused, so the match must be exact and not merely
  // recent enough.
  EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION - 1), nullptr);
  EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION + 1), nullptr);
  ScreenConfig noDisplay;
  noDisplay.displayAvailable = false;
  win32::headless::Install(noDisplay);
  // The version is right this time, which leaves the missing display as the only reason for null.
  EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
}

// The device presents 5-6-5 and 8-bit channels; a palette or another layout is no display for it.
TEST_F(AdapterTest, ADesktopOfALayoutTheDeviceCannotPresentToIsNoAdapter) {
  // 15 is the near miss: such a pixel also takes two bytes, but its layout is not the 5-6-5 that a
  // 16-bit desktop has.
  for (int bits : {8, 15, 12, 0}) {
    SCOPED_TRACE(bits);
    ScreenConfig config;
    config.bitsPerPixel = bits;
    win32::headless::Install(config);
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
  }
}

TEST_F(AdapterTest, ReferenceCountStartsAtOne) {
  Create();
  // AddRef and Release return the new count, so 2 and then 1 show that it began at 1. The pair is
  // balanced and leaves the object with its first reference.
  EXPECT_EQ(direct3d->AddRef(), 2u);
  EXPECT_EQ(direct3d->Release(), 1u);
}

TEST_F(AdapterTest, DesktopModeFollowsTheScreen) {
  struct Case {
    int bits;
    D3DFORMAT format;
  };
  for (Case c : {Case{32, D3DFMT_X8R8G8B8}, Case{16, D3DFMT_R5G6B5}}) {
    SCOPED_TRACE(c.bits);
    ScreenConfig config;
    config.width = 800;
    config.height = 600;
    config.bitsPerPixel = c.bits;
    win32::headless::Install(config);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 800u);
    EXPECT_EQ(mode.Height, 600u);
    EXPECT_EQ(mode.Format, c.format);
    // There is one adapter, number 0, so index 1 is an invalid call, as is a null result pointer.
    EXPECT_EQ(d3d->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, nullptr), D3DERR_INVALIDCALL);
    d3d->Release();
  }
}

// Fullscreen modes are emulated on the desktop: the standard sizes on every display and the
// desktop's own, smallest first, all at the desktop's format and refresh rate.
TEST_F(AdapterTest, ModesAreTheStandardSizesAndTheDesktopsAtTheDesktopsFormat) {
  using Size = std::pair<UINT, UINT>;
  // The desktop's size is merged into the three standard ones. 1024 x 768 is already among them
  // and is listed once, giving three modes instead of four. 640 x 400 sorts ahead of 640 x 480,
  // and 800 x 480 falls between 640 x 480 and 800 x 600. Standard sizes larger than the desktop
  // stay in the list.
  const struct Case {
    int width, height, bits;
    std::vector<Size> sizes;
    D3DFORMAT format;
  } kCases[] = {
      {1280, 1024, 32, {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}}, D3DFMT_X8R8G8B8},
      {1024, 768, 16, {{640, 480}, {800, 600}, {1024, 768}}, D3DFMT_R5G6B5},
      {640, 400, 32, {{640, 400}, {640, 480}, {800, 600}, {1024, 768}}, D3DFMT_X8R8G8B8},
      {800, 480, 32, {{640, 480}, {800, 480}, {800, 600}, {1024, 768}}, D3DFMT_X8R8G8B8},
      {3840, 2160, 32, {{640, 480}, {800, 600}, {1024, 768}, {3840, 2160}}, D3DFMT_X8R8G8B8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.bits);
    ScreenConfig config;
    config.width = c.width;
    config.height = c.height;
    config.bitsPerPixel = c.bits;
    Create(config);
    const UINT count = direct3d->GetAdapterModeCount(D3DADAPTER_DEFAULT);
    // Must be fatal: the loop indexes the expected sizes with the adapter's count, and a larger
    // count would read past their end.
    ASSERT_EQ(count, c.sizes.size());
    for (UINT i = 0; i < count; ++i) {
      D3DDISPLAYMODE mode{};
      ASSERT_EQ(direct3d->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &mode), D3D_OK);
      EXPECT_EQ(Size(mode.Width, mode.Height), c.sizes[i]);
      EXPECT_EQ(mode.Format, c.format);
      EXPECT_EQ(mode.RefreshRate, 60u);
    }
    D3DDISPLAYMODE mode{};
    // Valid indices run from 0 to count - 1, so count itself is the first one refused.
    EXPECT_EQ(direct3d->EnumAdapterModes(D3DADAPTER_DEFAULT, count, &mode), D3DERR_INVALIDCALL);
    // This method returns a count and no HRESULT, so an unknown adapter shows as 0 modes.
    EXPECT_EQ(direct3d->GetAdapterModeCount(1), 0u);
    // Create overwrites the pointer on the next pass, so this object has to be released first or
    // it would leak. Setting null keeps a released object from being left behind after the last
    // pass.
    direct3d->Release();
    direct3d = nullptr;
  }
}

TEST_F(AdapterTest, CheckDeviceTypeWindowedNeedsTheDesktopDepth) {
  struct Case {
    int screenBits;
    D3DFORMAT display;
    D3DFORMAT backBuffer;
    BOOL windowed;
    HRESULT expected;
  };
  // Windowed, the display format must be the desktop's own and the back buffer must have its
  // layout, with alpha allowed: A8R8G8B8 passes on an X8R8G8B8 desktop, while R5G6B5 does not.
  // Fullscreen, the display format must be that of a listed mode, and all listed modes have the
  // desktop's format, so a 32-bit desktop offers no R5G6B5 mode and a 16-bit one no X8R8G8B8 mode.
  const Case cases[] = {
      {32, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE, D3D_OK},
      {32, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE, D3D_OK},
      {32, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, TRUE, D3DERR_NOTAVAILABLE},
      {32, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE, D3DERR_NOTAVAILABLE},  // not the desktop's format
      {16, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE, D3D_OK},
      {16, D3DFMT_R5G6B5, D3DFMT_A8R8G8B8, TRUE, D3DERR_NOTAVAILABLE},
      {32, D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5, TRUE, D3DERR_NOTAVAILABLE},
      {32, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, FALSE, D3DERR_NOTAVAILABLE},  // not a display format
      {32, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, FALSE, D3D_OK},
      {32, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE, D3DERR_NOTAVAILABLE},  // no 16-bit mode listed
      {16, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, D3DERR_NOTAVAILABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screenBits << " bits, display " << c.display << ", back buffer "
                                    << c.backBuffer << ", windowed " << c.windowed);
    ScreenConfig config;
    config.bitsPerPixel = c.screenBits;
    win32::headless::Install(config);
    // Made after Install on each pass, so that it answers for this case's screen depth.
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, c.display, c.backBuffer, c.windowed), c.expected);
    d3d->Release();
  }
}

TEST_F(AdapterTest, CheckDeviceTypeFullscreenAcceptsAListedDisplayFormat) {
  ScreenConfig config;
  config.bitsPerPixel = 16;
  Create(config);
  EXPECT_EQ(direct3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3D_OK);
  EXPECT_EQ(direct3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_A8R8G8B8, FALSE), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(direct3d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE), D3DERR_NOTAVAILABLE);
  // The bad adapter index decides the result: it gives an invalid call, although these formats
  // would not be available on this 16-bit desktop either.
  EXPECT_EQ(direct3d->CheckDeviceType(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE), D3DERR_INVALIDCALL);
}

TEST_F(AdapterTest, CheckDeviceFormatByUsage) {
  Create();
  struct Case {
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    HRESULT expected;
  };
  // The answer depends on usage, resource type and format together. D24S8 is available as a
  // depth-stencil surface but never as a texture, with or without the usage. A8R8G8B8 is available
  // as a texture and as a render target texture, but not as a volume or cube texture, nor for
  // depth.
  const Case cases[] = {
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, D3D_OK},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24S8, D3DERR_NOTAVAILABLE},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_R5G6B5, D3D_OK},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
      {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, D3DERR_NOTAVAILABLE},
      {0, D3DRTYPE_TEXTURE, D3DFMT_D24S8, D3DERR_NOTAVAILABLE},
      {0, D3DRTYPE_VERTEXBUFFER, D3DFMT_VERTEXDATA, D3D_OK},
      {0, D3DRTYPE_INDEXBUFFER, D3DFMT_INDEX32, D3D_OK},
      {0, D3DRTYPE_CUBETEXTURE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "usage " << c.usage << ", type " << c.type << ", format " << c.format);
    EXPECT_EQ(direct3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format), c.expected);
  }
  // This differs from the accepted A8R8G8B8 texture row only in the adapter format. A format with
  // alpha is no display format, so the call is invalid, where an unsupported resource format is
  // merely not available.
  EXPECT_EQ(direct3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
            D3DERR_INVALIDCALL);
}

TEST_F(AdapterTest, DepthStencilMatchAndMultisampleFollowTheRasteriser) {
  Create();
  EXPECT_EQ(direct3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_D24S8), D3D_OK);
  // The colour and depth formats need not match the display's depth: a 16-bit pair is accepted
  // under a 32-bit display format.
  EXPECT_EQ(direct3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_D16), D3D_OK);
  EXPECT_EQ(direct3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5),
            D3DERR_NOTAVAILABLE);
  // A multisample type's value is its number of samples. The expected answer is asked of the
  // rasteriser for each one, so the adapter must promise exactly what can be drawn, and the test
  // need not change when the supported counts do.
  for (UINT n = 2; n <= 16; ++n) {
    auto type = static_cast<D3DMULTISAMPLE_TYPE>(n);
    HRESULT expected = d3d8::raster::SupportsMultisample(D3DFMT_A8R8G8B8, type) ? D3D_OK : D3DERR_NOTAVAILABLE;
    EXPECT_EQ(direct3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, TRUE, type), expected) << n;
  }
  EXPECT_EQ(direct3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, TRUE, D3DMULTISAMPLE_NONE), D3D_OK);
  // 1 and 17 lie outside the enumeration, which has 0 for none and then 2 to 16. They are invalid
  // calls, whereas a real type that is not supported gives D3DERR_NOTAVAILABLE.
  EXPECT_EQ(direct3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, TRUE,
                                                 static_cast<D3DMULTISAMPLE_TYPE>(1)),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(direct3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, TRUE,
                                                 static_cast<D3DMULTISAMPLE_TYPE>(17)),
            D3DERR_INVALIDCALL);
  // The type is a real one here, so the refusal is again D3DERR_NOTAVAILABLE.
  EXPECT_EQ(direct3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A4R4G4B4, TRUE, D3DMULTISAMPLE_4_SAMPLES),
            D3DERR_NOTAVAILABLE);
}

TEST_F(AdapterTest, CapsReportTheDevicesAbilities) {
  Create();
  D3DCAPS8 caps{};
  ASSERT_EQ(direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
  EXPECT_EQ(caps.MaxSimultaneousTextures, 8u);
  EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
  EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(1, 1));
  EXPECT_EQ(caps.MaxVertexShaderConst, 96u);
  EXPECT_EQ(caps.MaxActiveLights, 8u);
  // Vertices are processed in software, so the hardware transform flag must stay clear; a program
  // that looks at it then picks software vertex processing.
  EXPECT_EQ(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
  EXPECT_NE(caps.TextureOpCaps & D3DTEXOPCAPS_MODULATE, 0u);
  EXPECT_NE(caps.TextureOpCaps & D3DTEXOPCAPS_SELECTARG1, 0u);
  // Each texture operation has its capability bit at its own value minus one. D3DTOP_MODULATE is 4
  // and has bit 3, the flag D3DTEXOPCAPS_MODULATE; D3DTOP_BUMPENVMAP is 22, so bit 21 must be
  // clear.
  EXPECT_EQ(caps.TextureOpCaps & (1u << (D3DTOP_BUMPENVMAP - 1)), 0u);
  EXPECT_EQ(direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, nullptr), D3DERR_INVALIDCALL);
}

// The Direct3D object answers from the environment it is made over, and its devices keep to it.
TEST_F(AdapterTest, AnEnvironmentGivesTheModesAnswersCapsAndWorkers) {
  win32::headless::Install();
  auto environment = std::make_shared<d3d8test::FakeEnvironment>();
  // Size, rate and format are chosen to differ from the installed 32-bit screen, so each answer
  // shows which of the two it came from.
  environment->desktopMode = D3DDISPLAYMODE{1600, 1200, 75, D3DFMT_R5G6B5};
  environment->modes = std::vector<D3DDISPLAYMODE>{{640, 480, 0, D3DFMT_R5G6B5}};
  // These answers go against the usual rules for an R5G6B5 desktop, which would refuse the
  // X8R8G8B8 back buffer and accept R5G6B5. The results below can therefore come only from this
  // function.
  environment->checkDeviceType = [](D3DFORMAT, D3DFORMAT backBuffer, BOOL) {
    return backBuffer == D3DFMT_X8R8G8B8 ? D3D_OK : D3DERR_NOTAVAILABLE;
  };
  D3DCAPS8 fewTextures{};
  // The adapter otherwise reports 8, so a 1 can only be the environment's.
  fewTextures.MaxSimultaneousTextures = 1;
  environment->caps = fewTextures;
  CreateOver(environment);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(direct3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 1600u);
  EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
  ASSERT_EQ(direct3d->GetAdapterModeCount(0), 1u);
  ASSERT_EQ(direct3d->EnumAdapterModes(0, 0, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 640u);
  EXPECT_EQ(direct3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, TRUE), D3D_OK);
  EXPECT_EQ(direct3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE), D3DERR_NOTAVAILABLE);
  D3DCAPS8 caps{};
  ASSERT_EQ(direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.MaxSimultaneousTextures, 1u);

  // A windowed device takes the environment's desktop, not the screen's (32 bits), and keeps to
  // the environment's answers, which may change while the object lives.
  environment->checkDeviceType = nullptr;
  HWND window = MakeWindow(32, 16);
  IDirect3DDevice8* device = nullptr;
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window, D3DFMT_X8R8G8B8);
  // The 32-bit screen would allow this back buffer, and so would the function just removed. The
  // refusal shows that the device is now judged against the environment's R5G6B5 desktop.
  ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                   &device),
            D3DERR_INVALIDCALL);
  // Built anew because CreateDevice may write into the parameters it is given.
  parameters = WindowedParameters(window, D3DFMT_R5G6B5);
  ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                   &device),
            D3D_OK);
  // The mode still holds the 640 of the enumeration above, so 1600 proves that the device wrote
  // its own answer.
  ASSERT_EQ(device->GetDisplayMode(&mode), D3D_OK);
  EXPECT_EQ(mode.Width, 1600u);
  // Cleared because it still holds the 1 read from the Direct3D object, which would hide a device
  // that writes nothing.
  caps = {};
  ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_EQ(caps.MaxSimultaneousTextures, 1u);
  device->Release();
}

// Without a display the environment offers no adapter.
TEST_F(AdapterTest, AnEnvironmentWithoutADisplayHasNoAdapter) {
  ScreenConfig noDisplay;
  noDisplay.displayAvailable = false;
  win32::headless::Install(noDisplay);
  // An environment with no desktop mode set and a null environment both give no object, even with
  // the right version.
  EXPECT_EQ(d3d8::CreateDirect3D(D3D_SDK_VERSION, std::make_shared<d3d8test::FakeEnvironment>()), nullptr);
  EXPECT_EQ(d3d8::CreateDirect3D(D3D_SDK_VERSION, nullptr), nullptr);
  auto environment = std::make_shared<d3d8test::FakeEnvironment>();
  environment->desktopMode = D3DDISPLAYMODE{640, 480, 60, D3DFMT_X8R8G8B8};
  EXPECT_EQ(d3d8::CreateDirect3D(D3D_SDK_VERSION - 1, environment), nullptr);
  // The screen still has no display, yet creation succeeds once the environment has a desktop
  // mode: the environment decides, not the screen. The call before it failed with the same
  // environment, so the version is checked on this path too.
  IDirect3D8* made = d3d8::CreateDirect3D(D3D_SDK_VERSION, environment);
  ASSERT_NE(made, nullptr);
  made->Release();
}

}  // namespace
}  // namespace d3d8_test
