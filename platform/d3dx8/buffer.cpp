// ID3DXBuffer: a reference-counted block of bytes, the way D3DX hands back shader tokens,
// constants and error text.
#include <cstring>
#include <new>

#include "platform/d3d8/api/ref_counted.h"
#include "platform/d3dx8/d3dx8.h"

namespace d3dx {

namespace {

class Buffer final : public d3d8::RefCounted<ID3DXBuffer> {
 public:
  // Zero-filled; a zero-sized buffer still has a valid (non-null) pointer.
  explicit Buffer(DWORD size) : bytes_(new (std::nothrow) BYTE[size == 0 ? 1 : size]()), size_(size) {}
  ~Buffer() override { delete[] bytes_; }

  bool ok() const { return bytes_ != nullptr; }
  void* GetBufferPointer() override { return bytes_; }
  DWORD GetBufferSize() override { return size_; }

 private:
  BYTE* bytes_;
  DWORD size_;
};

}  // namespace

}  // namespace d3dx

HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer** buffer) {
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  auto* created = new (std::nothrow) d3dx::Buffer(numBytes);
  if (created == nullptr) return E_OUTOFMEMORY;
  if (!created->ok()) {
    created->Release();
    return E_OUTOFMEMORY;
  }
  *buffer = created;
  return D3D_OK;
}
