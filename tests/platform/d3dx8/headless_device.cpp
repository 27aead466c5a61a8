/*
 * Sets up a Direct3D 8 device on a headless window and reads its pixels back, either from the back
 * buffer or from what the window shows. MakeDevice has to run first, because it stores the size,
 * window and device that both readers rely on. TearDown releases the device, then the interface,
 * then the window, and checks that no reference to the device is left.
 */
#include "headless_device.h"

#include "platform/win32/headless/headless.h"

namespace d3dx_test {
namespace {

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void HeadlessDeviceTest::TearDown() {
  if (device) {
    EXPECT_EQ(device->Release(), 0u) << "every D3DX object let go of the device";
  }
  if (direct3d) direct3d->Release();
  if (window) DestroyWindow(window);
  device = nullptr;
  direct3d = nullptr;
  window = nullptr;
}

void HeadlessDeviceTest::MakeDevice(int w, int h, D3DMULTISAMPLE_TYPE samples) {
  width = w;
  height = h;
  // Comes before the first window call, so that the window is created on the headless system.
  win32::headless::Install();
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.lpszClassName = "D3DXTest";
  // The result is ignored because the class is not unregistered here. By Win32 rules a later
  // registration finds the name taken, and the window uses the existing class.
  RegisterClassA(&windowClass);
  window = CreateWindowExA(0, "D3DXTest", "d3dx", WS_POPUP, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  direct3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(direct3d, nullptr);
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
  parameters.BackBufferCount = 1;
  parameters.MultiSampleType = samples;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.hDeviceWindow = window;
  parameters.Windowed = TRUE;
  parameters.EnableAutoDepthStencil = TRUE;
  parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
  ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                   &parameters, &device),
            D3D_OK);
}

std::vector<uint32_t> HeadlessDeviceTest::BackBuffer() {
  std::vector<uint32_t> pixels;
  IDirect3DSurface8* surface = nullptr;
  if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface))) {
    ADD_FAILURE() << "no back buffer";
    return pixels;
  }
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    for (int y = 0; y < height; ++y) {
      // Pitch counts bytes and may exceed width * 4, so the row is found through a byte pointer.
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
      pixels.insert(pixels.end(), row, row + width);
    }
    surface->UnlockRect();
  } else {
    ADD_FAILURE() << "back buffer not lockable";
  }
  surface->Release();
  return pixels;
}

std::vector<uint32_t> HeadlessDeviceTest::Presented() {
  int w = 0, h = 0;
  std::vector<uint32_t> pixels = win32::headless::WindowPixels(window, &w, &h);
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  return pixels;
}

}  // namespace d3dx_test
