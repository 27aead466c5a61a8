// GetVertexShaderDeclaration and GetVertexShaderFunction hand back the tokens the shader was
// created from, through their end tokens: a null buffer asks for the size in bytes, a buffer
// that is too small is refused and left untouched with its size unchanged, and a shader made
// from a declaration alone has a function of size 0.
#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/d3d8/conformance/probe.h"

namespace d3d8_test {
namespace {

// A constant whose data holds the bit patterns of both end tokens, so that only a reader of the
// token grammar finds where the declaration ends.
const std::vector<DWORD> kDeclaration = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT4), D3DVSD_CONST(4, 1),
                                         0xFFFFFFFFu, 0x0000FFFFu, 0x3F800000u, 0u, D3DVSD_END()};
// vs.1.1; a one-DWORD comment holding the end token's bits; mov oPos, v0; end.
const std::vector<DWORD> kFunction = {D3DVS_VERSION(1, 1), 0x0001FFFEu, 0x0000FFFFu, 0x00000001u,
                                      0xC00F0000u, 0x90E40000u, 0x0000FFFFu};
const std::vector<DWORD> kFixedFunctionDeclaration = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
                                                      D3DVSD_END()};

using Query = HRESULT (IDirect3DDevice8::*)(DWORD, void*, DWORD*);

struct Shader {
  std::string name;
  const std::vector<DWORD>* declaration;
  const std::vector<DWORD>* function;  // null: fixed-function
};

using ShaderQueries = Probe;

TEST_F(ShaderQueries, GiveBackTheTokensTheShaderWasCreatedFrom) {
  const std::vector<DWORD> none;
  const Shader shaders[] = {
      {"with a function", &kDeclaration, &kFunction},
      {"fixed-function", &kFixedFunctionDeclaration, nullptr},
  };
  for (const Shader& s : shaders) {
    SCOPED_TRACE(s.name);
    DWORD handle = 0;
    ASSERT_EQ(device->CreateVertexShader(s.declaration->data(), s.function ? s.function->data() : nullptr, &handle, 0),
              D3D_OK);
    const struct {
      const char* name;
      Query query;
      const std::vector<DWORD>& expected;
    } queries[] = {
        {"declaration", &IDirect3DDevice8::GetVertexShaderDeclaration, *s.declaration},
        {"function", &IDirect3DDevice8::GetVertexShaderFunction, s.function ? *s.function : none},
    };
    for (const auto& q : queries) {
      SCOPED_TRACE(q.name);
      const DWORD bytes = static_cast<DWORD>(q.expected.size() * sizeof(DWORD));
      DWORD size = 12345;
      ASSERT_EQ((device->*q.query)(handle, nullptr, &size), D3D_OK);
      EXPECT_EQ(size, bytes);
      // A larger buffer takes the tokens; the size becomes theirs and the rest is untouched.
      std::vector<DWORD> buffer(q.expected.size() + 2, 0xCDCDCDCDu);
      size = static_cast<DWORD>(buffer.size() * sizeof(DWORD));
      ASSERT_EQ((device->*q.query)(handle, buffer.data(), &size), D3D_OK);
      EXPECT_EQ(size, bytes);
      EXPECT_EQ(std::vector<DWORD>(buffer.begin(), buffer.begin() + q.expected.size()), q.expected);
      EXPECT_EQ(buffer[q.expected.size()], 0xCDCDCDCDu);
    }
    EXPECT_EQ(device->DeleteVertexShader(handle), D3D_OK);
  }
}

TEST_F(ShaderQueries, MisuseIsRefusedAndWritesNothing) {
  DWORD handle = 0;
  ASSERT_EQ(device->CreateVertexShader(kDeclaration.data(), kFunction.data(), &handle, 0), D3D_OK);
  DWORD deleted = 0;
  ASSERT_EQ(device->CreateVertexShader(kDeclaration.data(), kFunction.data(), &deleted, 0), D3D_OK);
  ASSERT_EQ(device->DeleteVertexShader(deleted), D3D_OK);
  const DWORD tooSmall = static_cast<DWORD>(kFunction.size() * sizeof(DWORD)) - 1;
  struct Case {
    std::string name;
    DWORD handle;
    bool withBuffer;
    DWORD size;
    bool sizePointer;
  };
  const Case cases[] = {
      {"handle 0", 0, false, 77, true},
      {"a vertex format, not a shader", D3DFVF_XYZ | D3DFVF_DIFFUSE, false, 77, true},
      {"a handle never made", handle + 2, false, 77, true},
      {"a deleted shader", deleted, false, 77, true},
      {"no size pointer", handle, true, 0, false},
      {"a buffer one byte too small", handle, true, tooSmall, true},
      {"a buffer of size 0", handle, true, 0, true},
  };
  for (Query query : {&IDirect3DDevice8::GetVertexShaderDeclaration, &IDirect3DDevice8::GetVertexShaderFunction}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<DWORD> buffer(16, 0xCDCDCDCDu);
      DWORD size = c.size;
      EXPECT_EQ((device->*query)(c.handle, c.withBuffer ? buffer.data() : nullptr, c.sizePointer ? &size : nullptr),
                D3DERR_INVALIDCALL);
      EXPECT_EQ(size, c.size);
      EXPECT_EQ(buffer, std::vector<DWORD>(16, 0xCDCDCDCDu));
    }
  }
}

}  // namespace
}  // namespace d3d8_test
