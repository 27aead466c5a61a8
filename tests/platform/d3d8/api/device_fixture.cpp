/*
 * Sets up and takes down what the tests stand on: a headless window system, then a Direct3D
 * object, a window and a device, released in the reverse order. WindowedParameters is the valid
 * baseline that tests alter to try one setting at a time. The pixel probes read results back by
 * locking the back buffer, so they need a created device and a surface that can be locked.
 * ScreenQuad supplies geometry that covers exact pixels.
 */
#include "tests/platform/d3d8/api/device_fixture.h"

namespace d3d8_test {
namespace {

LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

// Must run before any window or Direct3D object is made, so derived fixtures call it first.
void HeadlessTest::SetUp() { win32::headless::Install(); }

void HeadlessTest::TearDown() {
  if (direct3d != nullptr) direct3d->Release();
  direct3d = nullptr;
}

// The old object is released before its replacement is made. A failed ASSERT leaves only this
// function, not the calling test.
void HeadlessTest::CreateOver(std::shared_ptr<const d3d8::Environment> environment) {
  if (direct3d != nullptr) direct3d->Release();
  direct3d = d3d8::CreateDirect3D(D3D_SDK_VERSION, std::move(environment));
  ASSERT_NE(direct3d, nullptr);
}

HWND HeadlessTest::MakeWindow(int width, int height, DWORD style, int x, int y) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = TestWindowProc;
  windowClass.lpszClassName = "D3D8Test";
  RegisterClassA(&windowClass);  // already registered after the first window: fine
  // Width and height are the outer size; a style with a frame leaves a smaller client area.
  HWND hwnd = CreateWindowExA(0, "D3D8Test", "test", style, x, y, width, height, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

D3DPRESENT_PARAMETERS WindowedParameters(HWND window, D3DFORMAT backBuffer, D3DMULTISAMPLE_TYPE samples) {
  // Zeroed fields carry meaning: size 0 takes the client area, and a refresh rate or interval
  // other than 0 would be refused in a window.
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferFormat = backBuffer;
  parameters.BackBufferCount = 1;
  parameters.MultiSampleType = samples;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.hDeviceWindow = window;
  parameters.Windowed = TRUE;
  parameters.EnableAutoDepthStencil = TRUE;
  parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
  return parameters;
}

void DeviceTest::SetUp() {
  HeadlessTest::SetUp();
  direct3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(direct3d, nullptr);
}

void DeviceTest::TearDown() {
  if (device != nullptr) device->Release();
  device = nullptr;
  HeadlessTest::TearDown();
}

void DeviceTest::MakeDevice(int width, int height, D3DMULTISAMPLE_TYPE samples, DWORD behaviorFlags) {
  window = MakeWindow(width, height);
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window, D3DFMT_A8R8G8B8, samples);
  ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, behaviorFlags, &parameters, &device),
            D3D_OK);
}

std::vector<uint32_t> DeviceTest::BackBufferPixels() {
  IDirect3DSurface8* surface = nullptr;
  EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  D3DLOCKED_RECT locked{};
  std::vector<uint32_t> pixels;
  if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    for (UINT y = 0; y < desc.Height; ++y) {
      // Pitch counts bytes and may exceed the row's pixels, so the step is taken on a byte pointer
      // and rows are copied singly. In a 64-wide buffer pixel (3, 2) ends up at index 131.
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
      pixels.insert(pixels.end(), row, row + desc.Width);
    }
    surface->UnlockRect();
  } else {
    ADD_FAILURE() << "back buffer not lockable";
  }
  surface->Release();
  return pixels;
}

uint32_t DeviceTest::BackBufferPixel(int x, int y) {
  IDirect3DSurface8* surface = nullptr;
  EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
  D3DLOCKED_RECT locked{};
  // Only this pixel is locked, so pBits points straight at it.
  RECT one{x, y, x + 1, y + 1};
  uint32_t pixel = 0xDEADBEEF;
  if (surface->LockRect(&locked, &one, D3DLOCK_READONLY) == D3D_OK) {
    pixel = *static_cast<const uint32_t*>(locked.pBits);
    surface->UnlockRect();
  } else {
    ADD_FAILURE() << "back buffer pixel " << x << "," << y << " not lockable";
  }
  surface->Release();
  return pixel;
}

std::vector<ScreenVertex> ScreenQuad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z) {
  // Pixel centres sit on integer coordinates: the edges half a pixel out cover [x0, x1) exactly.
  x0 -= 0.5f;
  y0 -= 0.5f;
  x1 -= 0.5f;
  y1 -= 0.5f;
  // For 0 to 64 the edges are -0.5 and 63.5, covering centres 0 to 63. Both triangles run
  // clockwise on screen, so default culling keeps them.
  return {{x0, y0, z, 1, color}, {x1, y0, z, 1, color}, {x0, y1, z, 1, color},
          {x1, y0, z, 1, color}, {x1, y1, z, 1, color}, {x0, y1, z, 1, color}};
}

int Red(uint32_t argb) { return (argb >> 16) & 0xFF; }
int Green(uint32_t argb) { return (argb >> 8) & 0xFF; }
int Blue(uint32_t argb) { return argb & 0xFF; }

}  // namespace d3d8_test
