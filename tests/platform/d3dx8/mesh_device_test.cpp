// The meshes drawn by the software device the way the demo draws its light sphere: lit, no light
// enabled, emissive material, clockwise culling. Outward winding is what keeps them visible.
#include <gtest/gtest.h>

#include "headless_device.h"
#include "platform/d3dx8/d3dx8.h"

namespace {

constexpr D3DCOLOR kBackground = 0xFF33A00E;

class MeshDeviceTest : public d3dx_test::HeadlessDeviceTest {
 protected:
  void TearDown() override {
    if (mesh) {
      EXPECT_EQ(mesh->Release(), 0u);
    }
    HeadlessDeviceTest::TearDown();
  }
  // The demo's camera: eye at (0, 0, 20) looking down -z, 45 degrees, 4:3.
  void DrawEmissive(D3DCULL cull) {
    D3DXMATRIX world, view, projection;
    D3DXMatrixIdentity(&world);
    D3DXMatrixTranslation(&view, 0, 0, -20);
    D3DXMatrixPerspectiveFovRH(&projection, D3DX_PI / 4, static_cast<float>(width) / height, 1, 100);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_CULLMODE, cull);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    D3DMATERIAL8 material{};
    material.Emissive = {1, 1, 0, 1};
    device->SetMaterial(&material);
    device->SetTexture(0, nullptr);  // as the demo leaves the stages for its sphere
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(mesh->DrawSubset(0), D3D_OK);
    EXPECT_EQ(mesh->DrawSubset(1), D3D_OK);
    device->EndScene();
  }
  // A blue screen-space square at depth z over the middle, drawn after the mesh with the depth
  // test on: it shows only where the mesh's visible surface lies deeper than z.
  void DrawDepthProbe(float z) {
    struct Vertex {
      float x, y, z, rhw;
      D3DCOLOR colour;
    };
    const float l = width / 2 - 10.5f, r = width / 2 + 9.5f, t = height / 2 - 10.5f, b = height / 2 + 9.5f;
    const Vertex quad[6] = {{l, t, z, 1, 0xFF0000FF}, {r, t, z, 1, 0xFF0000FF}, {l, b, z, 1, 0xFF0000FF},
                            {r, t, z, 1, 0xFF0000FF}, {r, b, z, 1, 0xFF0000FF}, {l, b, z, 1, 0xFF0000FF}};
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(Vertex)), D3D_OK);
    device->EndScene();
  }
  uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[y * width + x] & 0xFFFFFF; }
  ID3DXMesh* mesh = nullptr;
};

TEST_F(MeshDeviceTest, SphereFacesTheCameraUnderClockwiseCulling) {
  MakeDevice(160, 120);
  ASSERT_EQ(D3DXCreateSphere(device, 4.0f, 12, 24, &mesh, nullptr), D3D_OK);
  DrawEmissive(D3DCULL_CW);
  std::vector<uint32_t> pixels = BackBuffer();
  EXPECT_EQ(At(pixels, 80, 60), 0xFFFF00u) << "flat emissive yellow at the centre";
  EXPECT_EQ(At(pixels, 80 + 20, 60), 0xFFFF00u);
  EXPECT_EQ(At(pixels, 2, 2), 0x33A00Eu);

  // Radius 4 at distance 20: the near surface sits at depth 0.947, the far one at 0.968. Under
  // clockwise culling the near, outward-facing half is what shows, so a probe at 0.957 is hidden.
  DrawDepthProbe(0.957f);
  pixels = BackBuffer();
  EXPECT_EQ(At(pixels, 80, 60), 0xFFFF00u) << "the near half was drawn";
  // Culling the other way leaves the far half's inside, which the probe covers.
  DrawEmissive(D3DCULL_CCW);
  DrawDepthProbe(0.957f);
  pixels = BackBuffer();
  EXPECT_EQ(At(pixels, 80, 60), 0x0000FFu) << "only the far half was drawn";
}

TEST_F(MeshDeviceTest, TorusShowsItsHoleAndItsRing) {
  MakeDevice(160, 120);
  ASSERT_EQ(D3DXCreateTorus(device, 1.5f, 4.0f, 24, 36, &mesh, nullptr), D3D_OK);
  DrawEmissive(D3DCULL_CW);
  const std::vector<uint32_t> pixels = BackBuffer();
  // Ring radius 4 at distance 20: 4 * 2.4142 / 20 of the half height (60 px) is about 29 px.
  EXPECT_EQ(At(pixels, 80, 60), 0x33A00Eu) << "the hole";
  EXPECT_EQ(At(pixels, 80 + 29, 60), 0xFFFF00u) << "the ring, right";
  EXPECT_EQ(At(pixels, 80, 60 - 29), 0xFFFF00u) << "the ring, top";
  EXPECT_EQ(At(pixels, 80 + 29 + 15, 60), 0x33A00Eu) << "outside";
}

}  // namespace
