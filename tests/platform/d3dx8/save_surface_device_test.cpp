// A screenshot the way the demo takes one: the front buffer copied into an image surface of the
// display's size and saved as a bitmap, read back with stb_image.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "headless_device.h"
#include "platform/d3dx8/d3dx8.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

class SaveSurfaceDeviceTest : public d3dx_test::HeadlessDeviceTest {};

TEST_F(SaveSurfaceDeviceTest, FrontBufferScreenshotShowsThePresentedFrame) {
  MakeDevice(64, 48);
  const char* name = "front_buffer_screenshot.bmp";
  std::remove(name);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF33A00E, 1.0f, 0);
  const D3DRECT corner = {0, 0, 16, 8};
  device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  D3DDISPLAYMODE mode{};
  ASSERT_EQ(device->GetDisplayMode(&mode), D3D_OK);
  IDirect3DSurface8* surface = nullptr;
  ASSERT_EQ(device->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &surface), D3D_OK);
  ASSERT_EQ(device->GetFrontBuffer(surface), D3D_OK);
  ASSERT_EQ(D3DXSaveSurfaceToFileA(name, D3DXIFF_BMP, surface, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(surface->Release(), 0u);

  int w = 0, h = 0, channels = 0;
  stbi_uc* image = stbi_load(name, &w, &h, &channels, 3);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(w, static_cast<int>(mode.Width));
  EXPECT_EQ(h, static_cast<int>(mode.Height));
  const auto rgb = [&](int x, int y) {
    const stbi_uc* p = image + (static_cast<size_t>(y) * w + x) * 3;
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  };
  // The window sits at the screen's top-left corner.
  EXPECT_EQ(rgb(0, 0), 0xFF0000u);
  EXPECT_EQ(rgb(15, 7), 0xFF0000u);
  EXPECT_EQ(rgb(16, 7), 0x33A00Eu);
  EXPECT_EQ(rgb(15, 8), 0x33A00Eu);
  EXPECT_EQ(rgb(63, 47), 0x33A00Eu);
  stbi_image_free(image);
  std::remove(name);
}

}  // namespace
