// IDirect3DVertexBuffer8 and IDirect3DIndexBuffer8 over one bounds-checked storage.
#include <new>

#include "platform/d3d8/api/resources.h"
#include "platform/d3d8/vertex/input_assembly.h"

namespace d3d8 {
namespace {

// The only usage bits either kind of buffer accepts; Create refuses a request with any other bit
// set.
constexpr DWORD kBufferUsage = D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP |
                               D3DUSAGE_POINTS | D3DUSAGE_DYNAMIC;
// Keeps one allocation sane: 256 MiB.
constexpr UINT kMaxBufferLength = 256u << 20;

bool ValidPool(D3DPOOL pool) { return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM; }

}  // namespace

// Hands out a pointer into the storage itself, with no copy. On a bad range *data is left null and
// the lock count unchanged.
HRESULT BufferStorage::Lock(UINT offset, UINT size, BYTE** data) {
  if (data == nullptr) return D3DERR_INVALIDCALL;
  *data = nullptr;
  // Summed in 64 bits, since a 32-bit sum could wrap and pass the check: offset 0xFFFFFFFF plus
  // size 2 would come out as 1.
  uint64_t end = static_cast<uint64_t>(offset) + size;
  // Size 0 locks from the offset to the end.
  if (offset > bytes_.size() || end > bytes_.size()) return D3DERR_INVALIDCALL;
  *data = bytes_.data() + offset;
  // Locks nest, so each successful Lock needs its own Unlock; one Unlock too many fails and leaves
  // the count at zero.
  ++lockCount_;
  return D3D_OK;
}

HRESULT BufferStorage::Unlock() {
  if (lockCount_ == 0) return D3DERR_INVALIDCALL;
  --lockCount_;
  return D3D_OK;
}

VertexBuffer::VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : DeviceChild(device), storage_(length), usage_(usage), fvf_(fvf), pool_(pool) {}

VertexBuffer* VertexBuffer::Create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   HRESULT* result) {
  *result = D3DERR_INVALIDCALL;
  // Bad arguments are reported ahead of an excessive length: a buffer over the limit with an
  // invalid pool gets D3DERR_INVALIDCALL, not the out-of-memory result.
  if (length == 0 || (usage & ~kBufferUsage) != 0 || !ValidPool(pool)) return nullptr;
  // An fvf of 0 means no fixed vertex format, so there is no vertex size to hold the length
  // against.
  if (fvf != 0) {
    InputLayout layout;
    // A buffer with a vertex format holds at least one vertex of it.
    if (!LayoutFromFvf(fvf, &layout) || length < layout.streamSize[0]) return nullptr;
  }
  // Exactly 268435456 bytes is still allowed; one byte more is refused before anything is
  // allocated.
  if (length > kMaxBufferLength) {
    *result = D3DERR_OUTOFVIDEOMEMORY;
    return nullptr;
  }
  // The constructor allocates the bytes through storage_, so this catches failure of either the
  // object or its memory, and no exception reaches the caller.
  try {
    VertexBuffer* buffer = new VertexBuffer(device, length, usage, fvf, pool);
    *result = D3D_OK;
    return buffer;
  } catch (const std::bad_alloc&) {
    *result = D3DERR_OUTOFVIDEOMEMORY;
    return nullptr;
  }
}

DWORD VertexBuffer::SetPriority(DWORD priority) {
  DWORD old = priority_;
  priority_ = priority;
  return old;
}

// The flags are ignored, so a discarding or read-only lock behaves like a plain one: same memory,
// contents kept.
HRESULT VertexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD /*flags*/) {
  return storage_.Lock(offsetToLock, sizeToLock, data);
}

HRESULT VertexBuffer::Unlock() { return storage_.Unlock(); }

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage_, pool_, storage_.Length(), fvf_};
  return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : DeviceChild(device), storage_(length), usage_(usage), format_(format), pool_(pool) {}

IndexBuffer* IndexBuffer::Create(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 HRESULT* result) {
  *result = D3DERR_INVALIDCALL;
  if (length == 0 || (usage & ~kBufferUsage) != 0 || !ValidPool(pool)) return nullptr;
  // The format is settled here for good: IndexSize treats whatever is not D3DFMT_INDEX32 as 2
  // bytes, which holds only because other formats are refused.
  if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return nullptr;
  if (length > kMaxBufferLength) {
    *result = D3DERR_OUTOFVIDEOMEMORY;
    return nullptr;
  }
  try {
    IndexBuffer* buffer = new IndexBuffer(device, length, usage, format, pool);
    *result = D3D_OK;
    return buffer;
  } catch (const std::bad_alloc&) {
    *result = D3DERR_OUTOFVIDEOMEMORY;
    return nullptr;
  }
}

// The priority is only stored and handed back; it has no effect on where the buffer's memory
// lives.
DWORD IndexBuffer::SetPriority(DWORD priority) {
  DWORD old = priority_;
  priority_ = priority;
  return old;
}

HRESULT IndexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD /*flags*/) {
  return storage_.Lock(offsetToLock, sizeToLock, data);
}

HRESULT IndexBuffer::Unlock() { return storage_.Unlock(); }

// Reports the length, usage and pool as given at creation, as none of them changes afterwards.
HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = D3DINDEXBUFFER_DESC{format_, D3DRTYPE_INDEXBUFFER, usage_, pool_, storage_.Length()};
  return D3D_OK;
}

}  // namespace d3d8
