// A texture in system memory binds with SetTexture and is sampled like any other: under software
// vertex processing as the platform does, and on a device made for hardware or mixed vertex
// processing too, whose vertex work is the same software (the caps say the device textures from
// system memory).
#include <string>

#include "tests/platform/d3d8/conformance/probe.h"

namespace d3d8_test {
namespace {

constexpr D3DCOLOR kTexel = 0xC03366CC;

struct TexturedVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float u, v;
};
constexpr DWORD kTexturedVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct Case {
  std::string name;
  D3DPOOL pool;
};

struct Processing {
  std::string name;
  DWORD behaviorFlags;
};

class SystemMemoryTexture : public Probe, public testing::WithParamInterface<Processing> {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    MakeDevice(kWidth, kHeight, D3DMULTISAMPLE_NONE, GetParam().behaviorFlags);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
};

TEST_P(SystemMemoryTexture, TheCapsSayTheDeviceTexturesFromSystemMemory) {
  D3DCAPS8 caps{};
  ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_NE(caps.DevCaps & D3DDEVCAPS_TEXTURESYSTEMMEMORY, 0u);
}

TEST_P(SystemMemoryTexture, BindsAndIsSampled) {
  const Case cases[] = {{"system memory", D3DPOOL_SYSTEMMEM}, {"managed", D3DPOOL_MANAGED}};
  const float x1 = kWidth - 0.5f, y1 = kHeight - 0.5f;
  const std::vector<TexturedVertex> quad = {
      {-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {x1, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
      {-0.5f, y1, 0.5f, 1, 0xFFFFFFFF, 0, 1},    {x1, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
      {x1, y1, 0.5f, 1, 0xFFFFFFFF, 1, 1},       {-0.5f, y1, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, c.pool, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
      for (int x = 0; x < 4; ++x) row[x] = kTexel;
    }
    texture->UnlockRect(0);
    EXPECT_EQ(device->SetTexture(0, texture), D3D_OK);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);  // the texel as it is
    device->SetVertexShader(kTexturedVertexFvf);
    ASSERT_EQ(Draw(quad), D3D_OK);
    EXPECT_EQ(Centre(), kTexel) << std::hex << Centre();
    device->SetTexture(0, nullptr);
    texture->Release();
  }
}

INSTANTIATE_TEST_SUITE_P(VertexProcessing, SystemMemoryTexture,
                         testing::Values(Processing{"Software", D3DCREATE_SOFTWARE_VERTEXPROCESSING},
                                         Processing{"Hardware", D3DCREATE_HARDWARE_VERTEXPROCESSING},
                                         Processing{"Mixed", D3DCREATE_MIXED_VERTEXPROCESSING}),
                         [](const testing::TestParamInfo<Processing>& info) { return info.param.name; });

}  // namespace
}  // namespace d3d8_test
