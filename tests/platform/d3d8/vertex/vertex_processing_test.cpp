// Input assembly and vertex processing seen through the pixels they produce: the fixed-function
// transforms and lighting model, vertex format layouts, and vertex shaders with declarations.
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/platform/d3d8/api/device_fixture.h"

namespace d3d8_test {
namespace {

constexpr D3DCOLOR kBackground = 0xFF000000;

// The colour channel a float in [0, 1] becomes, give or take rounding.
int Channel(float value) { return static_cast<int>(std::lround(value * 255.0f)); }

void ExpectColor(uint32_t pixel, float r, float g, float b) {
  EXPECT_NEAR(Red(pixel), Channel(r), 1) << std::hex << pixel;
  EXPECT_NEAR(Green(pixel), Channel(g), 1) << std::hex << pixel;
  EXPECT_NEAR(Blue(pixel), Channel(b), 1) << std::hex << pixel;
}

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

class VertexProcessingTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    MakeDevice(64, 48);
    // The pixel shows the vertex colour unchanged, both faces are drawn.
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  }

  // Draws two triangles from six vertices of any layout in user memory.
  template <class Vertex>
  void DrawQuad(const std::vector<Vertex>& vertices) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, vertices.data(), sizeof(Vertex)), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
  }
};

// A square in clip space from (x0, y0) to (x1, y1), z 0.5, with a normal facing the viewer (-z).
std::vector<LitVertex> LitQuad(float x0 = -1, float y0 = -1, float x1 = 1, float y1 = 1) {
  return {{x0, y1, 0.5f, 0, 0, -1}, {x1, y1, 0.5f, 0, 0, -1}, {x0, y0, 0.5f, 0, 0, -1},
          {x1, y1, 0.5f, 0, 0, -1}, {x1, y0, 0.5f, 0, 0, -1}, {x0, y0, 0.5f, 0, 0, -1}};
}

TEST_F(VertexProcessingTest, WithoutLightsEmissivePlusAmbientTimesGlobalAmbient) {
  D3DMATERIAL8 material{};
  material.Emissive = D3DCOLORVALUE{0.2f, 0.1f, 0.0f, 1.0f};
  material.Ambient = D3DCOLORVALUE{0.5f, 1.0f, 0.25f, 1.0f};
  material.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};  // no light: diffuse adds nothing
  ASSERT_EQ(device->SetMaterial(&material), D3D_OK);
  device->SetRenderState(D3DRS_AMBIENT, 0xFF804020);
  device->SetVertexShader(kLitVertexFvf);
  DrawQuad(LitQuad());
  ExpectColor(BackBufferPixel(32, 24), 0.2f + 0.5f * 128 / 255.0f, 0.1f + 1.0f * 64 / 255.0f, 0.25f * 32 / 255.0f);

  // The demo's light sphere: only the emissive colour, the same everywhere.
  D3DMATERIAL8 yellow{};
  yellow.Emissive = D3DCOLORVALUE{1, 1, 0, 1};
  device->SetMaterial(&yellow);
  device->SetRenderState(D3DRS_AMBIENT, 0);
  DrawQuad(LitQuad());
  // The alpha is the material's diffuse alpha, 0, which the untextured stage passes through.
  EXPECT_EQ(BackBufferPixel(5, 5), 0x00FFFF00u);
  EXPECT_EQ(BackBufferPixel(60, 40), 0x00FFFF00u);
}

TEST_F(VertexProcessingTest, DirectionalLightFollowsTheAngleToTheNormal) {
  D3DMATERIAL8 material{};
  material.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 0.5f, 1.0f};
  device->SetMaterial(&material);
  device->SetVertexShader(kLitVertexFvf);
  struct Case {
    float degrees;   // between the light's direction and +z, the way the quad faces away from
    float nDotL;
  };
  for (Case c : {Case{0, 1.0f}, Case{60, 0.5f}, Case{90, 0.0f}, Case{120, 0.0f}}) {
    SCOPED_TRACE(c.degrees);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE{0.5f, 0.25f, 1.0f, 1.0f};
    float radians = c.degrees * 3.14159265f / 180.0f;
    light.Direction = D3DVECTOR{0, std::sin(radians), std::cos(radians)};
    ASSERT_EQ(device->SetLight(0, &light), D3D_OK);
    ASSERT_EQ(device->LightEnable(0, TRUE), D3D_OK);
    DrawQuad(LitQuad());
    ExpectColor(BackBufferPixel(32, 24), 0.5f * c.nDotL, 0.25f * c.nDotL, 0.5f * c.nDotL);
  }
  // Turned off, the light contributes nothing.
  device->LightEnable(0, FALSE);
  DrawQuad(LitQuad());
  ExpectColor(BackBufferPixel(32, 24), 0, 0, 0);
}

TEST_F(VertexProcessingTest, PointLightAttenuatesWithDistanceAndStopsAtItsRange) {
  D3DMATERIAL8 material{};
  material.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  device->SetMaterial(&material);
  device->SetVertexShader(kLitVertexFvf);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_POINT;
  light.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  light.Position = D3DVECTOR{0, 0, -1.5f};  // 2 in front of the quad at z = 0.5
  light.Attenuation0 = 0.0f;
  light.Attenuation1 = 1.0f;  // 1 / d
  light.Range = 100;
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  // A small quad straight in front of the light: N.L is about 1, attenuation 1 / 2.
  DrawQuad(LitQuad(-0.01f, -0.01f, 0.01f, 0.01f));
  ExpectColor(BackBufferPixel(32, 24), 0.5f, 0.5f, 0.5f);
  light.Range = 1.9f;
  device->SetLight(0, &light);
  DrawQuad(LitQuad(-0.01f, -0.01f, 0.01f, 0.01f));
  ExpectColor(BackBufferPixel(32, 24), 0, 0, 0);
}

TEST_F(VertexProcessingTest, SpotLightConeHasFullInnerAndDarkOuterParts) {
  D3DMATERIAL8 material{};
  material.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  device->SetMaterial(&material);
  device->SetVertexShader(kLitVertexFvf);
  D3DLIGHT8 spot{};
  spot.Type = D3DLIGHT_SPOT;
  spot.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  spot.Position = D3DVECTOR{0, 0, -1.5f};
  spot.Attenuation0 = 1.0f;
  spot.Range = 100;
  spot.Falloff = 1.0f;
  spot.Theta = 0.2f;
  spot.Phi = 0.6f;
  struct Case {
    float angle;   // between the spot's axis and the direction to the quad's centre
    float factor;  // 1 inside theta / 2, 0 outside phi / 2, linear in the cosine between
  };
  const float cosInner = std::cos(0.1f), cosOuter = std::cos(0.3f), cosMiddle = std::cos(0.2f);
  for (Case c : {Case{0.0f, 1.0f}, Case{0.2f, (cosMiddle - cosOuter) / (cosInner - cosOuter)}, Case{0.4f, 0.0f}}) {
    SCOPED_TRACE(c.angle);
    spot.Direction = D3DVECTOR{0, std::sin(c.angle), std::cos(c.angle)};
    ASSERT_EQ(device->SetLight(0, &spot), D3D_OK);
    device->LightEnable(0, TRUE);
    DrawQuad(LitQuad(-0.01f, -0.01f, 0.01f, 0.01f));
    ExpectColor(BackBufferPixel(32, 24), c.factor, c.factor, c.factor);
  }
}

TEST_F(VertexProcessingTest, SpecularHighlightOnlyWhenEnabled) {
  D3DMATERIAL8 material{};
  material.Specular = D3DCOLORVALUE{1, 0.5f, 0.25f, 1};
  material.Power = 8;
  device->SetMaterial(&material);
  device->SetVertexShader(kLitVertexFvf);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Specular = D3DCOLORVALUE{1, 1, 1, 1};
  light.Direction = D3DVECTOR{0, 0, 1};  // straight at the quad, which faces the viewer
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  device->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
  DrawQuad(LitQuad());
  ExpectColor(BackBufferPixel(32, 24), 1, 0.5f, 0.25f);  // N.H = 1: the full highlight, added to black
  // A local viewer at the origin sees each corner (+-1, +-1, 0.5) from its own direction:
  // H = normalize(L + V) gives N.H = sqrt(2/3) at every corner.
  device->SetRenderState(D3DRS_LOCALVIEWER, TRUE);
  DrawQuad(LitQuad());
  const float highlight = std::pow(std::sqrt(2.0f / 3.0f), 8.0f);
  ExpectColor(BackBufferPixel(32, 24), highlight, 0.5f * highlight, 0.25f * highlight);
  device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  DrawQuad(LitQuad());
  ExpectColor(BackBufferPixel(32, 24), 0, 0, 0);
}

TEST_F(VertexProcessingTest, NormalizeNormalsUndoesAScaledWorld) {
  D3DMATERIAL8 material{};
  material.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  device->SetMaterial(&material);
  device->SetVertexShader(kLitVertexFvf);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = D3DCOLORVALUE{0.25f, 0.25f, 0.25f, 1};
  light.Direction = D3DVECTOR{0, 0, 1};
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  D3DMATRIX world = Identity();
  world._11 = world._22 = world._33 = 0.5f;  // normals come out twice as long
  device->SetTransform(D3DTS_WORLD, &world);
  DrawQuad(LitQuad());
  ExpectColor(BackBufferPixel(32, 24), 0.5f, 0.5f, 0.5f);
  device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  DrawQuad(LitQuad());
  ExpectColor(BackBufferPixel(32, 24), 0.25f, 0.25f, 0.25f);
}

TEST_F(VertexProcessingTest, VertexColoursAreMaterialSourcesWhenColorVertexIsOn) {
  struct Vertex {
    float x, y, z, nx, ny, nz;
    D3DCOLOR diffuse;
  };
  std::vector<Vertex> quad;
  for (const LitVertex& v : LitQuad()) quad.push_back({v.x, v.y, v.z, v.nx, v.ny, v.nz, 0xFFFF0000});
  D3DMATERIAL8 material{};
  material.Diffuse = D3DCOLORVALUE{0, 1, 0, 1};
  device->SetMaterial(&material);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  light.Direction = D3DVECTOR{0, 0, 1};
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  device->SetVertexShader(kLitVertexFvf | D3DFVF_DIFFUSE);
  DrawQuad(quad);
  ExpectColor(BackBufferPixel(32, 24), 1, 0, 0);  // D3DMCS_COLOR1: the vertex's red
  device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  DrawQuad(quad);
  ExpectColor(BackBufferPixel(32, 24), 0, 1, 0);  // the material's green
  // Unlit, the vertex colour passes through; without one, white.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  DrawQuad(quad);
  ExpectColor(BackBufferPixel(32, 24), 1, 0, 0);
  device->SetVertexShader(kLitVertexFvf);
  DrawQuad(LitQuad());
  ExpectColor(BackBufferPixel(32, 24), 1, 1, 1);
}

TEST_F(VertexProcessingTest, WorldThenViewThenProjection) {
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetVertexShader(kLitVertexFvf);
  D3DMATRIX world = Identity();
  world._41 = 0.5f;  // move right by half the clip square
  D3DMATRIX view = Identity();
  view._11 = view._22 = 0.5f;  // then halve
  D3DMATRIX projection = Identity();
  projection._42 = 0.25f;  // then move up by an eighth of the screen
  device->SetTransform(D3DTS_WORLD, &world);
  device->SetTransform(D3DTS_VIEW, &view);
  device->SetTransform(D3DTS_PROJECTION, &projection);
  DrawQuad(LitQuad());
  // x covers (-1 + 0.5) * 0.5 = -0.25 to 0.75, pixels 24 to 55; y covers -0.25 to 0.75, rows 6 to 29.
  EXPECT_EQ(BackBufferPixel(25, 20), 0xFFFFFFFFu);
  EXPECT_EQ(BackBufferPixel(54, 20), 0xFFFFFFFFu);
  EXPECT_EQ(BackBufferPixel(22, 20), kBackground);  // pixel 25 above lies outside if the view came first
  EXPECT_EQ(BackBufferPixel(40, 7), 0xFFFFFFFFu);
  EXPECT_EQ(BackBufferPixel(40, 31), kBackground);
}

TEST_F(VertexProcessingTest, VertexFormatLayoutPutsEachTextureSetInPlace) {
  // Position, diffuse, specular, a 3-float set 0 and a 2-float set 1: 40 bytes.
  struct Vertex {
    float x, y, z;
    D3DCOLOR diffuse, specular;
    float u0, v0, w0;
    float u1, v1;
  };
  static_assert(sizeof(Vertex) == 40);
  const DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(0);
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  static_cast<uint32_t*>(locked.pBits)[0] = 0xFFFF0000;  // u below 0.5: red
  static_cast<uint32_t*>(locked.pBits)[1] = 0xFF0000FF;  // u above: blue
  texture->UnlockRect(0);
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetVertexShader(fvf);
  std::vector<Vertex> quad;
  for (const LitVertex& v : LitQuad()) quad.push_back({v.x, v.y, v.z, 0xFF00FF00, 0xFF000000, 0.25f, 0.5f, 0.0f, 0.75f, 0.5f});
  DrawQuad(quad);
  EXPECT_EQ(BackBufferPixel(32, 24), 0xFFFF0000u);  // stage 0 reads set 0
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
  DrawQuad(quad);
  EXPECT_EQ(BackBufferPixel(32, 24), 0xFF0000FFu);  // set 1, after the 3-float set 0
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  DrawQuad(quad);
  EXPECT_EQ(BackBufferPixel(32, 24), 0xFF00FF00u);  // the diffuse colour after the position
  device->SetTexture(0, nullptr);
  texture->Release();
}

class TexCoordTest : public VertexProcessingTest {
 protected:
  void SetUp() override {
    VertexProcessingTest::SetUp();
    // Left half of u red, right half blue, point-sampled and clamped.
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    static_cast<uint32_t*>(locked.pBits)[0] = kRed;
    static_cast<uint32_t*>(locked.pBits)[1] = kBlue;
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
  }
  void TearDown() override {
    device->SetTexture(0, nullptr);
    texture->Release();
    VertexProcessingTest::TearDown();
  }

  static constexpr uint32_t kRed = 0xFFFF0000;
  static constexpr uint32_t kBlue = 0xFF0000FF;
  IDirect3DTexture8* texture = nullptr;
};

TEST_F(TexCoordTest, TwoComponentSetsAreTransformedAsUV10) {
  struct Vertex {
    float x, y, z, u, v;
  };
  std::vector<Vertex> quad;
  for (const LitVertex& p : LitQuad()) quad.push_back({p.x, p.y, p.z, 0.25f, 0.5f});
  device->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);
  DrawQuad(quad);
  EXPECT_EQ(BackBufferPixel(32, 24), kRed);
  // A 2D set's translation sits in the third row; the fourth row meets its 0.
  D3DMATRIX shift = Identity();
  shift._41 = 0.5f;
  device->SetTransform(D3DTS_TEXTURE0, &shift);
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 2);  // D3DTTFF_COUNT2
  DrawQuad(quad);
  EXPECT_EQ(BackBufferPixel(32, 24), kRed);
  shift._41 = 0.0f;
  shift._31 = 0.5f;
  device->SetTransform(D3DTS_TEXTURE0, &shift);
  DrawQuad(quad);
  EXPECT_EQ(BackBufferPixel(32, 24), kBlue);
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 0);  // D3DTTFF_DISABLE
  DrawQuad(quad);
  EXPECT_EQ(BackBufferPixel(32, 24), kRed);
}

TEST_F(TexCoordTest, CameraSpacePositionAndNormalGenerateCoordinates) {
  device->SetVertexShader(kLitVertexFvf);  // no texture set at all
  // u = 0.5 x + 0.5 of the camera-space position: red on the left, blue on the right.
  D3DMATRIX fromX = Identity();
  fromX._11 = 0.5f;
  fromX._41 = 0.5f;
  device->SetTransform(D3DTS_TEXTURE0, &fromX);
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 2);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
  DrawQuad(LitQuad());
  EXPECT_EQ(BackBufferPixel(8, 24), kRed);
  EXPECT_EQ(BackBufferPixel(56, 24), kBlue);
  // u = -0.75 z of the camera-space normal (0, 0, -1): 0.75, blue everywhere.
  D3DMATRIX fromNormalZ{};
  fromNormalZ._31 = -0.75f;
  device->SetTransform(D3DTS_TEXTURE0, &fromNormalZ);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
  DrawQuad(LitQuad());
  EXPECT_EQ(BackBufferPixel(8, 24), kBlue);
  EXPECT_EQ(BackBufferPixel(56, 24), kBlue);
  // The reflection of the view along +z in a surface facing it points back: z = -1, u = 0.75.
  device->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
  DrawQuad(LitQuad());
  EXPECT_EQ(BackBufferPixel(32, 24), kBlue);
  fromNormalZ._31 = 0.75f;  // u = 0.75 z = -0.75: clamped to the red texel
  device->SetTransform(D3DTS_TEXTURE0, &fromNormalZ);
  DrawQuad(LitQuad());
  EXPECT_EQ(BackBufferPixel(32, 24), kRed);
}

// vs.1.1 tokens: mov oPos, v0; mov oD0, <colour source>; end.
std::vector<DWORD> PassThroughShader(DWORD colourSource) {
  return {D3DVS_VERSION(1, 1), 0x00000001, 0xC00F0000, 0x90E40000, 0x00000001, 0xD00F0000, colourSource, 0x0000FFFF};
}
constexpr DWORD kSourceV5 = 0x90E40005;
constexpr DWORD kSourceC3 = 0xA0E40003;

TEST_F(VertexProcessingTest, ShaderReadsTheDeclaredRegistersAndConstants) {
  struct Vertex {
    float x, y, z;
    D3DCOLOR colour;
  };
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(5, D3DVSDT_D3DCOLOR),
                               D3DVSD_END()};
  const std::vector<DWORD> fromColour = PassThroughShader(kSourceV5);
  DWORD shader = 0;
  ASSERT_EQ(device->CreateVertexShader(declaration, fromColour.data(), &shader, D3DUSAGE_SOFTWAREPROCESSING), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(shader), D3D_OK);
  std::vector<Vertex> quad;
  for (const LitVertex& v : LitQuad()) quad.push_back({v.x, v.y, v.z, 0xFF3366CC});
  DrawQuad(quad);
  EXPECT_EQ(BackBufferPixel(32, 24), 0xFF3366CCu);

  // The constant comes from the declaration when the shader is set, and from the device after.
  const DWORD withConstant[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_SKIP(1),
                                D3DVSD_CONST(3, 1), 0x3F800000, 0, 0, 0x3F800000, D3DVSD_END()};
  const std::vector<DWORD> fromConstant = PassThroughShader(kSourceC3);
  DWORD constantShader = 0;
  ASSERT_EQ(device->CreateVertexShader(withConstant, fromConstant.data(), &constantShader, 0), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(constantShader), D3D_OK);
  DrawQuad(quad);
  EXPECT_EQ(BackBufferPixel(32, 24), 0xFFFF0000u);
  const float blue[4] = {0, 0, 1, 1};
  device->SetVertexShaderConstant(3, blue, 1);
  DrawQuad(quad);
  EXPECT_EQ(BackBufferPixel(32, 24), 0xFF0000FFu);
}

TEST_F(VertexProcessingTest, ShaderReadsTwoStreams) {
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_STREAM(1),
                               D3DVSD_REG(5, D3DVSDT_D3DCOLOR), D3DVSD_END()};
  const std::vector<DWORD> function = PassThroughShader(kSourceV5);
  DWORD shader = 0;
  ASSERT_EQ(device->CreateVertexShader(declaration, function.data(), &shader, 0), D3D_OK);
  std::vector<LitVertex> positions = LitQuad();
  std::vector<D3DCOLOR> colours(6, 0xFF884422);
  IDirect3DVertexBuffer8* first = nullptr;
  IDirect3DVertexBuffer8* second = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(sizeof(LitVertex) * 6, 0, 0, D3DPOOL_MANAGED, &first), D3D_OK);
  ASSERT_EQ(device->CreateVertexBuffer(sizeof(D3DCOLOR) * 6, 0, 0, D3DPOOL_MANAGED, &second), D3D_OK);
  BYTE* data = nullptr;
  first->Lock(0, 0, &data, 0);
  std::memcpy(data, positions.data(), sizeof(LitVertex) * 6);
  first->Unlock();
  second->Lock(0, 0, &data, 0);
  std::memcpy(data, colours.data(), sizeof(D3DCOLOR) * 6);
  second->Unlock();
  device->SetVertexShader(shader);
  device->SetStreamSource(0, first, sizeof(LitVertex));  // the stride skips the normals
  device->SetStreamSource(1, second, sizeof(D3DCOLOR));
  device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 2), D3DERR_INVALIDCALL);  // stream 1 is too short
  ASSERT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(BackBufferPixel(32, 24), 0xFF884422u);
  device->SetStreamSource(0, nullptr, 0);
  device->SetStreamSource(1, nullptr, 0);
  first->Release();
  second->Release();
}

}  // namespace
}  // namespace d3d8_test
