// SetViewport takes a MaxZ above 1; depth is then MinZ + z (MaxZ - MinZ), clamped to [0, 1] as
// the depth buffer's range requires, both when it is tested and when it is written.
#include <string>

#include "tests/platform/d3d8/conformance/probe.h"

namespace d3d8_test {
namespace {

struct ColourVertex {
  float x, y, z;
  D3DCOLOR diffuse;
};
constexpr DWORD kColourVertexFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// The whole target at clip-space depth z (identity transforms).
std::vector<ColourVertex> ClipQuad(float z, D3DCOLOR colour) {
  return {{-1, -1, z, colour}, {-1, 1, z, colour}, {1, -1, z, colour},
          {1, -1, z, colour},  {-1, 1, z, colour}, {1, 1, z, colour}};
}

class ViewportDepth : public Probe {
 protected:
  void SetUp() override {
    Probe::SetUp();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetVertexShader(kColourVertexFvf);
  }

  void SetDepthRange(float maxZ) {
    const D3DVIEWPORT8 viewport{0, 0, kWidth, kHeight, 0.0f, maxZ};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
  }

  // Draws the quad over whatever the target and depth buffer hold.
  void DrawOver(const std::vector<ColourVertex>& quad, D3DCMPFUNC func) {
    device->SetRenderState(D3DRS_ZFUNC, func);
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(ColourVertex)), D3D_OK);
    device->EndScene();
  }
};

TEST_F(ViewportDepth, AMaxZAboveOneIsTakenAndKeptAsGiven) {
  const D3DVIEWPORT8 viewport{0, 0, kWidth, kHeight, 0.0f, 7.5f};
  ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
  D3DVIEWPORT8 read{};
  ASSERT_EQ(device->GetViewport(&read), D3D_OK);
  EXPECT_EQ(read.MaxZ, 7.5f);
  EXPECT_EQ(read.MinZ, 0.0f);
}

struct Case {
  std::string name;
  float clearZ;
  float maxZ;
  float z;  // clip-space depth of the quad
  D3DCMPFUNC func;
  bool drawn;
};

TEST_F(ViewportDepth, DepthIsScaledByTheRangeThenClamped) {
  const Case cases[] = {
      {"0.1 of [0, 7.5] is 0.75: in front of 1", 1.0f, 7.5f, 0.1f, D3DCMP_LESS, true},
      {"0.1 of [0, 7.5] is 0.75: behind 0.5", 0.5f, 7.5f, 0.1f, D3DCMP_LESS, false},
      {"0.5 of [0, 7.5] is 3.75, clamped to 1: equal to 1", 1.0f, 7.5f, 0.5f, D3DCMP_LESSEQUAL, true},
      {"0.5 of [0, 7.5] is 3.75, clamped to 1: not less than 1", 1.0f, 7.5f, 0.5f, D3DCMP_LESS, false},
      {"0.5 of [0, 1] is 0.5: in front of 1", 1.0f, 1.0f, 0.5f, D3DCMP_LESS, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDepthRange(c.maxZ);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, c.clearZ, 0), D3D_OK);
    DrawOver(ClipQuad(c.z, kRed), c.func);
    EXPECT_EQ(Centre(), c.drawn ? kRed : kBackground) << std::hex << Centre();
  }
}

TEST_F(ViewportDepth, TheDepthWrittenIsClampedToOne) {
  // Depth 3.75 written over 0 stores 1: a quad at exactly 1 then passes EQUAL.
  SetDepthRange(7.5f);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 0.0f, 0), D3D_OK);
  DrawOver(ClipQuad(0.5f, kRed), D3DCMP_ALWAYS);
  ASSERT_EQ(Centre(), kRed);
  SetDepthRange(1.0f);
  DrawOver(ClipQuad(1.0f, kGreen), D3DCMP_EQUAL);
  EXPECT_EQ(Centre(), kGreen) << std::hex << Centre();
}

}  // namespace
}  // namespace d3d8_test
