// Vertex shaders through the device: CreateVertexShader with an assembled function and its def
// constants spliced into the declaration, then a draw whose pixels show the shader ran.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx8/d3dx8.h"
#include "tests/platform/d3d8/api/device_fixture.h"

namespace {

using d3d8_test::DeviceTest;

// Takes vertex shaders from source text to pixels: assemble, create on the device, draw one
// triangle over the whole target, read back a pixel. Assemble returns the function and its def
// constants as separate token vectors, and a test places the constants in the declaration ahead of
// the end token. DrawFullScreen needs MakeDevice to have run first, and sets the texture stage so
// that the pixel shows the shader's diffuse output. The last test checks that creation fails when
// the function does not fit the declaration or never writes oPos.
struct Assembled {
  std::vector<DWORD> function;
  std::vector<DWORD> constants;
};

Assembled Assemble(const std::string& source) {
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* constants = nullptr;
  Assembled result;
  // EXPECT is used because gtest's ASSERT macros return without a value and cannot be used in a
  // function that returns one. The null check below therefore has to stop a failed assembly from
  // being dereferenced.
  EXPECT_EQ(D3DXAssembleShader(source.data(), static_cast<UINT>(source.size()), 0, &constants, &code, nullptr), D3D_OK);
  if (code == nullptr || constants == nullptr) return result;
  const DWORD* f = static_cast<const DWORD*>(code->GetBufferPointer());
  // Buffer sizes are in bytes, hence the division by 4. The tokens are copied, so they outlive the
  // buffers released below.
  result.function.assign(f, f + code->GetBufferSize() / 4);
  const DWORD* c = static_cast<const DWORD*>(constants->GetBufferPointer());
  result.constants.assign(c, c + constants->GetBufferSize() / 4);
  code->Release();
  constants->Release();
  return result;
}

class DeviceShader : public DeviceTest {
 protected:
  // One triangle over the whole 64 x 48 target in clip space.
  void DrawFullScreen(DWORD shader) {
    // The long edge runs along x + y = 2 and touches the corner (1, 1), so one triangle covers the
    // square from -1 to 1. The declaration loads FLOAT3, which sets w to 1, so a plain mov to oPos
    // gives a finished clip position.
    const float vertices[3][3] = {{-1, -1, 0.5f}, {-1, 3, 0.5f}, {3, -1, 0.5f}};
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof vertices, 0, 0, D3DPOOL_MANAGED, &buffer), D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices, sizeof vertices);
    buffer->Unlock();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Stage 0 passes the diffuse colour through unchanged, so the pixel can be compared directly
    // with what the shader wrote to oD0.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // The target is cleared to green, so a draw that does nothing leaves red at 0 and fails the
    // checks for red 255.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->SetVertexShader(shader), D3D_OK);
    // The stride of 12 must match the single FLOAT3 in the tests' declarations.
    device->SetStreamSource(0, buffer, 12);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    device->EndScene();
    // Unbinds the stream before the local reference is released, so the device is not left
    // pointing at this buffer.
    device->SetStreamSource(0, nullptr, 0);
    buffer->Release();
  }
};

TEST_F(DeviceShader, DefConstantsSplicedIntoTheDeclarationColourTheDraw) {
  MakeDevice();
  const Assembled shader = Assemble(
      "vs.1.1\n"
      "def c20, 1.0, 0.5, 0.0, 1.0\n"
      "mov oPos, v0\n"
      "mov oD0, c20\n");
  // One CONST token for c20 plus its four floats. The fragment is already in declaration format,
  // so it can be inserted as it stands.
  ASSERT_EQ(shader.constants.size(), 5u);
  std::vector<DWORD> declaration = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3)};
  declaration.insert(declaration.end(), shader.constants.begin(), shader.constants.end());
  // The end token has to come last: parsing stops there, and constants placed after it would never
  // be loaded.
  declaration.push_back(D3DVSD_END());
  DWORD handle = 0;
  ASSERT_EQ(device->CreateVertexShader(declaration.data(), shader.function.data(), &handle,
                                       D3DUSAGE_SOFTWAREPROCESSING),
            D3D_OK);
  DrawFullScreen(handle);
  const uint32_t pixel = BackBufferPixel(32, 24);
  SCOPED_TRACE(testing::Message() << std::hex << pixel);
  EXPECT_EQ(d3d8_test::Red(pixel), 255);
  // 0.5 * 255 is 127.5, so the tolerance of 1 accepts rounding either way.
  EXPECT_NEAR(d3d8_test::Green(pixel), 128, 1);
  EXPECT_EQ(d3d8_test::Blue(pixel), 0);
  EXPECT_EQ(device->DeleteVertexShader(handle), D3D_OK);
}

TEST_F(DeviceShader, ConstantsSetByTheApplicationReachTheShader) {
  MakeDevice();
  const Assembled shader = Assemble("vs.1.1\nmov oPos, v0\nmov oD0, c4.zyxw\n");
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  DWORD handle = 0;
  ASSERT_EQ(device->CreateVertexShader(declaration, shader.function.data(), &handle, D3DUSAGE_SOFTWAREPROCESSING),
            D3D_OK);
  // The swizzle .zyxw turns (0, 0, 1, 1) into (1, 0, 0, 1), which is red. Without it the pixel
  // would be blue, so the test covers the swizzle as well as the constant.
  const float c4[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  ASSERT_EQ(device->SetVertexShaderConstant(4, c4, 1), D3D_OK);
  DrawFullScreen(handle);
  const uint32_t pixel = BackBufferPixel(10, 10);
  EXPECT_EQ(d3d8_test::Red(pixel), 255);
  EXPECT_EQ(d3d8_test::Green(pixel), 0);
  EXPECT_EQ(d3d8_test::Blue(pixel), 0);
}

TEST_F(DeviceShader, CreateVertexShaderRefusesAMismatch) {
  MakeDevice();
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  const char* sources[] = {
      "vs.1.1\nmov oPos, v0\nmov oD0, v1\n",  // v1 is not declared
      "vs.1.1\nmov r0, v0\n",                 // no oPos
  };
  for (const char* source : sources) {
    ID3DXBuffer* code = nullptr;
    // Skipping validation lets the assembler emit these faulty functions, so that the refusal
    // under test comes from CreateVertexShader.
    ASSERT_EQ(D3DXAssembleShader(source, static_cast<UINT>(strlen(source)), D3DXASM_SKIPVALIDATION, nullptr, &code,
                                 nullptr),
              D3D_OK);
    DWORD handle = 0;
    EXPECT_EQ(device->CreateVertexShader(declaration, static_cast<const DWORD*>(code->GetBufferPointer()), &handle,
                                         D3DUSAGE_SOFTWAREPROCESSING),
              D3DERR_INVALIDCALL)
        << source;
    code->Release();
  }
}

}  // namespace
