// D3DXAssembleShader and D3DXAssembleShaderFromFileA: preprocess, assemble, and hand the tokens,
// the def constants and the error text back in ID3DXBuffers.
//
// Output choices: the function holds no comment tokens, also with D3DXASM_DEBUG. def constants
// leave only through the constants buffer, as D3DVSD_CONST(n, 1) tokens each followed by the four
// floats, without a D3DVSD_END, so that the fragment can be inserted before a declaration's own
// end token; a shader without def gives an empty constants buffer. Running out of memory is
// E_OUTOFMEMORY.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/d3dx8/assembler/assembler.h"
#include "platform/d3dx8/assembler/preprocessor.h"
#include "platform/d3dx8/d3dx8.h"

namespace {

HRESULT MakeBuffer(const void* data, size_t size, ID3DXBuffer** buffer) {
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(size), buffer);
  if (FAILED(hr)) return hr;
  if (size > 0) std::memcpy((*buffer)->GetBufferPointer(), data, size);
  return D3D_OK;
}

void ClearOutputs(ID3DXBuffer** constants, ID3DXBuffer** compiledShader, ID3DXBuffer** errors) {
  if (constants != nullptr) *constants = nullptr;
  if (compiledShader != nullptr) *compiledShader = nullptr;
  if (errors != nullptr) *errors = nullptr;
}

HRESULT Finish(const std::vector<d3dx::SourceLine>& lines, DWORD flags, d3dx::Diagnostics& diagnostics,
               ID3DXBuffer** constants, ID3DXBuffer** compiledShader, ID3DXBuffer** errors) {
  d3dx::AssembledShader shader;
  if (!diagnostics.failed()) d3dx::AssembleLines(lines, flags, diagnostics, &shader);
  if (diagnostics.failed()) {
    if (errors != nullptr) {
      const std::string& text = diagnostics.text();
      MakeBuffer(text.c_str(), text.size() + 1, errors);  // with its NUL
    }
    return D3DXERR_INVALIDDATA;
  }
  if (compiledShader != nullptr) {
    HRESULT hr = MakeBuffer(shader.function.data(), shader.function.size() * sizeof(DWORD), compiledShader);
    if (FAILED(hr)) return hr;
  }
  if (constants != nullptr) {
    HRESULT hr = MakeBuffer(shader.constants.data(), shader.constants.size() * sizeof(DWORD), constants);
    if (FAILED(hr)) {
      if (compiledShader != nullptr && *compiledShader != nullptr) {
        (*compiledShader)->Release();
        *compiledShader = nullptr;
      }
      return hr;
    }
  }
  return D3D_OK;
}

}  // namespace

HRESULT D3DXAssembleShader(LPCVOID srcData, UINT srcDataLen, DWORD flags, ID3DXBuffer** constants,
                           ID3DXBuffer** compiledShader, ID3DXBuffer** compilationErrors) try {
  ClearOutputs(constants, compiledShader, compilationErrors);
  if (srcData == nullptr && srcDataLen != 0) return D3DERR_INVALIDCALL;
  d3dx::Diagnostics diagnostics;
  std::vector<d3dx::SourceLine> lines;
  if (srcDataLen > d3dx::kMaxSourceBytes) {
    diagnostics.AddFile("memory");
    diagnostics.Error(0, 1, "source too large (1 MB at most)");
  } else {
    // Includes from memory source are looked up in the working directory.
    d3dx::Preprocessor preprocessor(diagnostics);
    preprocessor.Run(std::string_view(static_cast<const char*>(srcData), srcDataLen), "memory", "", &lines);
  }
  return Finish(lines, flags, diagnostics, constants, compiledShader, compilationErrors);
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

HRESULT D3DXAssembleShaderFromFileA(LPCSTR srcFile, DWORD flags, ID3DXBuffer** constants,
                                    ID3DXBuffer** compiledShader, ID3DXBuffer** compilationErrors) try {
  ClearOutputs(constants, compiledShader, compilationErrors);
  if (srcFile == nullptr) return D3DERR_INVALIDCALL;
  const std::string path(srcFile);
  d3dx::Diagnostics diagnostics;
  std::vector<d3dx::SourceLine> lines;
  std::string text;
  std::string failure;
  if (!d3dx::ReadSourceFile(path, &text, &failure)) {
    diagnostics.AddFile(path);
    diagnostics.Error(0, 1, failure);
  } else {
    const size_t slash = path.find_last_of('/');
    d3dx::Preprocessor preprocessor(diagnostics);
    preprocessor.Run(text, path, slash == std::string::npos ? std::string() : path.substr(0, slash), &lines);
  }
  return Finish(lines, flags, diagnostics, constants, compiledShader, compilationErrors);
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}
