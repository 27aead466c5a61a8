// Present into the window, the display mode, the front buffer read-back, and multisampled
// targets resolved on the way out.
#include <vector>

#include "platform/d3d8/device_threads.h"

#include "tests/platform/d3d8/device_fixture.h"

namespace d3d8_test {
namespace {

using PresentTest = DeviceTest;

// The red, green and blue bytes all differ (0x33, 0xA0, 0x0E), so a frame with swapped channels
// fails the comparisons below.
constexpr D3DCOLOR kGreen = 0xFF33A00E;

// Hands back the window's pixels as one packed run of rows: callers find pixel (x, y) at y * width
// + x, using the width written through the pointer.
std::vector<uint32_t> Presented(HWND window, int* width, int* height) {
  return win32::headless::WindowPixels(window, width, height);
}

TEST_F(PresentTest, PresentShowsTheClearedFrameInTheWindow) {
  MakeDevice(40, 30);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGreen, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(win32::headless::PresentCount(window), 1);
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels = Presented(window, &width, &height);
  ASSERT_EQ(width, 40);
  ASSERT_EQ(height, 30);
  // ASSERT rather than EXPECT ends the test at the first wrong pixel instead of reporting up to
  // 1200 of them.
  for (uint32_t pixel : pixels) ASSERT_EQ(pixel, kGreen);
  // A source rectangle is refused even though this one lies wholly inside the 40 x 30 frame.
  RECT part{0, 0, 4, 4};
  EXPECT_EQ(device->Present(&part, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(PresentTest, AClientAreaOfAnotherSizeGetsTheFrameStretched) {
  MakeDevice(16, 8);
  const D3DRECT right{8, 0, 16, 8};
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  // Rectangles exclude their right and bottom edges, so this turns columns 8 to 15 blue over the
  // red of the full clear. The order matters: a full clear coming second would wipe the blue half.
  device->Clear(1, &right, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  struct Size {
    int width, height;
  };
  // The frame is cleared once, before the loop, so each pass relies on the back buffer keeping its
  // contents through the previous Present. The sizes scale the 16 x 8 frame by 2, 1/2, 3/2 and 1.
  for (Size size : {Size{32, 16}, Size{8, 4}, Size{24, 12}, Size{16, 8}}) {  // WS_POPUP: client = outer size
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    ASSERT_TRUE(MoveWindow(window, 0, 0, size.width, size.height, TRUE));
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels = Presented(window, &width, &height);
    ASSERT_EQ(width, size.width);
    ASSERT_EQ(height, size.height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Compares the pixel's centre, x + 0.5, with width / 2 in whole numbers. At width 24, x =
        // 11 gives 23 < 24 and is red, while x = 12 gives 25 and is blue. The exact match also
        // rules out blended colours along the seam.
        uint32_t expected = 2 * x + 1 < width ? 0xFFFF0000u : 0xFF0000FFu;  // the left half is red
        ASSERT_EQ(pixels[y * width + x], expected) << x << "," << y << " of " << width << "x" << height;
      }
    }
  }
}

TEST_F(PresentTest, PresentConvertsToA16BitScreen) {
  win32::headless::ScreenConfig config;
  config.bitsPerPixel = 16;
  win32::headless::Install(config);
  // The interface held so far was created before the 16-bit screen was installed, so it is
  // replaced by one created under the new configuration.
  direct3d->Release();
  direct3d = Direct3DCreate8(D3D_SDK_VERSION);
  window = MakeWindow(8, 8);
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window, D3DFMT_R5G6B5);
  ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
            D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels = Presented(window, &width, &height);
  ASSERT_FALSE(pixels.empty());
  // Full red is 31 in five bits and must widen back to 255, not to the 248 that a plain shift
  // would give.
  EXPECT_EQ(Red(pixels[0]), 255);
  EXPECT_EQ(Green(pixels[0]), 0);
  EXPECT_EQ(Blue(pixels[0]), 0);
}

TEST_F(PresentTest, FrontBufferOfA16BitScreenWidensTheChannels) {
  win32::headless::ScreenConfig config;
  config.width = 64;
  config.height = 32;
  config.bitsPerPixel = 16;
  win32::headless::Install(config);
  direct3d->Release();
  direct3d = Direct3DCreate8(D3D_SDK_VERSION);
  window = MakeWindow(16, 8, WS_POPUP, 10, 4);
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window, D3DFMT_R5G6B5);
  ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
            D3D_OK);
  // Exact in 5-6-5: 16/31 red, 16/63 green, 24/31 blue, each widened by repeating its top bits.
  const D3DCOLOR colour = 0xFF8441C6;
  // In bits, red 10000 widens to 10000100 (0x84), green 010000 to 01000001 (0x41) and blue 11000
  // to 11000110 (0xC6). Shifting without repeating the top bits would give 0x80, 0x40 and 0xC0,
  // and the comparisons below would fail.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // With screen reads failing, GetFrontBuffer has to succeed from what the device itself knows of
  // the presented frame.
  win32::headless::FailCall("ReadScreenPixels");
  IDirect3DSurface8* surface = nullptr;
  // The destination has the size of the screen, not of the window, and is A8R8G8B8 although the
  // screen is 16-bit.
  ASSERT_EQ(device->CreateImageSurface(64, 32, D3DFMT_A8R8G8B8, &surface), D3D_OK);
  ASSERT_EQ(device->GetFrontBuffer(surface), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Pitch counts bytes, so the row offset is added to a byte pointer before the cast to 32-bit
  // pixels.
  auto at = [&locked](int x, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
  };
  // The 16 x 8 client area at (10, 4) covers x 10 to 25 and y 4 to 11. The first two probes are
  // its opposite corners, and the last two lie just outside it, where the screen is black.
  EXPECT_EQ(at(10, 4), colour);
  EXPECT_EQ(at(25, 11), colour);
  EXPECT_EQ(at(9, 4), 0xFF000000u);
  EXPECT_EQ(at(26, 12), 0xFF000000u);
  surface->UnlockRect();
  surface->Release();
  // Takes the injected failure back so that it does not outlast this test.
  win32::headless::ClearFailures();
}

TEST_F(PresentTest, PresentCanGoToAnotherWindow) {
  MakeDevice(16, 16);
  HWND other = MakeWindow(16, 16, WS_POPUP, 100, 100);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
  // The third argument redirects this one Present: the other window counts a frame and the
  // device's own window counts none.
  ASSERT_EQ(device->Present(nullptr, nullptr, other, nullptr), D3D_OK);
  EXPECT_EQ(win32::headless::PresentCount(other), 1);
  EXPECT_EQ(win32::headless::PresentCount(window), 0);
  // This handle value did not come from creating a window, and Present must refuse it.
  EXPECT_EQ(device->Present(nullptr, nullptr, reinterpret_cast<HWND>(0x777), nullptr), D3DERR_INVALIDCALL);
}

TEST_F(PresentTest, WindowedDisplayModeIsTheDesktop) {
  MakeDevice();
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(device->GetDisplayMode(&mode), D3D_OK);
  // The mode reported is the whole screen's, whatever the size of the device's back buffer.
  EXPECT_EQ(mode.Width, 1280u);
  EXPECT_EQ(mode.Height, 1024u);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  d3d8::AdapterProfile profile;
  // Makes the call that has just succeeded fail. The check below accepts any failure code, not a
  // particular one.
  profile.failingCalls = {"GetDisplayMode"};
  d3d8::SetAdapterProfile(&profile);
  EXPECT_TRUE(FAILED(device->GetDisplayMode(&mode)));
}

TEST_F(PresentTest, FullscreenFrontBufferIsTheFrameAtTheSwitchedModesSize) {
  win32::headless::ScreenConfig config;
  // A fullscreen device needs a display mode matching its back buffer, so 320 x 200 is added to
  // the screen's modes before the device is created.
  config.extraModes = {{320, 200, 32, 0}};
  win32::headless::Install(config);
  window = MakeWindow(320, 200);
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window);
  parameters.Windowed = FALSE;
  // Direct3D 8 derives a zero back buffer size from the window only in windowed mode, so a
  // fullscreen device has to state its size.
  parameters.BackBufferWidth = 320;
  parameters.BackBufferHeight = 200;
  parameters.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
            D3D_OK);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  win32::headless::FailCall("ReadScreenPixels");
  IDirect3DSurface8* surface = nullptr;
  // The surface matches the switched 320 x 200 mode; GetFrontBuffer accepting it shows that the
  // size is checked against the current mode, not the desktop's earlier one.
  ASSERT_EQ(device->CreateImageSurface(320, 200, D3DFMT_A8R8G8B8, &surface), D3D_OK);
  ASSERT_EQ(device->GetFrontBuffer(surface), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto* first = static_cast<const uint32_t*>(locked.pBits);
  // Row 199 is the last of 200, so last[319] is the corner opposite first[0]; finding both green
  // shows that the frame reaches across the whole mode.
  const auto* last = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + 199 * locked.Pitch);
  EXPECT_EQ(first[0], kGreen);
  EXPECT_EQ(last[319], kGreen);
  surface->UnlockRect();
  surface->Release();
  win32::headless::ClearFailures();
}

TEST_F(PresentTest, WorkerThreadCountDoesNotChangeTheImage) {
  MakeDevice(48, 32);
  device->SetVertexShader(kScreenVertexFvf);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Each corner has its own colour and depth, so pixel values vary across the triangle and work
  // divided wrongly between threads would show up in the comparison.
  const std::vector<ScreenVertex> fan = {{24, 2, 0.5f, 1, 0xFFFF0000}, {45, 30, 0.2f, 1, 0xFF00FF00},
                                         {3, 25, 0.9f, 1, 0xFF0000FF}};
  std::vector<std::vector<uint32_t>> images;
  // The image made with 1 is the reference that those made with 3 and 0 must equal. Target and
  // depth are cleared in each pass, so no image inherits anything from the one before.
  for (UINT threads : {1u, 3u, 0u}) {
    ASSERT_EQ(d3d8::SetDeviceWorkerThreads(device, threads), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, fan.data(), sizeof(ScreenVertex)), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    images.push_back(BackBufferPixels());
  }
  // Pixel (24, 16) lies inside the triangle. Without this check, three blank images would compare
  // equal and the test would pass with nothing drawn.
  EXPECT_NE(images[0][16 * 48 + 24], 0xFF000000u);  // the triangle is there
  EXPECT_EQ(images[0], images[1]);
  EXPECT_EQ(images[0], images[2]);
  EXPECT_EQ(d3d8::SetDeviceWorkerThreads(nullptr, 2), D3DERR_INVALIDCALL);
}

// Starts each test with a kGreen frame already presented, covering x 200 to 231 and y 100 to 123
// of the screen. The tests read the whole screen through ReadFrontBuffer and pick pixels from it
// with At.
class FrontBufferTest : public DeviceTest {
 protected:
  // A 32 x 24 device in a window whose client area starts at (200, 100) on the screen.
  void SetUp() override {
    // Must run first, because the device below is created through the direct3d interface, which
    // this override does not set up itself.
    DeviceTest::SetUp();
    window = MakeWindow(32, 24, WS_POPUP, 200, 100);
    D3DPRESENT_PARAMETERS parameters = WindowedParameters(window);
    ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                     &device),
              D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }

  // The front buffer read into a new screen-sized surface, as the screenshot does.
  std::vector<uint32_t> ReadFrontBuffer() {
    D3DDISPLAYMODE mode{};
    // EXPECT is used throughout this helper because a failing ASSERT returns without a value,
    // which does not compile in a function that returns a vector.
    EXPECT_EQ(device->GetDisplayMode(&mode), D3D_OK);
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(device->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &surface), D3D_OK);
    EXPECT_EQ(device->GetFrontBuffer(surface), D3D_OK);
    std::vector<uint32_t> pixels;
    D3DLOCKED_RECT locked{};
    // If the lock fails the vector stays empty, which a caller's check of the size catches before
    // it indexes into the result.
    if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      for (UINT y = 0; y < mode.Height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
        // Copying row by row leaves out any padding at the end of a pitch, so the result has
        // exactly mode.Width pixels per row, as At expects.
        pixels.insert(pixels.end(), row, row + mode.Width);
      }
      surface->UnlockRect();
    }
    surface->Release();
    return pixels;
  }
  // Takes the 1280-pixel width of the default desktop as its row length and checks no bounds:
  // (200, 100) is element 100 * 1280 + 200 = 128200.
  static uint32_t At(const std::vector<uint32_t>& screen, int x, int y) { return screen[y * 1280 + x]; }
};

TEST_F(FrontBufferTest, HoldsTheScreenWithTheFrameAtTheClientArea) {
  std::vector<uint32_t> screen = ReadFrontBuffer();
  ASSERT_EQ(screen.size(), 1280u * 1024u);
  EXPECT_EQ(At(screen, 200, 100), kGreen);
  // The last pixel of the client area: 200 + 32 - 1 across and 100 + 24 - 1 down. The probes below
  // step one pixel past its left, right and bottom edges.
  EXPECT_EQ(At(screen, 231, 123), kGreen);
  EXPECT_EQ(At(screen, 199, 100), 0xFF000000u);  // the headless desktop is black
  EXPECT_EQ(At(screen, 232, 123), 0xFF000000u);
  EXPECT_EQ(At(screen, 200, 124), 0xFF000000u);
}

TEST_F(FrontBufferTest, IsRightWhereTheScreenCannotBeRead) {
  // The result must still be the size of the whole screen, with the frame at its place in the
  // window and black elsewhere.
  win32::headless::FailCall("ReadScreenPixels");
  std::vector<uint32_t> screen = ReadFrontBuffer();
  ASSERT_EQ(screen.size(), 1280u * 1024u);
  EXPECT_EQ(At(screen, 215, 110), kGreen);
  EXPECT_EQ(At(screen, 10, 10), 0xFF000000u);
  win32::headless::ClearFailures();
}

TEST_F(FrontBufferTest, ShowsTheLastPresentedFrameNotTheBackBuffer) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);  // drawn, not yet presented
  win32::headless::FailCall("ReadScreenPixels");
  std::vector<uint32_t> screen = ReadFrontBuffer();
  // The back buffer is white by now and the screen cannot be read, so green can only come from a
  // record of the last presented frame kept apart from the back buffer.
  EXPECT_EQ(At(screen, 215, 110), kGreen);
  win32::headless::ClearFailures();
}

TEST_F(FrontBufferTest, RefusesAWrongSurface) {
  IDirect3DSurface8* small = nullptr;
  // The format is right and only the size is wrong; the next surface has the right size and only
  // the format wrong.
  ASSERT_EQ(device->CreateImageSurface(640, 480, D3DFMT_A8R8G8B8, &small), D3D_OK);
  EXPECT_EQ(device->GetFrontBuffer(small), D3DERR_INVALIDCALL);
  small->Release();
  IDirect3DSurface8* sixteen = nullptr;
  ASSERT_EQ(device->CreateImageSurface(1280, 1024, D3DFMT_R5G6B5, &sixteen), D3D_OK);
  EXPECT_EQ(device->GetFrontBuffer(sixteen), D3DERR_INVALIDCALL);
  sixteen->Release();
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  // The back buffer belongs to the swap chain and did not come from CreateImageSurface.
  // GetBackBuffer added a reference, which is released whatever the outcome.
  EXPECT_EQ(device->GetFrontBuffer(backBuffer), D3DERR_INVALIDCALL);
  backBuffer->Release();
  EXPECT_EQ(device->GetFrontBuffer(nullptr), D3DERR_INVALIDCALL);

  d3d8::AdapterProfile profile;
  // The plain name fails the call outright, while the @2 entry lets the first creation after the
  // profile is set succeed and fails the second. The two surfaces created earlier in this test do
  // not count.
  profile.failingCalls = {"GetFrontBuffer", "CreateImageSurface@2"};
  d3d8::SetAdapterProfile(&profile);
  IDirect3DSurface8* surface = nullptr;
  ASSERT_EQ(device->CreateImageSurface(1280, 1024, D3DFMT_A8R8G8B8, &surface), D3D_OK);
  EXPECT_TRUE(FAILED(device->GetFrontBuffer(surface)));
  IDirect3DSurface8* second = nullptr;
  EXPECT_TRUE(FAILED(device->CreateImageSurface(1280, 1024, D3DFMT_A8R8G8B8, &second)));
  // A failed creation must not leave a pointer behind that a caller might go on to use or release.
  EXPECT_EQ(second, nullptr);
  surface->Release();
}

// The parameter is a number of samples per pixel, cast directly to D3DMULTISAMPLE_TYPE, whose
// values equal their sample counts.
class MultisampleTest : public DeviceTest, public ::testing::WithParamInterface<int> {};

TEST_P(MultisampleTest, ClearsAndResolvesEveryLevel) {
  auto type = static_cast<D3DMULTISAMPLE_TYPE>(GetParam());
  ASSERT_EQ(direct3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, TRUE, type), D3D_OK);
  MakeDevice(24, 16, type);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGreen, 1.0f, 0), D3D_OK);
  // A pre-transformed quad over the left half, in red.
  device->SetVertexShader(kScreenVertexFvf);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  std::vector<ScreenVertex> quad = ScreenQuad(0, 0, 12, 16, 0xFFFF0000);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(ScreenVertex)), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  // The window receives one colour per pixel, so the samples have to be resolved by the time
  // Present returns.
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels = Presented(window, &width, &height);
  ASSERT_EQ(width, 24);
  // Pixels (4, 8) and (18, 8) lie well away from the quad's edge at x = 12, so all their samples
  // agree and the resolved colour is exact at every level. A pixel crossed by the edge could come
  // out as a mixture of red and green.
  EXPECT_EQ(pixels[8 * 24 + 4], 0xFFFF0000u);
  EXPECT_EQ(pixels[8 * 24 + 18], kGreen);
}

// Runs the test once for each sample count; without an instantiation a TEST_P body does not run at
// all.
INSTANTIATE_TEST_SUITE_P(Levels, MultisampleTest, ::testing::Values(2, 4, 8, 16));

}  // namespace
}  // namespace d3d8_test
