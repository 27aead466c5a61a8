// Fixed-function lighting carries normals through the inverse transpose of the whole 4x4
// world-view matrix, not of its upper 3x3 alone: once the matrix's last column is not
// (0, 0, 0, 1) the two differ, and a normal the whole matrix takes to zero lights nothing.
#include <string>

#include "tests/platform/d3d8/conformance/probe.h"

namespace d3d8_test {
namespace {

constexpr D3DCOLOR kBlack = 0xFF000000;

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Takes (x, y, 0.5, 1) to (x, y, 0.25, 0.5), still over the whole target at depth 0.5, and the
// normals (0, 0, +-1) to zero; its upper 3x3 alone would scale them by -2/3 in z.
D3DMATRIX NotAffine() {
  D3DMATRIX m = Identity();
  m._33 = -1.5f;
  m._34 = 1.0f;
  m._43 = 1.0f;
  m._44 = 0.0f;
  return m;
}

D3DMATRIX ScaledZ() {
  D3DMATRIX m = Identity();
  m._33 = 0.5f;
  return m;
}

struct Case {
  std::string name;
  D3DMATRIX world;
  float normalZ;
  bool normalize;
  D3DCOLOR expected;
};

using FixedFunctionLighting = Probe;

TEST_F(FixedFunctionLighting, NormalsGoThroughTheWholeMatrix) {
  const Case cases[] = {
      {"identity, facing the light", Identity(), -1.0f, false, kBlue},
      {"identity, facing away", Identity(), 1.0f, false, kBlack},
      {"affine scale, facing the light", ScaledZ(), -1.0f, true, kBlue},
      {"not affine: the normal goes to zero", NotAffine(), 1.0f, false, kBlack},
      {"not affine, normalised: still zero", NotAffine(), 1.0f, true, kBlack},
  };
  // A blue light shining along +z, the view's direction, onto a white material.
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = D3DCOLORVALUE{0.0f, 0.0f, 1.0f, 1.0f};
  light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
  D3DMATERIAL8 material{};
  material.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(device->SetLight(0, &light), D3D_OK);
    ASSERT_EQ(device->LightEnable(0, TRUE), D3D_OK);
    ASSERT_EQ(device->SetMaterial(&material), D3D_OK);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, c.normalize);
    ASSERT_EQ(device->SetTransform(D3DTS_WORLD, &c.world), D3D_OK);
    device->SetVertexShader(kLitVertexFvf);
    const float n = c.normalZ;
    const std::vector<LitVertex> quad = {{-1, -1, 0.5f, 0, 0, n}, {-1, 1, 0.5f, 0, 0, n}, {1, -1, 0.5f, 0, 0, n},
                                         {1, -1, 0.5f, 0, 0, n},  {-1, 1, 0.5f, 0, 0, n}, {1, 1, 0.5f, 0, 0, n}};
    ASSERT_EQ(Draw(quad), D3D_OK);
    EXPECT_EQ(Centre(), c.expected) << std::hex << Centre();
  }
}

}  // namespace
}  // namespace d3d8_test
