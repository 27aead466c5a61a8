// DrawIndexedPrimitive checks the vertices its indices reach (from the base vertex index)
// against the bound stream; MinIndex and NumVertices are only a hint and refuse nothing.
#include <cstring>
#include <string>

#include "tests/platform/d3d8/conformance/probe.h"

namespace d3d8_test {
namespace {

// Four corners of the whole target in one colour: indices 0 1 2, 2 1 3 draw it.
std::vector<ScreenVertex> Corners(D3DCOLOR colour) {
  // Pixel centres lie at whole coordinates for pretransformed vertices, so the edges sit half a
  // pixel out: -0.5 to 63.5 covers columns 0 to 63 and -0.5 to 47.5 covers rows 0 to 47.
  const float x1 = kWidth - 0.5f, y1 = kHeight - 0.5f;
  return {{-0.5f, -0.5f, 0.5f, 1, colour}, {x1, -0.5f, 0.5f, 1, colour}, {-0.5f, y1, 0.5f, 1, colour},
          {x1, y1, 0.5f, 1, colour}};
}

// One draw and its outcome: the HRESULT and the colour left at the target's centre. indices must
// hold six entries, because the loop copies six whatever the vector's size.
struct Case {
  std::string name;
  UINT base, minIndex, numVertices;
  std::vector<uint16_t> indices;
  HRESULT result;
  D3DCOLOR centre;
};

// Owns its two buffers directly instead of passing them to Hold, so TearDown has to release them.
class IndexRange : public Probe {
 protected:
  void SetUp() override {
    Probe::SetUp();
    // Vertices 0-3 a green quad, 4-7 a red one: eight in all.
    std::vector<ScreenVertex> eight = Corners(kGreen);
    const std::vector<ScreenVertex> red = Corners(kRed);
    // Red must follow green: base 4 then turns indices 0-3 into vertices 4-7, and the centre's
    // colour tells which base the draw used.
    eight.insert(eight.end(), red.begin(), red.end());
    ASSERT_EQ(device->CreateVertexBuffer(sizeof(ScreenVertex) * 8, 0, 0, D3DPOOL_MANAGED, &vertices), D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, eight.data(), sizeof(ScreenVertex) * 8);
    vertices->Unlock();
    ASSERT_EQ(device->CreateIndexBuffer(sizeof(uint16_t) * 6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
    // Stage 0 passes the vertex colour through untouched, so no texture is needed and the centre
    // can be compared exactly.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  }
  void TearDown() override {
    // Either pointer may still be null if an ASSERT ended SetUp early.
    if (vertices != nullptr) vertices->Release();
    if (indices != nullptr) indices->Release();
    Probe::TearDown();
  }

  IDirect3DVertexBuffer8* vertices = nullptr;
  IDirect3DIndexBuffer8* indices = nullptr;
};

TEST_F(IndexRange, TheVerticesTheIndicesReachAreChecked) {
  // The highest index is 3: base 4 reaches vertex 7, the last one, while base 5 reaches vertex 8,
  // one past the end.
  const std::vector<uint16_t> quad = {0, 1, 2, 2, 1, 3};
  const Case cases[] = {
      {"5 vertices from base 4 of 8: the hint passes the end", 4, 0, 5, quad, D3D_OK, kRed},
      {"4 vertices from base 4 of 8", 4, 0, 4, quad, D3D_OK, kRed},
      {"indices below MinIndex", 0, 2, 2, quad, D3D_OK, kGreen},
      {"NumVertices far past the buffer", 0, 0, 100, quad, D3D_OK, kGreen},
      {"an index reaching vertex 8 from base 4", 4, 0, 4, {0, 1, 2, 2, 1, 4}, D3DERR_INVALIDCALL, kBackground},
      {"base 5 takes index 3 to vertex 8", 5, 0, 4, quad, D3DERR_INVALIDCALL, kBackground},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BYTE* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, c.indices.data(), sizeof(uint16_t) * 6);
    indices->Unlock();
    device->SetVertexShader(kScreenVertexFvf);
    device->SetStreamSource(0, vertices, sizeof(ScreenVertex));
    // The base vertex index travels with SetIndices, not with the draw, so it has to be set again
    // for each case.
    device->SetIndices(indices, c.base);
    // Without this clear a refused draw would leave the previous case's colour at the centre
    // instead of kBackground.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    device->BeginScene();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.minIndex, c.numVertices, 0, 2), c.result);
    device->EndScene();
    EXPECT_EQ(Centre(), c.centre) << std::hex << Centre();
  }
}

}  // namespace
}  // namespace d3d8_test
