#include "fake_device.h"

#include <cstring>
#include <type_traits>

namespace fake {

template <typename Interface, typename Desc>
Buffer<Interface, Desc>::Buffer(IDirect3DDevice8* device, UINT length, DWORD usage, D3DFORMAT format, DWORD fvf,
                                D3DPOOL pool, int* alive)
    : bytes(length),
      pool(pool),
      format(format),
      fvf(fvf),
      usage(usage),
      type(std::is_same_v<Interface, IDirect3DVertexBuffer8> ? D3DRTYPE_VERTEXBUFFER : D3DRTYPE_INDEXBUFFER),
      device_(device),
      alive_(alive) {
  ++*alive_;
}

template <typename Interface, typename Desc>
ULONG Buffer<Interface, Desc>::Release() {
  const ULONG left = --references;
  if (left == 0) {
    --*alive_;
    delete this;
  }
  return left;
}

template <typename Interface, typename Desc>
HRESULT Buffer<Interface, Desc>::GetDevice(IDirect3DDevice8** device) {
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

template <typename Interface, typename Desc>
HRESULT Buffer<Interface, Desc>::Lock(UINT offset, UINT size, BYTE** data, DWORD) {
  if (!data || locked || offset > bytes.size() || size > bytes.size() - offset) return D3DERR_INVALIDCALL;
  locked = true;
  *data = bytes.data() + offset;
  return D3D_OK;
}

template <typename Interface, typename Desc>
HRESULT Buffer<Interface, Desc>::Unlock() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  return D3D_OK;
}

template <typename Interface, typename Desc>
HRESULT Buffer<Interface, Desc>::GetDesc(Desc* desc) {
  *desc = Desc{};
  desc->Format = format;
  desc->Type = type;
  desc->Usage = usage;
  desc->Pool = pool;
  desc->Size = static_cast<UINT>(bytes.size());
  if constexpr (std::is_same_v<Desc, D3DVERTEXBUFFER_DESC>) desc->FVF = fvf;
  return D3D_OK;
}

template class Buffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
template class Buffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

Surface::Surface(UINT width, UINT height, D3DFORMAT format, INT pitch)
    : width(width), height(height), format(format), pitch(pitch), bytes(static_cast<size_t>(pitch) * height, 0xCD) {}

ULONG Surface::Release() {
  const ULONG left = --references;
  if (left == 0) delete this;
  return left;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
  *desc = D3DSURFACE_DESC{};
  desc->Format = format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Pool = D3DPOOL_SYSTEMMEM;
  desc->Size = static_cast<UINT>(bytes.size());
  desc->Width = width;
  desc->Height = height;
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD) {
  if (!lockedRect || locked || failLock) return D3DERR_INVALIDCALL;
  size_t offset = 0;
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(width) ||
        rect->bottom > static_cast<LONG>(height) || rect->left >= rect->right || rect->top >= rect->bottom) {
      return D3DERR_INVALIDCALL;
    }
    const int bytesPerPixel = format == D3DFMT_R5G6B5 ? 2 : 4;
    offset = static_cast<size_t>(rect->top) * pitch + static_cast<size_t>(rect->left) * bytesPerPixel;
  }
  locked = true;
  ++lockCount;
  lockedRect->Pitch = pitch;
  lockedRect->pBits = bytes.data() + offset;
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer8** vertexBuffer) {
  calls.push_back("CreateVertexBuffer " + std::to_string(length) + " " + std::to_string(fvf) + " " +
                  std::to_string(pool));
  if (failVertexBuffers || !vertexBuffer || length == 0) return D3DERR_INVALIDCALL;
  *vertexBuffer = new VertexBuffer(this, length, usage, D3DFMT_VERTEXDATA, fvf, pool, &aliveBuffers);
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer8** indexBuffer) {
  calls.push_back("CreateIndexBuffer " + std::to_string(length) + " " + std::to_string(format) + " " +
                  std::to_string(pool));
  if (failIndexBuffers || !indexBuffer || length == 0) return D3DERR_INVALIDCALL;
  *indexBuffer = new IndexBuffer(this, length, usage, format, 0, pool, &aliveBuffers);
  return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, UINT minIndex, UINT numVertices,
                                     UINT startIndex, UINT primitiveCount) {
  calls.push_back("DrawIndexedPrimitive " + std::to_string(primitiveType) + " " + std::to_string(minIndex) + " " +
                  std::to_string(numVertices) + " " + std::to_string(startIndex) + " " +
                  std::to_string(primitiveCount));
  return D3D_OK;
}

HRESULT Device::SetVertexShader(DWORD handle) {
  calls.push_back("SetVertexShader " + std::to_string(handle));
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) {
  calls.push_back("SetStreamSource " + std::to_string(streamNumber) + " " + std::to_string(stride));
  if (streamNumber == 0) {
    stream0 = streamData;
    stream0Stride = stride;
  }
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) {
  calls.push_back("SetIndices " + std::to_string(baseVertexIndex));
  indices = indexData;
  return D3D_OK;
}

}  // namespace fake
