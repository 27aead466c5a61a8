// libFuzzer target: arbitrary bytes as shader assembly source. The first byte picks the flags
// (validation on or off); the rest is the source text. Any input must end in a result code.
#include <cstddef>
#include <cstdint>

#include "platform/d3dx8/d3dx8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const DWORD flags = (data[0] & 1) ? D3DXASM_SKIPVALIDATION : 0;
  ID3DXBuffer* constants = nullptr;
  ID3DXBuffer* function = nullptr;
  ID3DXBuffer* errors = nullptr;
  const HRESULT hr =
      D3DXAssembleShader(data + 1, static_cast<UINT>(size - 1), flags, &constants, &function, &errors);
  if (SUCCEEDED(hr)) {
    // A successful assembly always ends in the end token.
    const auto* tokens = static_cast<const DWORD*>(function->GetBufferPointer());
    const DWORD count = function->GetBufferSize() / sizeof(DWORD);
    if (count < 2 || tokens[count - 1] != 0x0000FFFF) __builtin_trap();
  } else if (hr == D3DXERR_INVALIDDATA && errors == nullptr) {
    __builtin_trap();  // a failed assembly always explains itself
  }
  if (constants != nullptr) constants->Release();
  if (function != nullptr) function->Release();
  if (errors != nullptr) errors->Release();
  return 0;
}
