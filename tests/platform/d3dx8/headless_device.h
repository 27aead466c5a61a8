// A software device on the headless window system, for the D3DX tests that need real pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/d3d8/d3d8.h"

namespace d3dx_test {

class HeadlessDeviceTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // A WS_POPUP window of the size (its client area) and a windowed A8R8G8B8 device with D24S8.
  void MakeDevice(int width, int height, D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE);
  // The single-sample back buffer as 0xAARRGGBB rows.
  std::vector<uint32_t> BackBuffer();
  // What the window showed after the last Present.
  std::vector<uint32_t> Presented();

  int width = 0, height = 0;
  HWND window = nullptr;
  IDirect3D8* direct3d = nullptr;
  IDirect3DDevice8* device = nullptr;
};

}  // namespace d3dx_test
