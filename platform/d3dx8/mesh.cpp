// ID3DXMesh: a device, a vertex buffer, an index buffer and their counts. Subset 0 is the whole
// mesh; the generators here make single-subset meshes.
#include "platform/d3dx8/mesh.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace d3dx {
namespace {

// Lives by its reference count, which starts at one for the creator. The private destructor leaves
// Release as the way to end it, and the pointers are fixed at construction, so the methods use
// them without null checks.
class Mesh final : public ID3DXMesh {
 public:
  // Takes over one reference on each buffer and adds one on the device.
  Mesh(IDirect3DDevice8* device, IDirect3DVertexBuffer8* vertexBuffer, IDirect3DIndexBuffer8* indexBuffer,
       const MeshData& data)
      : device_(device),
        vertexBuffer_(vertexBuffer),
        indexBuffer_(indexBuffer),
        fvf_(data.fvf),
        vertexCount_(data.vertexCount),
        faceCount_(data.faceCount) {
    device_->AddRef();
  }

  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // Kept in a local because the object may be gone by the return. The atomic decrement lets just
    // one caller see zero.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // Binds format, vertices and indices, then draws, stopping at the first failure. The bindings
  // stay on the device afterwards. Other subset numbers succeed without drawing.
  HRESULT DrawSubset(DWORD attribId) override {
    if (attribId != 0) return D3D_OK;  // every face belongs to subset 0
    HRESULT hr = device_->SetVertexShader(fvf_);
    if (SUCCEEDED(hr)) hr = device_->SetStreamSource(0, vertexBuffer_, D3DXGetFVFVertexSize(fvf_));
    if (SUCCEEDED(hr)) hr = device_->SetIndices(indexBuffer_, 0);
    if (SUCCEEDED(hr)) hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertexCount_, 0, faceCount_);
    return hr;
  }

  DWORD GetNumFaces() override { return faceCount_; }
  DWORD GetNumVertices() override { return vertexCount_; }
  DWORD GetFVF() override { return fvf_; }
  // Has to agree with the D3DPOOL_MANAGED that CreateMesh asks for in both buffers.
  DWORD GetOptions() override { return D3DXMESH_MANAGED; }

  HRESULT GetDevice(IDirect3DDevice8** device) override { return Hand(device_, device); }
  HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** vertexBuffer) override { return Hand(vertexBuffer_, vertexBuffer); }
  HRESULT GetIndexBuffer(IDirect3DIndexBuffer8** indexBuffer) override { return Hand(indexBuffer_, indexBuffer); }

  HRESULT LockVertexBuffer(DWORD flags, BYTE** data) override {
    if (!data) return D3DERR_INVALIDCALL;
    // Offset and size both zero lock the whole buffer.
    return vertexBuffer_->Lock(0, 0, data, flags);
  }
  HRESULT UnlockVertexBuffer() override { return vertexBuffer_->Unlock(); }
  HRESULT LockIndexBuffer(DWORD flags, BYTE** data) override {
    if (!data) return D3DERR_INVALIDCALL;
    return indexBuffer_->Lock(0, 0, data, flags);
  }
  HRESULT UnlockIndexBuffer() override { return indexBuffer_->Unlock(); }

 private:
  // Gives back the references the constructor took over or added, the device after the buffers it
  // created.
  ~Mesh() override {
    indexBuffer_->Release();
    vertexBuffer_->Release();
    device_->Release();
  }

  // Hands out a new reference.
  template <typename T>
  static HRESULT Hand(T* object, T** out) {
    if (!out) return D3DERR_INVALIDCALL;
    object->AddRef();
    *out = object;
    return D3D_OK;
  }

  std::atomic<ULONG> references_{1};
  IDirect3DDevice8* const device_;
  IDirect3DVertexBuffer8* const vertexBuffer_;
  IDirect3DIndexBuffer8* const indexBuffer_;
  const DWORD fvf_;
  const UINT vertexCount_;
  const UINT faceCount_;
};

// Creates a buffer through `create` and copies `bytes` into it; on failure nothing is left alive.
template <typename Buffer, typename Create>
HRESULT CreateFilled(Create create, const void* source, UINT bytes, Buffer** buffer) {
  // Held locally so that the caller's pointer is written only once the buffer is filled.
  Buffer* created = nullptr;
  HRESULT hr = create(&created);
  if (FAILED(hr)) return hr;
  // Guards against a creation call that reports success but hands back nothing.
  if (!created) return E_FAIL;
  BYTE* data = nullptr;
  hr = created->Lock(0, bytes, &data, 0);
  if (SUCCEEDED(hr) && !data) hr = E_FAIL;
  if (FAILED(hr)) {
    created->Release();
    return hr;
  }
  std::memcpy(data, source, bytes);
  created->Unlock();
  *buffer = created;
  return D3D_OK;
}

}  // namespace

HRESULT CreateMesh(IDirect3DDevice8* device, const MeshData& data, ID3DXMesh** mesh) {
  if (!device || !mesh || !data.vertices || !data.indices || data.vertexCount == 0 || data.faceCount == 0) {
    return D3DERR_INVALIDCALL;
  }
  // Widened before multiplying, so that a large count cannot wrap to a small size and pass the
  // check below.
  const uint64_t vertexBytes = uint64_t{data.vertexCount} * D3DXGetFVFVertexSize(data.fvf);
  const uint64_t indexBytes = uint64_t{data.faceCount} * 3 * sizeof(WORD);
  // 16-bit indices reach vertices 0 to 65535, hence at most 65536 of them. The byte limits make
  // the later casts to UINT lossless: at 6 bytes a face, 715827882 faces come to 4294967292 bytes
  // and fit, and one more does not.
  if (data.vertexCount > 65536 || vertexBytes > UINT32_MAX || indexBytes > UINT32_MAX) return D3DERR_INVALIDCALL;

  IDirect3DVertexBuffer8* vertexBuffer = nullptr;
  HRESULT hr = CreateFilled(
      [&](IDirect3DVertexBuffer8** out) {
        return device->CreateVertexBuffer(static_cast<UINT>(vertexBytes), 0, data.fvf, D3DPOOL_MANAGED, out);
      },
      data.vertices, static_cast<UINT>(vertexBytes), &vertexBuffer);
  if (FAILED(hr)) return hr;
  IDirect3DIndexBuffer8* indexBuffer = nullptr;
  hr = CreateFilled(
      [&](IDirect3DIndexBuffer8** out) {
        return device->CreateIndexBuffer(static_cast<UINT>(indexBytes), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, out);
      },
      data.indices, static_cast<UINT>(indexBytes), &indexBuffer);
  if (FAILED(hr)) {
    // The mesh that would own the vertex buffer does not exist yet, so it is released by hand.
    vertexBuffer->Release();
    return hr;
  }
  // From here the mesh owns both buffer references. If the allocation fails the constructor has
  // not run, so they are still this function's to release.
  Mesh* created = new (std::nothrow) Mesh(device, vertexBuffer, indexBuffer, data);
  if (!created) {
    indexBuffer->Release();
    vertexBuffer->Release();
    return E_OUTOFMEMORY;
  }
  *mesh = created;
  return D3D_OK;
}

}  // namespace d3dx
