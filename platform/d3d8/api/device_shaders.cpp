// IDirect3DDevice8: vertex shader handles, vertex formats and the shader constants. Creating a
// shader and setting a vertex format build tables: running out of memory for them is the call's
// failure result.
#include <cstring>
#include <new>

#include "platform/d3d8/api/device.h"

namespace d3d8 {
namespace {

// Shader handles are odd, vertex format codes never are (bit 0 is reserved in them).
bool IsShaderHandle(DWORD handle) { return (handle & 1) != 0; }

// GetVertexShaderDeclaration and GetVertexShaderFunction: a null buffer asks for the size in
// bytes; a buffer the size says is too small is refused and left as it is (the platform answers
// D3DERR_INVALIDCALL there, not the D3DERR_MOREDATA its documentation names).
HRESULT CopyTokens(const std::vector<DWORD>& tokens, void* data, DWORD* sizeOfData) {
  if (sizeOfData == nullptr) return D3DERR_INVALIDCALL;
  const DWORD size = static_cast<DWORD>(tokens.size() * sizeof(DWORD));
  if (data != nullptr) {
    if (*sizeOfData < size) return D3DERR_INVALIDCALL;
    if (size != 0) std::memcpy(data, tokens.data(), size);
  }
  *sizeOfData = size;
  return D3D_OK;
}

// A declaration fixed-function processing can read: it has a position, and a normal, if any,
// is three floats (the platform refuses any other normal).
bool FitsFixedFunction(const shader::Declaration& declaration, const InputLayout& layout) {
  if (((layout.registerMask >> kPositionRegister) & 1) == 0) return false;
  for (const shader::StreamElement& element : declaration.elements) {
    if (element.reg == kNormalRegister && element.dataType != D3DVSDT_FLOAT3) return false;
  }
  return true;
}

}  // namespace

HRESULT Device::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) try {
  if (declaration == nullptr || handle == nullptr) return D3DERR_INVALIDCALL;
  if ((usage & ~static_cast<DWORD>(D3DUSAGE_SOFTWAREPROCESSING)) != 0) return D3DERR_INVALIDCALL;
  auto shader = std::make_unique<VertexShader>();
  if (HRESULT hr = shader::ParseDeclaration(declaration, &shader->declaration); FAILED(hr)) return hr;
  if (!LayoutFromDeclaration(shader->declaration, &shader->layout)) return D3DERR_INVALIDCALL;
  shader->declarationTokens.assign(declaration, declaration + shader->declaration.tokenCount);
  if (function != nullptr) {
    if (HRESULT hr = shader::CreateProgram(function, shader->declaration, &shader->program); FAILED(hr)) return hr;
    shader->functionTokens.assign(function, function + shader::FunctionTokenCount(*shader->program));
  } else if (!FitsFixedFunction(shader->declaration, shader->layout)) {
    return D3DERR_INVALIDCALL;
  }
  if (nextShaderHandle_ == 0xFFFFFFFFu) return D3DERR_OUTOFVIDEOMEMORY;
  shaders_.emplace(nextShaderHandle_, std::move(shader));
  *handle = nextShaderHandle_;
  nextShaderHandle_ += 2;
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

HRESULT Device::SetVertexShader(DWORD handle) try {
  if (IsShaderHandle(handle)) {
    auto found = shaders_.find(handle);
    if (found == shaders_.end()) return D3DERR_INVALIDCALL;
    for (const shader::ConstantLoad& load : found->second->declaration.constants) {
      if (load.reg < static_cast<UINT>(shader::kConstantRegisters)) std::memcpy(constants_[load.reg], load.value, sizeof(load.value));
    }
  } else if (handle != 0) {
    InputLayout layout;
    if (!LayoutFromFvf(handle, &layout)) return D3DERR_INVALIDCALL;
    fvfLayout_ = std::move(layout);
  }
  // 0 is the state of a new device: nothing to draw with, yet a value a caller may restore.
  currentShader_ = handle;
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

HRESULT Device::GetVertexShader(DWORD* handle) {
  if (handle == nullptr) return D3DERR_INVALIDCALL;
  *handle = currentShader_;
  return D3D_OK;
}

HRESULT Device::DeleteVertexShader(DWORD handle) {
  if (!IsShaderHandle(handle) || shaders_.erase(handle) == 0) return D3DERR_INVALIDCALL;
  if (currentShader_ == handle) currentShader_ = 0;
  return D3D_OK;
}

HRESULT Device::SetVertexShaderConstant(DWORD registerIndex, const void* constantData, DWORD constantCount) {
  if (static_cast<uint64_t>(registerIndex) + constantCount > static_cast<uint64_t>(shader::kConstantRegisters)) {
    return D3DERR_INVALIDCALL;
  }
  if (constantCount == 0) return D3D_OK;
  if (constantData == nullptr) return D3DERR_INVALIDCALL;
  std::memcpy(constants_[registerIndex], constantData, sizeof(float) * 4 * constantCount);
  return D3D_OK;
}

HRESULT Device::GetVertexShaderConstant(DWORD registerIndex, void* constantData, DWORD constantCount) {
  if (static_cast<uint64_t>(registerIndex) + constantCount > static_cast<uint64_t>(shader::kConstantRegisters)) {
    return D3DERR_INVALIDCALL;
  }
  if (constantCount == 0) return D3D_OK;
  if (constantData == nullptr) return D3DERR_INVALIDCALL;
  std::memcpy(constantData, constants_[registerIndex], sizeof(float) * 4 * constantCount);
  return D3D_OK;
}

HRESULT Device::GetVertexShaderDeclaration(DWORD handle, void* data, DWORD* sizeOfData) {
  auto found = shaders_.find(handle);
  if (found == shaders_.end()) return D3DERR_INVALIDCALL;
  return CopyTokens(found->second->declarationTokens, data, sizeOfData);
}

// A shader made from a declaration alone has no function: its size is 0.
HRESULT Device::GetVertexShaderFunction(DWORD handle, void* data, DWORD* sizeOfData) {
  auto found = shaders_.find(handle);
  if (found == shaders_.end()) return D3DERR_INVALIDCALL;
  return CopyTokens(found->second->functionTokens, data, sizeOfData);
}

HRESULT Device::CurrentVertexPath(const InputLayout** layout, const shader::Program** program) const {
  if (currentShader_ == 0) return D3DERR_INVALIDCALL;
  if (IsShaderHandle(currentShader_)) {
    const VertexShader& shader = *shaders_.at(currentShader_);
    *layout = &shader.layout;
    *program = shader.program.get();
  } else {
    *layout = &fvfLayout_;
    *program = nullptr;
  }
  return D3D_OK;
}

}  // namespace d3d8
