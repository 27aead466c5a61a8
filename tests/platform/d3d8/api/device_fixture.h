// A headless screen, one window on it and a device for that window; pixel probes of the back
// buffer; and the vertex layouts the tests draw with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <memory>

#include "platform/d3d8/api/environment.h"
#include "platform/d3d8/d3d8.h"
#include "platform/win32/headless/headless.h"

namespace d3d8_test {

// Installs the headless window system (1280 x 1024, 32 bits unless changed); TearDown releases
// whatever the test left.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A shown top-level window; WS_POPUP has a client area of exactly width x height.
  HWND MakeWindow(int width, int height, DWORD style = WS_POPUP, int x = 0, int y = 0);
  // Replaces `direct3d` by one made over the given environment.
  void CreateOver(std::shared_ptr<const d3d8::Environment> environment);

  IDirect3D8* direct3d = nullptr;
};

// Windowed present parameters for the window: back buffer of the client size, D24S8 depth.
D3DPRESENT_PARAMETERS WindowedParameters(HWND window, D3DFORMAT backBuffer = D3DFMT_A8R8G8B8,
                                         D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE);

class DeviceTest : public HeadlessTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates `device` for a WS_POPUP window of the given size.
  void MakeDevice(int width = 64, int height = 48, D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE,
                  DWORD behaviorFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING);

  // The back buffer's pixel (single-sample A8R8G8B8/X8R8G8B8 back buffers only).
  uint32_t BackBufferPixel(int x, int y);
  std::vector<uint32_t> BackBufferPixels();

  HWND window = nullptr;
  IDirect3DDevice8* device = nullptr;
};

// Pre-transformed and untransformed vertices of the layouts the tests use.
struct ScreenVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
};
constexpr DWORD kScreenVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
};
constexpr DWORD kLitVertexFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

// Two pre-transformed triangles covering the rectangle [x0, x1) x [y0, y1) in one colour.
std::vector<ScreenVertex> ScreenQuad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.5f);

// Channels of an ARGB colour, for tolerant comparisons.
int Red(uint32_t argb);
int Green(uint32_t argb);
int Blue(uint32_t argb);

}  // namespace d3d8_test
