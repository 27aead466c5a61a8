// Points and lines through the public interface: a point lights the one pixel its square's
// top-left rule picks, a line every pixel it leaves along its major axis but its last, a strip
// its shared vertices once; untransformed lines are clipped against the view volume; lines and
// points are depth-tested and shaded like triangles.
#include <string>

#include "tests/platform/d3d8/conformance/probe.h"

namespace d3d8_test {
namespace {

constexpr D3DCOLOR kGrey = 0xFF404040;

class PointsAndLines : public Probe {
 protected:
  void SetUp() override {
    Probe::SetUp();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetVertexShader(kScreenVertexFvf);
  }

  HRESULT DrawScreen(D3DPRIMITIVETYPE type, const std::vector<ScreenVertex>& v, UINT count) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    device->BeginScene();
    HRESULT hr = device->DrawPrimitiveUP(type, count, v.data(), sizeof(ScreenVertex));
    device->EndScene();
    return hr;
  }

  // The pixels of the target that are not the background, as "x,y" in row order.
  std::vector<std::string> Lit() {
    std::vector<std::string> lit;
    const std::vector<uint32_t> pixels = BackBufferPixels();
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (pixels[y * kWidth + x] != kBackground) lit.push_back(std::to_string(x) + "," + std::to_string(y));
      }
    }
    return lit;
  }
};

ScreenVertex At(float x, float y, D3DCOLOR colour = kRed, float z = 0.5f) { return {x, y, z, 1, colour}; }

TEST_F(PointsAndLines, PretransformedPrimitivesLightThePlatformsPixels) {
  struct Case {
    std::string name;
    D3DPRIMITIVETYPE type;
    std::vector<ScreenVertex> vertices;
    UINT count;
    std::vector<std::string> lit;
  };
  const Case cases[] = {
      {"points", D3DPT_POINTLIST, {At(10, 10), At(20.5f, 30.5f), At(63.25f, 47.4f), At(64, 10)}, 4,
       {"10,10", "20,30", "63,47"}},
      {"a line to the right", D3DPT_LINELIST, {At(8, 5), At(12, 5)}, 1, {"8,5", "9,5", "10,5", "11,5"}},
      {"the same line to the left", D3DPT_LINELIST, {At(12, 5), At(8, 5)}, 1, {"9,5", "10,5", "11,5", "12,5"}},
      {"a line down", D3DPT_LINELIST, {At(40, 8), At(40, 11)}, 1, {"40,8", "40,9", "40,10"}},
      {"a diagonal", D3DPT_LINELIST, {At(2, 2), At(5, 5)}, 1, {"2,2", "3,3", "4,4"}},
      {"two lines of a list", D3DPT_LINELIST, {At(1, 1), At(3, 1), At(1, 3), At(3, 3)}, 2,
       {"1,1", "2,1", "1,3", "2,3"}},
      {"a strip", D3DPT_LINESTRIP, {At(1, 1), At(3, 1), At(3, 3), At(1, 3)}, 3,
       {"1,1", "2,1", "3,1", "3,2", "2,3", "3,3"}},
      {"a line off the target's side", D3DPT_LINELIST, {At(60, 20), At(70, 20)}, 1,
       {"60,20", "61,20", "62,20", "63,20"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(DrawScreen(c.type, c.vertices, c.count), D3D_OK);
    EXPECT_EQ(Lit(), c.lit);
  }
}

// Additive grey: a strip drawing a shared vertex twice would leave it brighter.
TEST_F(PointsAndLines, AClosedStripDrawsEachVertexOnce) {
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  const std::vector<ScreenVertex> loop = {At(4, 4, kGrey),   At(30, 9, kGrey),  At(26, 40, kGrey),
                                          At(9, 30.5f, kGrey), At(4, 4, kGrey)};
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  device->BeginScene();
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_LINESTRIP, 4, loop.data(), sizeof(ScreenVertex)), D3D_OK);
  device->EndScene();
  int lit = 0;
  for (uint32_t pixel : BackBufferPixels()) {
    if (pixel == 0xFF000000) continue;
    ASSERT_EQ(pixel, kGrey);
    ++lit;
  }
  EXPECT_GT(lit, 80);
  EXPECT_EQ(BackBufferPixel(4, 4), kGrey);
  EXPECT_EQ(BackBufferPixel(30, 9), kGrey);
}

struct ClipVertex {
  float x, y, z;
  D3DCOLOR diffuse;
};
constexpr DWORD kClipVertexFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// With identity transforms positions are clip space: the part of a line in front of the near
// plane (z < 0) is cut away, as is a point there; the viewport maps x = -1..1 to 0..64.
TEST_F(PointsAndLines, UntransformedLinesAndPointsAreClippedToTheViewVolume) {
  device->SetVertexShader(kClipVertexFvf);
  const ClipVertex crossingNear[] = {{-1, 0.5f, -1, kRed}, {1, 0.5f, 1, kRed}};
  const ClipVertex points[] = {{0.5f, -0.5f, 0.5f, kRed}, {-0.5f, -0.5f, -0.1f, kRed}, {-0.5f, -0.5f, 1.1f, kRed}};
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
  device->BeginScene();
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_LINELIST, 1, crossingNear, sizeof(ClipVertex)), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 3, points, sizeof(ClipVertex)), D3D_OK);
  device->EndScene();
  // The line's row is y = (1 - 0.5) 24 = 12; it enters the volume at x = 0, pixel 32.
  std::vector<std::string> expected;
  for (int x = 32; x < kWidth; ++x) expected.push_back(std::to_string(x) + ",12");
  expected.push_back("48,36");  // the one point inside
  EXPECT_EQ(Lit(), expected);
}

// A point and a line behind a near quad are hidden; in front of it they show.
TEST_F(PointsAndLines, DepthTestedLikeTriangles) {
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  const std::vector<ScreenVertex> quad = ScreenQuad(0, 0, kWidth, kHeight, 0xFF00FF00, 0.5f);
  const ScreenVertex behind[] = {At(10, 10, kRed, 0.7f), At(20, 20, kRed, 0.7f), At(30, 30, kRed, 0.7f)};
  const ScreenVertex before[] = {At(40, 10, kRed, 0.3f), At(50, 10, kRed, 0.3f), At(44, 30, kRed, 0.3f)};
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
  device->BeginScene();
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(ScreenVertex)), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_LINELIST, 1, behind, sizeof(ScreenVertex)), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, behind + 2, sizeof(ScreenVertex)), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_LINELIST, 1, before, sizeof(ScreenVertex)), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, before + 2, sizeof(ScreenVertex)), D3D_OK);
  device->EndScene();
  EXPECT_EQ(BackBufferPixel(15, 15), 0xFF00FF00u);
  EXPECT_EQ(BackBufferPixel(30, 30), 0xFF00FF00u);
  EXPECT_EQ(BackBufferPixel(45, 10), kRed);
  EXPECT_EQ(BackBufferPixel(44, 30), kRed);
}

TEST_F(PointsAndLines, TheCapsSayWhatLinesDo) {
  D3DCAPS8 caps{};
  ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_EQ(caps.LineCaps & (D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP),
            static_cast<DWORD>(D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP));
  EXPECT_EQ(caps.MaxPointSize, 1.0f);
}

}  // namespace
}  // namespace d3d8_test
