// A device asked for hardware or mixed vertex processing is made like a software one and draws
// the same: the vertex work is the device's own whichever is named. The creation parameters keep
// the flags asked for, D3DRS_SOFTWAREVERTEXPROCESSING starts TRUE only on a software device, and
// the caps do not change with the kind.
#include <cstring>
#include <string>

#include "platform/d3dx8/d3dx8.h"
#include "tests/platform/d3d8/conformance/probe.h"

namespace d3d8_test {
namespace {

struct ColourVertex {
  float x, y, z;
  D3DCOLOR diffuse;
};

struct Kind {
  std::string name;
  DWORD flags;
  DWORD softwareProcessing;
};

class VertexProcessing : public Probe {
 protected:
  // Fixed function: a green quad over the left half (identity transforms, no lighting). A shader:
  // a quad over the right half in c0's colour.
  void DrawBoth() {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    device->BeginScene();
    const ColourVertex left[] = {{-1, -1, 0.5f, 0xFF00FF00}, {-1, 1, 0.5f, 0xFF00FF00}, {0, -1, 0.5f, 0xFF00FF00},
                                 {0, 1, 0.5f, 0xFF00FF00}};
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, left, sizeof(ColourVertex)), D3D_OK);

    const char source[] = "vs.1.1\nmov oPos, v0\nmov oD0, c0\n";
    ID3DXBuffer* code = nullptr;
    ASSERT_EQ(D3DXAssembleShader(source, sizeof(source) - 1, 0, nullptr, &code, nullptr), D3D_OK);
    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_SKIP(1), D3DVSD_END()};
    DWORD shader = 0;
    ASSERT_EQ(device->CreateVertexShader(declaration, static_cast<const DWORD*>(code->GetBufferPointer()), &shader, 0),
              D3D_OK);
    code->Release();
    const float magenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    device->SetVertexShaderConstant(0, magenta, 1);
    ASSERT_EQ(device->SetVertexShader(shader), D3D_OK);
    const ColourVertex right[] = {{0, -1, 0.5f, 0}, {0, 1, 0.5f, 0}, {1, -1, 0.5f, 0}, {1, 1, 0.5f, 0}};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, right, sizeof(ColourVertex)), D3D_OK);
    device->EndScene();
  }
};

TEST_F(VertexProcessing, HardwareAndMixedDevicesDrawAsTheSoftwareOneDoes) {
  const Kind kinds[] = {
      {"software", D3DCREATE_SOFTWARE_VERTEXPROCESSING, TRUE},
      {"hardware", D3DCREATE_HARDWARE_VERTEXPROCESSING, FALSE},
      {"mixed", D3DCREATE_MIXED_VERTEXPROCESSING, FALSE},
      {"hardware, FPU kept", D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, FALSE},
  };
  D3DCAPS8 softwareCaps{};
  ASSERT_EQ(device->GetDeviceCaps(&softwareCaps), D3D_OK);
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    device->Release();
    device = nullptr;
    MakeDevice(kWidth, kHeight, D3DMULTISAMPLE_NONE, k.flags);
    ASSERT_NE(device, nullptr);
    D3DDEVICE_CREATION_PARAMETERS creation{};
    ASSERT_EQ(device->GetCreationParameters(&creation), D3D_OK);
    EXPECT_EQ(creation.BehaviorFlags, k.flags);
    DWORD software = 99;
    ASSERT_EQ(device->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &software), D3D_OK);
    EXPECT_EQ(software, k.softwareProcessing);
    D3DCAPS8 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(std::memcmp(&caps, &softwareCaps, sizeof caps), 0);

    DrawBoth();
    EXPECT_EQ(BackBufferPixel(kWidth / 4, kHeight / 2), 0xFF00FF00u);
    EXPECT_EQ(BackBufferPixel(3 * kWidth / 4, kHeight / 2), 0xFFFF00FFu);
    // A mixed device switched to software processing draws the same.
    if ((k.flags & D3DCREATE_MIXED_VERTEXPROCESSING) != 0) {
      ASSERT_EQ(device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE), D3D_OK);
      DrawBoth();
      EXPECT_EQ(BackBufferPixel(kWidth / 4, kHeight / 2), 0xFF00FF00u);
      EXPECT_EQ(BackBufferPixel(3 * kWidth / 4, kHeight / 2), 0xFFFF00FFu);
    }
  }
}

}  // namespace
}  // namespace d3d8_test
