// A vertex shader that leaves oD0 unwritten gives white (1, 1, 1, 1), not black: with the stages
// showing the diffuse colour, such a draw comes out white.
#include <cstring>
#include <string>

#include "platform/d3dx8/d3dx8.h"
#include "tests/platform/d3d8/conformance/probe.h"

namespace d3d8_test {
namespace {

struct ClipVertex {
  float x, y, z, w;
};

struct Case {
  std::string source;  // the shader, v0 the clip-space position
  bool defaultStages;  // a new device's stages (no texture bound) instead of SELECTARG1(DIFFUSE)
  D3DCOLOR expected;
};

using ShaderOutputs = Probe;

TEST_F(ShaderOutputs, AnUnwrittenDiffuseOutputIsWhite) {
  const Case cases[] = {
      {"vs.1.1\nmov oPos, v0\n", false, 0xFFFFFFFF},
      {"vs.1.1\nmov oPos, v0\n", true, 0xFFFFFFFF},
      {"vs.1.1\nmov oPos, v0\nmov oD1, c0\n", false, 0xFFFFFFFF},  // only the specular colour
      {"vs.1.1\nmov oPos, v0\nmov oD0, c0\n", false, 0x80FF0000},  // written: the constant
  };
  const float red[4] = {1.0f, 0.0f, 0.0f, 128.0f / 255.0f};
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT4), D3DVSD_END()};
  const std::vector<ClipVertex> quad = {{-1, -1, 0.5f, 1}, {-1, 1, 0.5f, 1}, {1, -1, 0.5f, 1},
                                        {1, -1, 0.5f, 1},  {-1, 1, 0.5f, 1}, {1, 1, 0.5f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    NewDevice();
    ID3DXBuffer* code = nullptr;
    ASSERT_EQ(D3DXAssembleShader(c.source.data(), static_cast<UINT>(c.source.size()), 0, nullptr, &code, nullptr),
              D3D_OK);
    DWORD shader = 0;
    ASSERT_EQ(device->CreateVertexShader(declaration, static_cast<const DWORD*>(code->GetBufferPointer()), &shader, 0),
              D3D_OK);
    code->Release();
    ASSERT_EQ(device->SetVertexShaderConstant(0, red, 1), D3D_OK);
    ASSERT_EQ(device->SetVertexShader(shader), D3D_OK);
    if (!c.defaultStages) {
      device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
      device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
      device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }
    ASSERT_EQ(Draw(quad), D3D_OK);
    EXPECT_EQ(Centre(), c.expected) << std::hex << Centre();
  }
}

}  // namespace
}  // namespace d3d8_test
