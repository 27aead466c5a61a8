// Fog through the public interface: a red quad at depth 0.5 fogged towards blue, by the table
// modes from the pixel's depth, by the vertices' own factor (the specular alpha of pre-transformed
// and fixed-function vertices, or oFog), and by the factor fixed function computes from the
// camera-space depth under FOGVERTEXMODE. With f the factor as 0..255, red is f and blue 255 - f.
#include <cstring>
#include <functional>
#include <string>

#include "platform/d3dx8/d3dx8.h"
#include "tests/platform/d3d8/conformance/probe.h"

namespace d3d8_test {
namespace {

DWORD Bits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

// Red f, blue 255 - f: the fogged colour of the red quad for a factor of f / 255.
D3DCOLOR Fogged(int f) { return 0xFF000000u | (static_cast<DWORD>(f) << 16) | static_cast<DWORD>(255 - f); }

struct SpecularVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse, specular;
};
constexpr DWORD kSpecularVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;

struct ClipVertex {
  float x, y, z;
  D3DCOLOR diffuse, specular;
};
constexpr DWORD kClipVertexFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;

std::vector<SpecularVertex> ScreenQuadWithSpecular(D3DCOLOR specular) {
  std::vector<SpecularVertex> v;
  for (const ScreenVertex& s : ScreenQuad(0, 0, kWidth, kHeight, kRed, 0.5f)) {
    v.push_back({s.x, s.y, s.z, s.rhw, s.diffuse, specular});
  }
  return v;
}

// The whole target at clip-space (and, with identity transforms, camera-space) depth 0.5.
std::vector<ClipVertex> ClipQuad(D3DCOLOR specular) {
  return {{-1, -1, 0.5f, kRed, specular}, {-1, 1, 0.5f, kRed, specular}, {1, -1, 0.5f, kRed, specular},
          {1, -1, 0.5f, kRed, specular},  {-1, 1, 0.5f, kRed, specular}, {1, 1, 0.5f, kRed, specular}};
}

class Fog : public Probe {
 protected:
  void SetUp() override {
    Probe::SetUp();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, kBlue);
    device->SetRenderState(D3DRS_FOGSTART, Bits(0.0f));
    device->SetRenderState(D3DRS_FOGEND, Bits(1.0f));
  }
};

TEST_F(Fog, EachModeGivesThePlatformsColour) {
  struct Case {
    std::string name;
    std::function<void(IDirect3DDevice8*)> set;  // modes and density on top of the fixture's state
    D3DCOLOR specular;                           // of every vertex
    bool transformed;                            // through fixed-function transform, else pre-transformed
    D3DCOLOR expected;
  };
  auto modes = [](DWORD table, DWORD vertex, float density = 1.0f) {
    return [=](IDirect3DDevice8* d) {
      d->SetRenderState(D3DRS_FOGTABLEMODE, table);
      d->SetRenderState(D3DRS_FOGVERTEXMODE, vertex);
      d->SetRenderState(D3DRS_FOGDENSITY, Bits(density));
    };
  };
  const Case cases[] = {
      {"table linear from 0 to 1 at 0.5", modes(D3DFOG_LINEAR, D3DFOG_NONE), 0xFF000000, false, Fogged(128)},
      {"table exp, density 1: e^-0.5", modes(D3DFOG_EXP, D3DFOG_NONE), 0xFF000000, false, Fogged(155)},
      {"table exp2, density 2: e^-1", modes(D3DFOG_EXP2, D3DFOG_NONE, 2.0f), 0xFF000000, false, Fogged(94)},
      {"the table wins over the vertices' factor", modes(D3DFOG_LINEAR, D3DFOG_NONE), 0x00000000, false, Fogged(128)},
      {"no table: the specular alpha", modes(D3DFOG_NONE, D3DFOG_NONE), 0x40000000, false, Fogged(64)},
      {"no table, transformed: the specular alpha", modes(D3DFOG_NONE, D3DFOG_NONE), 0xC0000000, true, Fogged(192)},
      {"vertex linear from the camera-space depth", modes(D3DFOG_NONE, D3DFOG_LINEAR), 0x00000000, true,
       Fogged(128)},
      {"vertex exp2, density 2", modes(D3DFOG_NONE, D3DFOG_EXP2, 2.0f), 0x00000000, true, Fogged(94)},
      {"pre-transformed vertices keep their own factor under a vertex mode", modes(D3DFOG_NONE, D3DFOG_LINEAR),
       0xFF000000, false, kRed},
      {"fog off", [](IDirect3DDevice8* d) { d->SetRenderState(D3DRS_FOGENABLE, FALSE); }, 0x00000000, false, kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(device);
    if (c.transformed) {
      device->SetVertexShader(kClipVertexFvf);
      ASSERT_EQ(Draw(ClipQuad(c.specular)), D3D_OK);
    } else {
      device->SetVertexShader(kSpecularVertexFvf);
      ASSERT_EQ(Draw(ScreenQuadWithSpecular(c.specular)), D3D_OK);
    }
    EXPECT_EQ(Centre(), c.expected) << std::hex << Centre();
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
  }
}

TEST_F(Fog, AVertexShadersFogOutputIsTheFactor) {
  const std::string source = "vs.1.1\nmov oPos, v0\nmov oD0, c0\nmov oFog, c1.x\n";
  const float constants[8] = {1, 0, 0, 1, 0.25f, 0, 0, 0};
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  ID3DXBuffer* code = nullptr;
  ASSERT_EQ(D3DXAssembleShader(source.data(), static_cast<UINT>(source.size()), 0, nullptr, &code, nullptr), D3D_OK);
  DWORD shader = 0;
  ASSERT_EQ(device->CreateVertexShader(declaration, static_cast<const DWORD*>(code->GetBufferPointer()), &shader, 0),
            D3D_OK);
  code->Release();
  ASSERT_EQ(device->SetVertexShaderConstant(0, constants, 2), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(shader), D3D_OK);
  device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  struct Position {
    float x, y, z;
  };
  const std::vector<Position> quad = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f},
                                      {1, -1, 0.5f},  {-1, 1, 0.5f}, {1, 1, 0.5f}};
  ASSERT_EQ(Draw(quad), D3D_OK);
  EXPECT_EQ(Centre(), Fogged(64)) << std::hex << Centre();
}

TEST_F(Fog, TheCapsSayWhichFog) {
  D3DCAPS8 caps{};
  ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_FOGVERTEX);
  EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_FOGTABLE);
  EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_ZFOG);
  EXPECT_FALSE(caps.RasterCaps & D3DPRASTERCAPS_FOGRANGE);  // range fog is not done
  EXPECT_FALSE(caps.RasterCaps & D3DPRASTERCAPS_WFOG);      // the table reads z, not w
  EXPECT_TRUE(caps.LineCaps & D3DLINECAPS_FOG);
}

}  // namespace
}  // namespace d3d8_test
