// Runs the assembler on text or a file and returns what it handed back, buffers released.
#pragma once

#include <string>
#include <vector>

#include "platform/d3dx8/d3dx8.h"

namespace assembler_test {

// hadFunction and hadConstants tell a buffer that was returned empty from one that was not
// returned at all; the vectors look the same in both cases. hr starts as a failure so that an
// unfilled Result cannot pass for success.
struct Result {
  HRESULT hr = E_FAIL;
  std::vector<DWORD> function;
  std::vector<DWORD> constants;
  std::string errors;        // up to the NUL
  DWORD errorBytes = 0;      // the error buffer's size, NUL included
  bool errorTerminated = false;
  bool hadFunction = false;
  bool hadConstants = false;
};

// Takes over the caller's reference to each buffer: the contents are copied out first, then the
// buffer is released, so the pointers must not be used afterwards. Null buffers leave their fields
// at the defaults.
inline Result Collect(HRESULT hr, ID3DXBuffer* function, ID3DXBuffer* constants, ID3DXBuffer* errors) {
  Result result;
  result.hr = hr;
  if (function != nullptr) {
    result.hadFunction = true;
    const DWORD* t = static_cast<const DWORD*>(function->GetBufferPointer());
    // GetBufferSize counts bytes, so 20 bytes become 5 tokens.
    result.function.assign(t, t + function->GetBufferSize() / sizeof(DWORD));
    function->Release();
  }
  if (constants != nullptr) {
    result.hadConstants = true;
    const DWORD* t = static_cast<const DWORD*>(constants->GetBufferPointer());
    result.constants.assign(t, t + constants->GetBufferSize() / sizeof(DWORD));
    constants->Release();
  }
  if (errors != nullptr) {
    const char* text = static_cast<const char*>(errors->GetBufferPointer());
    result.errorBytes = errors->GetBufferSize();
    // The size test comes first so that an empty buffer is never indexed at -1.
    result.errorTerminated = result.errorBytes > 0 && text[result.errorBytes - 1] == '\0';
    result.errors.assign(text, result.errorTerminated ? result.errorBytes - 1 : result.errorBytes);
    errors->Release();
  }
  return result;
}

inline Result Assemble(const std::string& source, DWORD flags = 0) {
  ID3DXBuffer* function = nullptr;
  ID3DXBuffer* constants = nullptr;
  ID3DXBuffer* errors = nullptr;
  // The API takes constants before function, while Collect takes function first; both are
  // ID3DXBuffer pointers, so the compiler would not notice a swap.
  const HRESULT hr = D3DXAssembleShader(source.data(), static_cast<UINT>(source.size()), flags, &constants, &function,
                                        &errors);
  return Collect(hr, function, constants, errors);
}

inline Result AssembleFile(const std::string& path, DWORD flags = 0) {
  ID3DXBuffer* function = nullptr;
  ID3DXBuffer* constants = nullptr;
  ID3DXBuffer* errors = nullptr;
  const HRESULT hr = D3DXAssembleShaderFromFileA(path.c_str(), flags, &constants, &function, &errors);
  return Collect(hr, function, constants, errors);
}

}  // namespace assembler_test
