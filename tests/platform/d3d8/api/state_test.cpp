// Device state: defaults of a new device, what each setter accepts, and what reads it back.
#include <cstring>
#include <limits>

#include "tests/platform/d3d8/api/device_fixture.h"

namespace d3d8_test {
namespace {

using StateTest = DeviceTest;

// Render states are passed as DWORDs, so a float state carries its raw bits: 1.0f becomes
// 0x3F800000, not 1. Copying the bytes avoids both a numeric conversion and an aliasing cast.
DWORD FloatBits(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

TEST_F(StateTest, RenderStatesStartAtTheirDefaults) {
  MakeDevice();
  struct Case {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  // Values are compared as the raw DWORDs that GetRenderState returns, which is why the point size
  // goes through FloatBits.
  const Case cases[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE},  // the device has an automatic depth buffer
      {D3DRS_FILLMODE, D3DFILL_SOLID},
      {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRS_ZWRITEENABLE, TRUE},
      {D3DRS_ALPHATESTENABLE, FALSE},
      {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_ALPHABLENDENABLE, FALSE},
      {D3DRS_FOGENABLE, FALSE},
      {D3DRS_SPECULARENABLE, FALSE},
      {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
      {D3DRS_CLIPPING, TRUE},
      {D3DRS_LIGHTING, TRUE},
      {D3DRS_AMBIENT, 0},
      {D3DRS_COLORVERTEX, TRUE},
      {D3DRS_LOCALVIEWER, TRUE},
      {D3DRS_NORMALIZENORMALS, FALSE},
      {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
      {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
      {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRS_SOFTWAREVERTEXPROCESSING, TRUE},
      {D3DRS_POINTSIZE, FloatBits(1.0f)},
      {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
      {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
      {D3DRS_COLORWRITEENABLE, 0x0000000F},
  };
  for (const Case& c : cases) {
    // A filler that matches no expected value, so a getter that reports success without writing is
    // caught.
    DWORD value = 0xBAADF00D;
    ASSERT_EQ(device->GetRenderState(c.state, &value), D3D_OK) << c.state;
    EXPECT_EQ(value, c.value) << "render state " << c.state;
  }
}

// Creates the device by hand because the presentation parameters have to differ: without a depth
// surface, depth testing must start off, the surface query must find nothing, and a depth clear
// must fail.
TEST_F(StateTest, DepthTestStartsOffWithoutAnAutomaticDepthBuffer) {
  HWND hwnd = MakeWindow(16, 16);
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(hwnd);
  parameters.EnableAutoDepthStencil = FALSE;
  ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
            D3D_OK);
  // Neither this 7 nor the marker pointer below is a valid answer, so both checks show that the
  // getters wrote their outputs.
  DWORD value = 7;
  ASSERT_EQ(device->GetRenderState(D3DRS_ZENABLE, &value), D3D_OK);
  EXPECT_EQ(value, static_cast<DWORD>(D3DZB_FALSE));
  IDirect3DSurface8* depth = reinterpret_cast<IDirect3DSurface8*>(0x1);
  EXPECT_EQ(device->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
  EXPECT_EQ(depth, nullptr);
  // The depth value and flag are valid in themselves; the call fails because there is no depth
  // buffer to clear.
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

// Stage 0 starts by multiplying the texture with the current colour and taking alpha from its
// first argument, and the later stages start disabled. The arguments, addressing and filter have
// the same default on every stage.
TEST_F(StateTest, TextureStageStatesStartAtTheirDefaults) {
  MakeDevice();
  for (DWORD stage = 0; stage < 8; ++stage) {
    SCOPED_TRACE(stage);
    DWORD value = 0;
    device->GetTextureStageState(stage, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE));
    device->GetTextureStageState(stage, D3DTSS_ALPHAOP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE));
    device->GetTextureStageState(stage, D3DTSS_COLORARG1, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTA_TEXTURE));
    device->GetTextureStageState(stage, D3DTSS_COLORARG2, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTA_CURRENT));
    device->GetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, &value);
    // Each stage starts on the coordinate set with its own number, so stage 3 reads set 3.
    EXPECT_EQ(value, stage);
    device->GetTextureStageState(stage, D3DTSS_ADDRESSU, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_WRAP));
    device->GetTextureStageState(stage, D3DTSS_MAGFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
  }
}

// Refused calls are mixed with accepted ones that are read back, so that a setter which rejects
// everything would fail too. The casts pass numbers the enumerations have no name for.
TEST_F(StateTest, SettersRefuseWhatIsOutOfRange) {
  MakeDevice();
  DWORD value = 0;
  EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(256), 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->GetRenderState(D3DRS_LIGHTING, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_ADD), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(32), 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->GetTextureStageState(0, D3DTSS_COLOROP, nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW), D3D_OK);
  ASSERT_EQ(device->GetRenderState(D3DRS_CULLMODE, &value), D3D_OK);
  EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CW));

  // Only one element is set, so the matrix cannot be inverted. SetTransform must still accept it
  // and return it unchanged.
  D3DMATRIX matrix{};
  matrix._11 = 2.0f;
  // World matrices above 0 serve vertex blending, which is refused here; index 0 is D3DTS_WORLD,
  // which the loop below accepts.
  EXPECT_EQ(device->SetTransform(D3DTS_WORLDMATRIX(1), &matrix), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetTransform(D3DTS_VIEW, nullptr), D3DERR_INVALIDCALL);
  // For each transform the default is read before it is overwritten. The view matrix also shows
  // that the refused null call above left it alone.
  for (D3DTRANSFORMSTATETYPE state : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_TEXTURE7}) {
    D3DMATRIX identity{};
    ASSERT_EQ(device->GetTransform(state, &identity), D3D_OK);
    EXPECT_EQ(identity._11, 1.0f) << state;  // a new device's transforms are identities
    EXPECT_EQ(identity._44, 1.0f) << state;
    ASSERT_EQ(device->SetTransform(state, &matrix), D3D_OK);
    D3DMATRIX read{};
    ASSERT_EQ(device->GetTransform(state, &read), D3D_OK);
    EXPECT_EQ(std::memcmp(&read, &matrix, sizeof(matrix)), 0) << state;
  }

  // The viewport must lie inside the 64 x 48 back buffer, with MinZ in [0, 1] and a finite MaxZ
  // of at least 0 (one above 1 is taken).
  const float infinity = std::numeric_limits<float>::infinity();
  // Each entry breaks one rule. 0 + 65 and 10 + 60 = 70 run past the width of 64, and the third
  // has no width. MinZ of 1.5 is refused although it is below its MaxZ. In the last, 0xFFFFFFFF +
  // 2 wraps to 1 in 32 bits, so a plain sum would seem to fit.
  const D3DVIEWPORT8 bad[] = {{0, 0, 65, 48, 0, 1},        {10, 0, 60, 48, 0, 1},      {0, 0, 0, 10, 0, 1},
                              {0, 0, 64, 48, -0.5f, 1},    {0, 0, 64, 48, 1.5f, 2},    {0, 0, 64, 48, 0, -1},
                              {0, 0, 64, 48, 0, infinity}, {0xFFFFFFFF, 0, 2, 2, 0, 1}};
  for (const D3DVIEWPORT8& viewport : bad) EXPECT_EQ(device->SetViewport(&viewport), D3DERR_INVALIDCALL);
  // Ends at 8 + 32 = 40 across and 4 + 16 = 20 down, well inside the back buffer. The structure is
  // six 4-byte fields without padding, so comparing its bytes below is exact.
  D3DVIEWPORT8 good{8, 4, 32, 16, 0.25f, 0.75f};
  ASSERT_EQ(device->SetViewport(&good), D3D_OK);
  D3DVIEWPORT8 read{};
  ASSERT_EQ(device->GetViewport(&read), D3D_OK);
  EXPECT_EQ(std::memcmp(&read, &good, sizeof(good)), 0);
}

// Storing a light and switching it on are separate steps: any index used here can hold a light,
// but only eight may be on at once.
TEST_F(StateTest, LightsAreStoredEnabledAndLimited) {
  MakeDevice();
  D3DLIGHT8 light{};
  EXPECT_EQ(device->GetLight(0, &light), D3DERR_INVALIDCALL);  // never set
  light.Type = D3DLIGHT_DIRECTIONAL;
  // A directional light of zero length points nowhere and cannot be normalized.
  light.Direction = D3DVECTOR{0, 0, 0};
  EXPECT_EQ(device->SetLight(0, &light), D3DERR_INVALIDCALL);  // no direction
  light.Direction = D3DVECTOR{0, -1, 0};
  light.Diffuse = D3DCOLORVALUE{1, 0.5f, 0.25f, 1};
  // An index far above eight is accepted, since the limit applies to enabled lights and not to
  // stored ones.
  ASSERT_EQ(device->SetLight(1000, &light), D3D_OK);
  D3DLIGHT8 read{};
  ASSERT_EQ(device->GetLight(1000, &read), D3D_OK);
  EXPECT_EQ(read.Diffuse.g, 0.5f);
  // Starts as TRUE so that the result must come from the device: setting a light does not enable
  // it.
  BOOL enabled = TRUE;
  ASSERT_EQ(device->GetLightEnable(1000, &enabled), D3D_OK);
  EXPECT_FALSE(enabled);

  // Zero-initialized, so all three attenuation factors are 0 and the falloff would divide by zero.
  // The range is valid at first, which leaves attenuation as the only reason to refuse.
  D3DLIGHT8 point{};
  point.Type = D3DLIGHT_POINT;
  point.Range = 10;
  EXPECT_EQ(device->SetLight(1, &point), D3DERR_INVALIDCALL);  // no attenuation at all
  point.Attenuation0 = 1;
  // Attenuation is now valid, so only the negative range can cause the next refusal.
  point.Range = -1;
  EXPECT_EQ(device->SetLight(1, &point), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetLight(1, nullptr), D3DERR_INVALIDCALL);

  // Enabling an index that was never set gives it the default light.
  ASSERT_EQ(device->LightEnable(7, TRUE), D3D_OK);
  // The same query failed for index 0, which was neither set nor enabled. The default light is
  // directional, shines along positive z and has a white diffuse colour.
  ASSERT_EQ(device->GetLight(7, &read), D3D_OK);
  EXPECT_EQ(read.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(read.Direction.z, 1.0f);
  EXPECT_EQ(read.Diffuse.r, 1.0f);
  // Indices 100 to 106 are seven lights; with index 7 from above, all eight places are taken.
  for (DWORD index = 100; index < 107; ++index) ASSERT_EQ(device->LightEnable(index, TRUE), D3D_OK);
  EXPECT_EQ(device->LightEnable(1000, TRUE), D3DERR_INVALIDCALL);  // a ninth light
  EXPECT_EQ(device->LightEnable(100, TRUE), D3D_OK);               // already on: no change
  // Frees one place, so light 1000, refused just before, can now be enabled.
  ASSERT_EQ(device->LightEnable(100, FALSE), D3D_OK);
  EXPECT_EQ(device->LightEnable(1000, TRUE), D3D_OK);
}

// Valid registers are 0 to 95, and a write has to fit as a whole or it is refused.
TEST_F(StateTest, ShaderConstantsHaveNinetySixRegisters) {
  MakeDevice();
  const float values[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  // 94 + 2 = 96 ends exactly at the limit; from 95 the same two registers would need 97.
  EXPECT_EQ(device->SetVertexShaderConstant(94, values, 2), D3D_OK);
  EXPECT_EQ(device->SetVertexShaderConstant(95, values, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetVertexShaderConstant(96, values, 1), D3DERR_INVALIDCALL);
  // The end wraps to 1 in 32 bits, so checking only start plus count would let this through.
  EXPECT_EQ(device->SetVertexShaderConstant(0xFFFFFFFF, values, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetVertexShaderConstant(0, nullptr, 1), D3DERR_INVALIDCALL);
  float read[2][4] = {};
  // Also shows that the refused write at 95 changed nothing: register 95 must still hold 5, 6, 7,
  // 8 and not the 1, 2, 3, 4 that a partial write would have left.
  ASSERT_EQ(device->GetVertexShaderConstant(94, read, 2), D3D_OK);
  EXPECT_EQ(std::memcmp(read, values, sizeof(values)), 0);
  EXPECT_EQ(device->GetVertexShaderConstant(95, read, 2), D3DERR_INVALIDCALL);
  // Filled with nonzero values so that the zero has to come from the device. Register 0 is also
  // where the second half of the wrapping write would have landed.
  float fresh[4] = {9, 9, 9, 9};
  ASSERT_EQ(device->GetVertexShaderConstant(0, fresh, 1), D3D_OK);
  EXPECT_EQ(fresh[0], 0.0f);  // registers start at zero
}

// SetVertexShader takes either a vertex format code or a handle from CreateVertexShader. The test
// checks both kinds, what replaces the current value, and what deletion does to it.
TEST_F(StateTest, VertexShaderHandlesAndFormatCodes) {
  MakeDevice();
  // Not 0, so the check shows that a new device reports no shader or format by writing it.
  DWORD handle = 1;
  ASSERT_EQ(device->GetVertexShader(&handle), D3D_OK);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(device->SetVertexShader(kLitVertexFvf), D3D_OK);
  EXPECT_EQ(device->SetVertexShader(D3DFVF_XYZB3 | D3DFVF_NORMAL), D3DERR_INVALIDCALL);  // vertex blending
  EXPECT_EQ(device->SetVertexShader(D3DFVF_NORMAL), D3DERR_INVALIDCALL);                 // no position
  EXPECT_EQ(device->SetVertexShader(D3DFVF_XYZ | 0x900), D3DERR_INVALIDCALL);            // nine texture sets
  // The lowest bit is set, so this is taken as a shader handle and not as a format code, and no
  // shader has been created yet.
  EXPECT_EQ(device->SetVertexShader(3), D3DERR_INVALIDCALL);                             // no such shader
  ASSERT_EQ(device->GetVertexShader(&handle), D3D_OK);
  // The four refused calls must leave the last accepted format in place.
  EXPECT_EQ(handle, static_cast<DWORD>(kLitVertexFvf));

  // A declaration without a function is fixed-function processing of the declared registers;
  // its constants load when it is set.
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
                               D3DVSD_CONST(10, 1), 0x3F800000, 0x40000000, 0x40400000, 0x40800000, D3DVSD_END()};
  DWORD shader = 0;
  ASSERT_EQ(device->CreateVertexShader(declaration, nullptr, &shader, 0), D3D_OK);
  // Bit 0 tells handles from format codes, which leave it clear; without it SetVertexShader could
  // not tell which kind it was given.
  EXPECT_EQ(shader & 1, 1u);
  DWORD second = 0;
  ASSERT_EQ(device->CreateVertexShader(declaration, nullptr, &second, D3DUSAGE_SOFTWAREPROCESSING), D3D_OK);
  // Creating from the same declaration again gives a separate shader with its own handle, not a
  // shared one.
  EXPECT_NE(second, shader);
  ASSERT_EQ(device->SetVertexShader(shader), D3D_OK);
  // The declaration stores its constants as float bits: 0x3F800000 is 1.0 and 0x40800000 is 4.0.
  // Setting the shader must have copied them into register 10.
  float c10[4] = {};
  ASSERT_EQ(device->GetVertexShaderConstant(10, c10, 1), D3D_OK);
  EXPECT_EQ(c10[0], 1.0f);
  EXPECT_EQ(c10[3], 4.0f);
  ASSERT_EQ(device->DeleteVertexShader(shader), D3D_OK);
  ASSERT_EQ(device->GetVertexShader(&handle), D3D_OK);
  EXPECT_EQ(handle, 0u);  // the shader in use went with its deletion
  // The handle is no longer valid after the first deletion. The next call shows that a format code
  // cannot be deleted either, although it can be set.
  EXPECT_EQ(device->DeleteVertexShader(shader), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DeleteVertexShader(kLitVertexFvf), D3DERR_INVALIDCALL);

  // Well formed apart from declaring a normal and no position, and so refused like the format code
  // without a position above.
  const DWORD noPosition[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_FLOAT3), D3DVSD_END()};
  EXPECT_EQ(device->CreateVertexShader(noPosition, nullptr, &shader, 0), D3DERR_INVALIDCALL);
  // The declaration worked before, so the usage flag is what is refused; software processing was
  // accepted above.
  EXPECT_EQ(device->CreateVertexShader(declaration, nullptr, &shader, D3DUSAGE_RENDERTARGET), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateVertexShader(nullptr, nullptr, &shader, 0), D3DERR_INVALIDCALL);
  const DWORD badFunction[] = {0xFFFE0200, 0x0000FFFF};  // vs.2.0
  // The declaration is valid here too, which leaves the function's version as the reason to
  // refuse.
  EXPECT_EQ(device->CreateVertexShader(declaration, badFunction, &shader, 0), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d8_test

namespace d3d8_test {
namespace {

// Each row changes one stage state from its default, and ValidateDevice must return the error that
// names that kind of state.
TEST_F(StateTest, ValidateDeviceNamesWhatTheStagesCannotDo) {
  MakeDevice();
  struct Case {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
    HRESULT expected;
  };
  // The argument rows rely on the defaults of stage 0: its colour operation reads both arguments
  // and its alpha operation reads the first, so a bad value there is in use and must be reported.
  const Case cases[] = {
      {0, D3DTSS_COLOROP, D3DTOP_MODULATE2X, D3D_OK},
      {0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP, D3DERR_UNSUPPORTEDCOLOROPERATION},
      {0, D3DTSS_ALPHAOP, D3DTOP_PREMODULATE, D3DERR_UNSUPPORTEDALPHAOPERATION},
      {0, D3DTSS_COLORARG2, 6, D3DERR_UNSUPPORTEDCOLORARG},
      {0, D3DTSS_COLORARG1, D3DTA_TEMP | D3DTA_COMPLEMENT, D3D_OK},
      {0, D3DTSS_ALPHAARG1, 7, D3DERR_UNSUPPORTEDALPHAARG},
      {0, D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC, D3DERR_UNSUPPORTEDTEXTUREFILTER},
      {1, D3DTSS_MAGFILTER, D3DTEXF_GAUSSIANCUBIC, D3D_OK},  // stage 1 is disabled: never looked at
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stage " << c.stage << " state " << c.type << " = " << c.value);
    // Saved and put back after each row so that it is the only change. Left in place, the
    // unsupported bump mapping operation would still be there to spoil the later rows.
    DWORD saved = 0;
    device->GetTextureStageState(c.stage, c.type, &saved);
    device->SetTextureStageState(c.stage, c.type, c.value);
    // Neither 1 nor 0, so both outcomes prove the count was written: one pass on success, 0 on
    // failure.
    DWORD passes = 7;
    EXPECT_EQ(device->ValidateDevice(&passes), c.expected);
    EXPECT_EQ(passes, SUCCEEDED(c.expected) ? 1u : 0u);
    device->SetTextureStageState(c.stage, c.type, saved);
  }
  EXPECT_EQ(device->ValidateDevice(nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d8_test
