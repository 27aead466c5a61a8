// A declaration for fixed-function processing (no shader function) whose normal is not three
// floats is refused by CreateVertexShader; a shader function may read its v3 in any type.
#include <string>

#include "platform/d3dx8/d3dx8.h"
#include "tests/platform/d3d8/conformance/probe.h"

namespace d3d8_test {
namespace {

// Tries CreateVertexShader on declarations that differ only in the type given to the normal, with
// and without a shader function, and compares the result with the one in the table. The normal's
// register, D3DVSDE_NORMAL, is register 3, which is why the assembled shader reads v3.
struct Case {
  std::string name;
  DWORD normalType;
  bool withFunction;
  HRESULT result;
};

using FixedFunctionDeclaration = Probe;

TEST_F(FixedFunctionDeclaration, TheNormalMustBeThreeFloats) {
  const Case cases[] = {
      {"FLOAT3 normal", D3DVSDT_FLOAT3, false, D3D_OK},
      {"FLOAT2 normal", D3DVSDT_FLOAT2, false, D3DERR_INVALIDCALL},
      {"FLOAT4 normal", D3DVSDT_FLOAT4, false, D3DERR_INVALIDCALL},
      {"D3DCOLOR normal", D3DVSDT_D3DCOLOR, false, D3DERR_INVALIDCALL},
      {"FLOAT2 in v3 of a shader", D3DVSDT_FLOAT2, true, D3D_OK},
      {"D3DCOLOR in v3 of a shader", D3DVSDT_D3DCOLOR, true, D3D_OK},
  };
  const char source[] = "vs.1.1\nmov oPos, v0\nmov oD0, v3\n";
  ID3DXBuffer* code = nullptr;
  ASSERT_EQ(D3DXAssembleShader(source, sizeof(source) - 1, 0, nullptr, &code, nullptr), D3D_OK);
  // Points into the buffer owned by `code`, which therefore has to outlive the loop.
  const DWORD* function = static_cast<const DWORD*>(code->GetBufferPointer());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
                                 D3DVSD_REG(D3DVSDE_NORMAL, c.normalType), D3DVSD_END()};
    DWORD handle = 0;
    EXPECT_EQ(device->CreateVertexShader(declaration, c.withFunction ? function : nullptr, &handle, 0), c.result);
    // Decided by the expected result: a refused declaration yields no handle to delete, and an
    // accepted one must give a handle that can be deleted.
    if (SUCCEEDED(c.result)) {
      EXPECT_EQ(device->DeleteVertexShader(handle), D3D_OK);
    }
  }
  code->Release();
}

}  // namespace
}  // namespace d3d8_test
