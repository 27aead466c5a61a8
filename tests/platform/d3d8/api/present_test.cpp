// Present into the window, the display mode, the front buffer read-back, and multisampled
// targets resolved on the way out.
#include <memory>
#include <vector>

#include "platform/d3d8/raster/resolve.h"

#include "tests/platform/d3d8/api/device_fixture.h"
#include "tests/support/d3d8/fake_environment.h"
#include "tests/support/win32/window_system_decorator.h"

namespace d3d8_test {
namespace {

using PresentTest = DeviceTest;

// Checks what a Direct3D 8 device hands to the window system, using a headless implementation
// whose pixels, clock and window visibility the tests control. The usual path is to clear or draw,
// call Present, then read the window back through Presented, or the front buffer through
// GetFrontBuffer, and compare exact colours. Windowed devices are expected to stretch the frame
// over the client area, while fullscreen ones keep its shape and add black bars. Settings such as
// the screen or the environment are installed before the device that is to run on them is created.
constexpr D3DCOLOR kGreen = 0xFF33A00E;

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
  for (uint32_t pixel : pixels) ASSERT_EQ(pixel, kGreen);
  RECT part{0, 0, 4, 4};
  // A source rectangle is refused here, even one that lies wholly inside the 40 x 30 frame.
  EXPECT_EQ(device->Present(&part, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(PresentTest, AClientAreaOfAnotherSizeGetsTheFrameStretched) {
  MakeDevice(16, 8);
  const D3DRECT right{8, 0, 16, 8};
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  device->Clear(1, &right, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  struct Size {
    int width, height;
  };
  // The sizes are 2, 0.5, 1.5 and 1 times the 16 x 8 frame and keep its 2:1 shape. Their widths
  // are even, so the colour border falls between two pixels and no blended column is expected.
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
        // This compares the pixel centre, x + 0.5, with half the width, doubled to stay in
        // integers. At width 24, x = 11 gives 23 < 24 and is red; x = 12 gives 25 and is blue.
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
  // The interface is created again after Install, so that it starts out on the 16-bit screen; the
  // one it replaces was made before that screen was in place.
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
  // would leave.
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
  // The popup's client area covers columns 10 to 25 and rows 4 to 11 of the 64 x 32 screen; the
  // reads at the end rely on these limits.
  window = MakeWindow(16, 8, WS_POPUP, 10, 4);
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window, D3DFMT_R5G6B5);
  ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
            D3D_OK);
  // 16/31 red, 16/63 green, 24/31 blue in 5-6-5, each widened to the nearest 8-bit value: the
  // blue is 197, where repeating its top bits would give 198.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF8441C6, 1.0f, 0);
  // Red and green survive the round trip: 16 * 255 / 31 = 131.6 gives 0x84 and 16 * 255 / 63 =
  // 64.8 gives 0x41. Blue comes back as 24 * 255 / 31 = 197.4, so 0xC5 where 0xC6 was cleared.
  const D3DCOLOR colour = 0xFF8441C5;
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  IDirect3DSurface8* surface = nullptr;
  // For a windowed device the front buffer is the whole screen, so the surface has the screen's
  // size and not the 16 x 8 of the frame.
  ASSERT_EQ(device->CreateImageSurface(64, 32, D3DFMT_A8R8G8B8, &surface), D3D_OK);
  ASSERT_EQ(device->GetFrontBuffer(surface), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Pitch counts bytes and may exceed the row's width, so the row is found in bytes before the
  // pointer is read as 32-bit pixels.
  auto at = [&locked](int x, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
  };
  // The first and last pixels of the client area hold the frame; the next two reads fall just
  // outside it and must find the black desktop.
  EXPECT_EQ(at(10, 4), colour);
  EXPECT_EQ(at(25, 11), colour);
  EXPECT_EQ(at(9, 4), 0xFF000000u);
  EXPECT_EQ(at(26, 12), 0xFF000000u);
  surface->UnlockRect();
  surface->Release();
}

// A frame the window system does not take is no frame shown.
TEST_F(PresentTest, AFrameTheWindowSystemRefusesIsAFailure) {
  // The decorator goes in before MakeDevice, so the device and its window are created with it in
  // place.
  win32test::WindowSystemDecorator& windowSystem = win32test::InstallDecoratedHeadless();
  MakeDevice(16, 16);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
  // Present depends on both calls, so they are made to fail one at a time. Either refusal must
  // reach the caller as an error and leave the window's present count at 0.
  for (const char* refused : {"LockPixels", "Present"}) {
    SCOPED_TRACE(refused);
    windowSystem.Fail(refused);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(win32::headless::PresentCount(window), 0);
    windowSystem.ClearFailures();
  }
  // The same device presents normally once the failures are lifted, so a refused frame must not
  // leave it in a broken state.
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(win32::headless::PresentCount(window), 1);
}

TEST_F(PresentTest, PresentCanGoToAnotherWindow) {
  MakeDevice(16, 16);
  HWND other = MakeWindow(16, 16, WS_POPUP, 100, 100);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
  // The third argument overrides the device's own window for this call only, which is why the
  // count of the device window stays at 0.
  ASSERT_EQ(device->Present(nullptr, nullptr, other, nullptr), D3D_OK);
  EXPECT_EQ(win32::headless::PresentCount(other), 1);
  EXPECT_EQ(win32::headless::PresentCount(window), 0);
  // This value is no window's handle, and Present must report that instead of falling back to the
  // device window.
  EXPECT_EQ(device->Present(nullptr, nullptr, reinterpret_cast<HWND>(0x777), nullptr), D3DERR_INVALIDCALL);
}

TEST_F(PresentTest, WindowedDisplayModeIsTheDesktop) {
  MakeDevice();
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(device->GetDisplayMode(&mode), D3D_OK);
  // The desktop's size is reported, not that of the back buffer; these numbers are the headless
  // screen's defaults, as no ScreenConfig was installed.
  EXPECT_EQ(mode.Width, 1280u);
  EXPECT_EQ(mode.Height, 1024u);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
}

// While the window system shows nothing of the window, Present shows nothing and waits on the
// window's events, a quarter of a second at most; the window coming back ends the wait.
TEST_F(PresentTest, AHiddenWindowPacesPresentByItsEvents) {
  MakeDevice(16, 8);
  DWORD now = 1000;
  int waits = 0;
  // The wait counter is raised before it is compared, so it is never -1 and the window stays
  // hidden until a real wait number is set.
  int showAfter = -1;  // the wait at which the window comes back
  win32::headless::SetTickCount(now);
  // The clock moves only when the device idles, 10 ms for each wait, so elapsed time is exact: a
  // full pause of 250 ms takes 25 waits.
  win32::headless::SetIdleHandler([&] {
    now += 10;
    win32::headless::SetTickCount(now);
    if (++waits == showAfter) win32::headless::SetWindowHidden(window, false);
  });
  win32::headless::SetWindowHidden(window, true);
  for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(win32::headless::PresentCount(window), 0);
  EXPECT_EQ(now, 1000u + 3 * 250);  // four frames a second at most

  // The three hidden frames used 75 waits, so the window returns on the 78th, 30 ms into the next
  // Present.
  showAfter = waits + 3;
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(now, 1750u + 30) << "the window showing again ends the wait";
  // The Present that was waiting when the window came back still succeeds without showing its
  // frame; the next one is the first to be counted.
  EXPECT_EQ(win32::headless::PresentCount(window), 0);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(win32::headless::PresentCount(window), 1);
  EXPECT_EQ(now, 1780u) << "a shown window does not wait";

  // Hidden by the program itself, it is paced the same way.
  ShowWindow(window, SW_HIDE);
  // The wait counter is already at 78, the value of showAfter, and goes on from there, so the
  // handler does not show the window again and the full 250 ms pass.
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(now, 1780u + 250);
  EXPECT_EQ(win32::headless::PresentCount(window), 1);
  // The handler refers to this test's local variables, so it is removed before they go out of
  // scope.
  win32::headless::SetIdleHandler({});
}

// The smaller of the two axis ratios sets the scale. For 640 x 480 on 1280 x 1024 these are 2 and
// 2.13, so the picture is 1280 x 960 with (1024 - 960) / 2 = 32 rows above it. A frame without
// width must give an empty placement.
TEST(Letterbox, KeepsTheAspectRatioCentredOnTheView) {
  const struct {
    int width, height, viewWidth, viewHeight;
    d3d8::raster::ViewPlacement placed;
  } kCases[] = {
      {640, 480, 1280, 1024, {0, 32, 1280, 960}},   // bars above and below
      {800, 600, 1280, 1024, {0, 32, 1280, 960}},
      {1024, 768, 1280, 1024, {0, 32, 1280, 960}},
      {1280, 1024, 1280, 1024, {0, 0, 1280, 1024}},  // the same size: all of it, 1:1
      {640, 480, 1920, 1080, {240, 0, 1440, 1080}},  // bars left and right
      {800, 600, 1366, 768, {171, 0, 1024, 768}},    // an odd margin: the extra pixel on the right
      {1024, 768, 800, 600, {0, 0, 800, 600}},       // smaller screen, same shape
      {640, 480, 1280, 720, {160, 0, 960, 720}},
      {16, 8, 5, 100, {0, 48, 5, 3}},                // 2.5 rows round to 3; the odd row below
      {0, 8, 32, 32, {0, 0, 0, 0}},
  };
  for (const auto& c : kCases) {
    const d3d8::raster::ViewPlacement placed = d3d8::raster::Letterbox(c.width, c.height, c.viewWidth, c.viewHeight);
    EXPECT_EQ(placed.x, c.placed.x) << c.width << "x" << c.height << " on " << c.viewWidth << "x" << c.viewHeight;
    EXPECT_EQ(placed.y, c.placed.y) << c.width << "x" << c.height << " on " << c.viewWidth << "x" << c.viewHeight;
    EXPECT_EQ(placed.width, c.placed.width) << c.width << "x" << c.height << " on " << c.viewWidth << "x" << c.viewHeight;
    EXPECT_EQ(placed.height, c.placed.height) << c.width << "x" << c.height << " on " << c.viewWidth << "x" << c.viewHeight;
  }
}

// A fullscreen device on a small headless screen, its modes given by its environment, its back buffer
// filled with one colour per pixel that names the pixel.
class FullscreenPresentTest : public DeviceTest {
 protected:
  // Green carries x + 1 and blue y + 1. Adding one keeps a frame pixel from being black, which is
  // left to mean the bars, and limits x and y to 254. Pixel (15, 7) becomes 0xFF001008.
  static D3DCOLOR Naming(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x + 1) << 8 | static_cast<uint32_t>(y + 1); }

  // Leaves a fullscreen device with its named frame already presented. A failed assertion only
  // returns from this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE. It overwrites the
  // device pointer, so a caller that loops must release the previous device first.
  void Start(int screenWidth, int screenHeight, UINT width, UINT height, D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE) {
    win32::headless::ScreenConfig config;
    config.width = screenWidth;
    config.height = screenHeight;
    win32::headless::Install(config);
    auto environment = std::make_shared<d3d8test::FakeEnvironment>();
    // The requested size is the only mode on offer and may differ from the real screen; that
    // difference is what makes Present scale.
    environment->modes = std::vector<D3DDISPLAYMODE>{{width, height, 60, D3DFMT_X8R8G8B8}};
    CreateOver(environment);
    // The window starts out smaller than most of the screens used and with an overlapped style.
    // The tests later read it back at the screen's size, so going fullscreen has to resize it.
    window = MakeWindow(20, 10, WS_OVERLAPPED | WS_SYSMENU);
    D3DPRESENT_PARAMETERS parameters = WindowedParameters(window, D3DFMT_X8R8G8B8, samples);
    parameters.Windowed = FALSE;
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                     &device),
              D3D_OK);
    for (LONG y = 0; y < static_cast<LONG>(height); ++y) {
      for (LONG x = 0; x < static_cast<LONG>(width); ++x) {
        // A one-pixel rectangle gives every sample of that pixel the same colour, so a
        // multisampled frame resolves to exactly the same names.
        const D3DRECT pixel{x, y, x + 1, y + 1};
        device->Clear(1, &pixel, D3DCLEAR_TARGET, Naming(x, y), 1.0f, 0);
      }
    }
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }
  // The frame pixel a screen pixel shows, or (-1, -1) for black.
  static std::pair<int, int> Named(uint32_t pixel) {
    if ((pixel & 0x00FFFFFFu) == 0) return {-1, -1};
    return {static_cast<int>((pixel >> 8) & 0xFF) - 1, static_cast<int>(pixel & 0xFF) - 1};
  }
};

// Every frame row and column shows, in order, each as often as the scale gives it room (exactly
// k times at a whole scale k), inside a black margin; the display mode is the emulated one.
TEST_F(FullscreenPresentTest, TheFrameFillsTheScreenScaledWithBars) {
  const struct {
    int screenWidth, screenHeight;
    UINT width, height;
    // Right and bottom are exclusive. For 16 x 12 on 40 x 40 the scale is 2.5, so the picture is
    // 40 x 30 and runs from row 5 up to row 35.
    int left, top, right, bottom;  // the placement's edges
  } kCases[] = {
      {32, 32, 16, 8, 0, 8, 32, 24},    // twice the size, bars above and below
      {48, 16, 16, 8, 8, 0, 40, 16},    // twice, bars left and right
      {16, 8, 16, 8, 0, 0, 16, 8},      // 1:1
      {40, 40, 16, 12, 0, 5, 40, 35},   // 2.5 times
      {12, 12, 16, 8, 0, 3, 12, 9},     // smaller than the frame
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " on " << c.screenWidth << "x" << c.screenHeight);
    ASSERT_NO_FATAL_FAILURE(Start(c.screenWidth, c.screenHeight, c.width, c.height));
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(device->GetDisplayMode(&mode), D3D_OK);
    EXPECT_EQ(mode.Width, c.width);
    EXPECT_EQ(mode.Height, c.height);
    int width = 0, height = 0;
    const std::vector<uint32_t> screen = Presented(window, &width, &height);
    ASSERT_EQ(width, c.screenWidth);
    ASSERT_EQ(height, c.screenHeight);
    // Also true at 1:1. When the picture is smaller than the frame, as with 16 columns shown in
    // 12, some columns have to be skipped, and the order checks below then accept larger steps.
    const bool enlarged = c.right - c.left >= static_cast<int>(c.width);
    for (int y = 0; y < height; ++y) {
      // Starting at -1 means that an enlarged picture must begin with frame column 0.
      int lastColumn = -1;
      int rowShown = -1;  // a screen row shows one frame row
      for (int x = 0; x < width; ++x) {
        const auto [fx, fy] = Named(screen[static_cast<size_t>(y) * width + x]);
        const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        // Named gives -1 for black, so this checks both that the bars are black and that the
        // picture leaves no black pixel inside its edges.
        ASSERT_EQ(fx >= 0, inside) << x << "," << y;
        if (!inside) continue;
        // A column may repeat or move on by one, but never go back.
        ASSERT_TRUE(fx == lastColumn || fx == lastColumn + 1 || (!enlarged && fx > lastColumn)) << x << "," << y;
        lastColumn = fx;
        if (rowShown < 0) rowShown = fy;
        ASSERT_EQ(fy, rowShown) << x << "," << y;
      }
      if (y >= c.top && y < c.bottom) {
        // Together with the step check this proves that an enlarged row runs from the first frame
        // column to the last without a gap.
        ASSERT_EQ(lastColumn, static_cast<int>(c.width) - 1) << y;
      }
    }
    // Down each column the rows run through in the same way.
    for (int x = c.left; x < c.right; ++x) {
      int lastRow = -1;
      for (int y = c.top; y < c.bottom; ++y) {
        const int fy = Named(screen[static_cast<size_t>(y) * width + x]).second;
        ASSERT_TRUE(fy == lastRow || fy == lastRow + 1 || (!enlarged && fy > lastRow)) << x << "," << y;
        lastRow = fy;
      }
      ASSERT_EQ(lastRow, static_cast<int>(c.height) - 1) << x;
    }
    // Integer division, so the product below tells whole scales from the rest: 40 / 16 gives 2 and
    // 2 * 16 is not 40, while 12 / 16 gives 0. Both cases skip the exact check.
    const int scale = (c.right - c.left) / static_cast<int>(c.width);
    if (scale * static_cast<int>(c.width) == c.right - c.left) {
      for (int x = c.left; x < c.right; ++x) {
        // At scale 2 with the left edge at 8, screen columns 8 and 9 show frame column 0, and 10
        // and 11 show column 1.
        ASSERT_EQ(Named(screen[static_cast<size_t>(c.top) * width + x]).first, (x - c.left) / scale) << x;
      }
    }
    // Start creates a new device for the next case, so this one is released here and its pointer
    // cleared.
    device->Release();
    device = nullptr;
  }
}

// Multisampled, the resolve and the scaling are one pass: each screen pixel is the resolved pixel.
TEST_F(FullscreenPresentTest, AMultisampledFrameIsResolvedAndScaledInOnePass) {
  ASSERT_NO_FATAL_FAILURE(Start(32, 32, 16, 8, D3DMULTISAMPLE_4_SAMPLES));
  int width = 0, height = 0;
  const std::vector<uint32_t> screen = Presented(window, &width, &height);
  // The scale is 2 and the bars are 8 rows high, so screen pixel (5, 10) must be exactly frame
  // pixel (2, 1). Blending with a neighbour would change the name.
  for (int y = 8; y < 24; ++y) {
    for (int x = 0; x < 32; ++x) ASSERT_EQ(screen[static_cast<size_t>(y) * 32 + x], Naming(x / 2, (y - 8) / 2)) << x << "," << y;
  }
  // Rows 7 and 24 are the nearest rows of the two bars.
  EXPECT_EQ(screen[7 * 32 + 5], 0xFF000000u);
  EXPECT_EQ(screen[24 * 32 + 5], 0xFF000000u);
}

// The front buffer has the emulated mode's size and holds the frame last presented, whatever the
// back buffer holds since.
TEST_F(FullscreenPresentTest, TheFrontBufferIsThePresentedFrameAtTheModesSize) {
  // One screen is larger than the 16 x 8 mode and one matches it, so the read-back is checked with
  // and without scaling on the way to the screen.
  for (const auto& [screenWidth, screenHeight] : {std::pair{40, 40}, std::pair{16, 8}}) {
    SCOPED_TRACE(testing::Message() << screenWidth << "x" << screenHeight);
    ASSERT_NO_FATAL_FAILURE(Start(screenWidth, screenHeight, 16, 8));
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);  // drawn, not presented
    IDirect3DSurface8* screenSized = nullptr;
    ASSERT_EQ(device->CreateImageSurface(screenWidth, screenHeight, D3DFMT_A8R8G8B8, &screenSized), D3D_OK);
    // On the 16 x 8 screen the screen-sized surface is also the mode-sized one, so a refusal is
    // expected only where the two differ.
    if (screenWidth != 16) {
      EXPECT_EQ(device->GetFrontBuffer(screenSized), D3DERR_INVALIDCALL);
    }
    screenSized->Release();
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(device->CreateImageSurface(16, 8, D3DFMT_A8R8G8B8, &surface), D3D_OK);
    ASSERT_EQ(device->GetFrontBuffer(surface), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < 8; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
      // The pixels must carry their names one to one, with neither the bars and scaling of the
      // screen nor the white drawn since.
      for (int x = 0; x < 16; ++x) ASSERT_EQ(row[x], Naming(x, y)) << x << "," << y;
    }
    surface->UnlockRect();
    surface->Release();
    device->Release();
    device = nullptr;
  }
}

TEST_F(PresentTest, WorkerThreadCountDoesNotChangeTheImage) {
  // Slanted edges and different colours and depths at the corners make the result depend on
  // interpolation, where a split of the work could show.
  const std::vector<ScreenVertex> fan = {{24, 2, 0.5f, 1, 0xFFFF0000}, {45, 30, 0.2f, 1, 0xFF00FF00},
                                         {3, 25, 0.9f, 1, 0xFF0000FF}};
  std::vector<std::vector<uint32_t>> images;
  // The environment supplies the thread count, so each pass builds a new interface and device over
  // it; the single-worker image is the reference.
  for (int threads : {1, 3, 0}) {
    auto environment = std::make_shared<d3d8test::FakeEnvironment>();
    environment->workerThreads = threads;
    CreateOver(environment);
    MakeDevice(48, 32);
    device->SetVertexShader(kScreenVertexFvf);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // The output is the interpolated vertex colour alone, so no texture is needed.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, fan.data(), sizeof(ScreenVertex)), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    images.push_back(BackBufferPixels());
    device->Release();
    device = nullptr;
  }
  // Pixel (24, 16) lies inside the triangle. Without this check three equally black images would
  // pass as identical.
  EXPECT_NE(images[0][16 * 48 + 24], 0xFF000000u);  // the triangle is there
  EXPECT_EQ(images[0], images[1]);
  EXPECT_EQ(images[0], images[2]);
}

// Sets up a windowed device whose green frame is already on the screen when a test begins, so that
// tests can read the front buffer or draw over the back buffer straight away.
class FrontBufferTest : public DeviceTest {
 protected:
  // A 32 x 24 device in a window whose client area starts at (200, 100) on the screen.
  void SetUp() override {
    DeviceTest::SetUp();
    // The pointer is kept so that a test can make single window system calls fail later.
    windowSystem = &win32test::InstallDecoratedHeadless();
    window = MakeWindow(32, 24, WS_POPUP, 200, 100);
    D3DPRESENT_PARAMETERS parameters = WindowedParameters(window);
    ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                     &device),
              D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }

  win32test::WindowSystemDecorator* windowSystem = nullptr;

  // The front buffer read into a new screen-sized surface, as the screenshot does.
  std::vector<uint32_t> ReadFrontBuffer() {
    D3DDISPLAYMODE mode{};
    EXPECT_EQ(device->GetDisplayMode(&mode), D3D_OK);
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(device->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &surface), D3D_OK);
    EXPECT_EQ(device->GetFrontBuffer(surface), D3D_OK);
    std::vector<uint32_t> pixels;
    D3DLOCKED_RECT locked{};
    if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      for (UINT y = 0; y < mode.Height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
        pixels.insert(pixels.end(), row, row + mode.Width);
      }
      surface->UnlockRect();
    }
    surface->Release();
    return pixels;
  }
  // The row length is fixed at the headless screen's 1280, so this fits only images of that width:
  // (200, 100) is element 128200.
  static uint32_t At(const std::vector<uint32_t>& screen, int x, int y) { return screen[y * 1280 + x]; }
};

TEST_F(FrontBufferTest, HoldsTheScreenWithTheFrameAtTheClientArea) {
  std::vector<uint32_t> screen = ReadFrontBuffer();
  ASSERT_EQ(screen.size(), 1280u * 1024u);
  EXPECT_EQ(At(screen, 200, 100), kGreen);
  // The last pixel of the frame, 200 + 32 - 1 and 100 + 24 - 1. The reads after it step just past
  // the left, right and bottom edges.
  EXPECT_EQ(At(screen, 231, 123), kGreen);
  EXPECT_EQ(At(screen, 199, 100), 0xFF000000u);  // the headless desktop is black
  EXPECT_EQ(At(screen, 232, 123), 0xFF000000u);
  EXPECT_EQ(At(screen, 200, 124), 0xFF000000u);
}

// A screen it cannot read (no reader, or a palette's indices) would give a picture of nothing.
TEST_F(FrontBufferTest, FailsWhereTheScreenCannotBeRead) {
  windowSystem->Fail("ReadScreen");
  IDirect3DSurface8* surface = nullptr;
  ASSERT_EQ(device->CreateImageSurface(1280, 1024, D3DFMT_A8R8G8B8, &surface), D3D_OK);
  // The surface has the right size and format, so the error has to come from the failed read and
  // differs from the one given for a wrong surface.
  EXPECT_EQ(device->GetFrontBuffer(surface), D3DERR_NOTAVAILABLE);
  surface->Release();
}

TEST_F(FrontBufferTest, ShowsTheLastPresentedFrameNotTheBackBuffer) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);  // drawn, not yet presented
  std::vector<uint32_t> screen = ReadFrontBuffer();
  // A point well inside the client area: green is the presented frame, while white would mean that
  // the back buffer was read.
  EXPECT_EQ(At(screen, 215, 110), kGreen);
}

TEST_F(FrontBufferTest, RefusesAWrongSurface) {
  IDirect3DSurface8* small = nullptr;
  ASSERT_EQ(device->CreateImageSurface(640, 480, D3DFMT_A8R8G8B8, &small), D3D_OK);
  EXPECT_EQ(device->GetFrontBuffer(small), D3DERR_INVALIDCALL);
  small->Release();
  IDirect3DSurface8* sixteen = nullptr;
  // Here the size is right, so the 16-bit format alone must cause the refusal.
  ASSERT_EQ(device->CreateImageSurface(1280, 1024, D3DFMT_R5G6B5, &sixteen), D3D_OK);
  EXPECT_EQ(device->GetFrontBuffer(sixteen), D3DERR_INVALIDCALL);
  sixteen->Release();
  IDirect3DSurface8* backBuffer = nullptr;
  // GetBackBuffer hands out a reference, which has to be released even though the surface is
  // refused as a target.
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  EXPECT_EQ(device->GetFrontBuffer(backBuffer), D3DERR_INVALIDCALL);
  backBuffer->Release();
  EXPECT_EQ(device->GetFrontBuffer(nullptr), D3DERR_INVALIDCALL);
}

class MultisampleTest : public DeviceTest, public ::testing::WithParamInterface<int> {};

TEST_P(MultisampleTest, ClearsAndResolvesEveryLevel) {
  auto type = static_cast<D3DMULTISAMPLE_TYPE>(GetParam());
  // Support is asked for in windowed mode, the TRUE argument, before a device is created with that
  // sample type.
  ASSERT_EQ(direct3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, TRUE, type), D3D_OK);
  MakeDevice(24, 16, type);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGreen, 1.0f, 0), D3D_OK);
  // A pre-transformed quad over the left half, in red.
  device->SetVertexShader(kScreenVertexFvf);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // The quad ends at x = 12, half of the 24 columns, so the other half keeps the cleared green.
  std::vector<ScreenVertex> quad = ScreenQuad(0, 0, 12, 16, 0xFFFF0000);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(ScreenVertex)), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels = Presented(window, &width, &height);
  ASSERT_EQ(width, 24);
  // Columns 4 and 18 are well away from the edge at 12, so their samples agree and the resolved
  // colour must be exact at every level.
  EXPECT_EQ(pixels[8 * 24 + 4], 0xFFFF0000u);
  EXPECT_EQ(pixels[8 * 24 + 18], kGreen);
}

// In Direct3D 8 the value of a multisample type is its sample count, so these numbers can be cast
// directly.
INSTANTIATE_TEST_SUITE_P(Levels, MultisampleTest, ::testing::Values(2, 4, 8, 16));

}  // namespace
}  // namespace d3d8_test
