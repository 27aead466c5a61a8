// Random draw calls against small buffers: whatever the arguments, a draw either draws or returns
// D3DERR_INVALIDCALL, and never reads outside what is bound (the sanitizer build checks that).
#include <cstring>
#include <random>

#include "tests/platform/d3d8/api/device_fixture.h"

namespace d3d8_test {
namespace {

using RandomDrawTest = DeviceTest;

TEST_F(RandomDrawTest, EveryDrawEitherDrawsOrIsRefused) {
  MakeDevice(32, 24);
  std::mt19937 random(20261222);
  auto pick = [&random](uint32_t bound) { return static_cast<uint32_t>(random() % bound); };
  // Values near the edges of each argument's range, and a few arbitrary ones.
  auto edgy = [&](uint32_t typical) {
    switch (pick(6)) {
      case 0: return 0u;
      case 1: return typical;
      case 2: return typical + 1;
      case 3: return 0xFFFFFFFFu - pick(4);
      case 4: return pick(typical * 2 + 2);
      default: return static_cast<uint32_t>(random());
    }
  };

  const DWORD fvfs[] = {D3DFVF_XYZ, kLitVertexFvf, kScreenVertexFvf, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2,
                        D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE4(0), D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_SPECULAR};
  const UINT vertexBytes = 40 * 16;
  IDirect3DVertexBuffer8* vertices = nullptr;
  IDirect3DIndexBuffer8* indices16 = nullptr;
  IDirect3DIndexBuffer8* indices32 = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(vertexBytes, 0, 0, D3DPOOL_MANAGED, &vertices), D3D_OK);
  ASSERT_EQ(device->CreateIndexBuffer(2 * 24, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices16), D3D_OK);
  ASSERT_EQ(device->CreateIndexBuffer(4 * 24, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &indices32), D3D_OK);
  // Vertex data of finite, on-screen-ish floats; indices mostly small, some far out.
  BYTE* data = nullptr;
  ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
  for (UINT i = 0; i < vertexBytes / 4; ++i) {
    float value = static_cast<float>(pick(64)) - 16.0f;
    std::memcpy(data + 4 * i, &value, 4);
  }
  vertices->Unlock();
  ASSERT_EQ(indices16->Lock(0, 0, &data, 0), D3D_OK);
  for (int i = 0; i < 24; ++i) reinterpret_cast<uint16_t*>(data)[i] = static_cast<uint16_t>(pick(8) == 0 ? random() : pick(20));
  indices16->Unlock();
  ASSERT_EQ(indices32->Lock(0, 0, &data, 0), D3D_OK);
  for (int i = 0; i < 24; ++i) reinterpret_cast<uint32_t*>(data)[i] = pick(8) == 0 ? random() : pick(20);
  indices32->Unlock();
  // User memory: 16 vertices of up to 40 bytes, 24 indices of either size.
  std::vector<uint8_t> userVertices(vertexBytes);
  for (uint8_t& byte : userVertices) byte = static_cast<uint8_t>(pick(2) ? 0 : 0x41);
  std::vector<uint16_t> userIndices16(24);
  std::vector<uint32_t> userIndices32(24);
  for (int i = 0; i < 24; ++i) userIndices16[i] = static_cast<uint16_t>(userIndices32[i] = pick(20));

  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  int drawn = 0;
  for (int i = 0; i < 3000; ++i) {
    device->SetVertexShader(fvfs[pick(6)]);
    device->SetStreamSource(0, pick(10) == 0 ? nullptr : vertices, edgy(20));
    device->SetIndices(pick(2) ? indices16 : indices32, edgy(4));
    auto type = static_cast<D3DPRIMITIVETYPE>(pick(8));
    HRESULT hr = D3D_OK;
    switch (pick(4)) {
      case 0:
        hr = device->DrawPrimitive(type, edgy(8), edgy(4));
        break;
      case 1:
        hr = device->DrawIndexedPrimitive(type, edgy(4), edgy(16), edgy(4), edgy(4));
        break;
      case 2:
        // At most 15 vertices of at most 40 bytes: inside the user memory.
        hr = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1 + pick(5), userVertices.data(), 12 + pick(29));
        break;
      default: {
        // Indices below 20, a range of at most 15 vertices of at most 40 bytes, at most 21 indices.
        bool wide = pick(2) != 0;
        hr = device->DrawIndexedPrimitiveUP(type, pick(4), 1 + pick(12), 1 + pick(7),
                                            wide ? static_cast<const void*>(userIndices32.data()) : userIndices16.data(),
                                            wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, userVertices.data(), 16 + pick(25));
        break;
      }
    }
    ASSERT_TRUE(hr == D3D_OK || hr == D3DERR_INVALIDCALL) << std::hex << hr << " at draw " << std::dec << i;
    drawn += hr == D3D_OK;
  }
  ASSERT_EQ(device->EndScene(), D3D_OK);
  EXPECT_GT(drawn, 100);  // the arguments are not all refused
  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
  vertices->Release();
  indices16->Release();
  indices32->Release();
}

}  // namespace
}  // namespace d3d8_test
