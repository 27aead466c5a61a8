/*
 * In-memory Direct3D 8 buffers, surfaces, textures and a device whose state tests can inspect. The
 * device creates buffers and textures and hands each a pointer to one of its live counters, which
 * the constructor raises and the last Release lowers, so the device must outlive them. Many calls
 * are logged as text, and each successful DrawPrimitiveUP keeps a copy of the state and vertices
 * it saw. Flags such as failTextures and failLock force errors on demand.
 */
#include "fake_device.h"

#include <cstring>
#include <type_traits>

namespace fake {

// One body serves both buffer kinds: the resource type follows from Interface. The device pointer
// is kept without a reference, so a buffer does not keep its device alive.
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
  // The count is copied to a local because the object, and references with it, is gone after
  // delete.
  const ULONG left = --references;
  if (left == 0) {
    --*alive_;
    delete this;
  }
  return left;
}

template <typename Interface, typename Desc>
HRESULT Buffer<Interface, Desc>::GetDevice(IDirect3DDevice8** device) {
  // The caller receives its own reference and has to release it.
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

template <typename Interface, typename Desc>
HRESULT Buffer<Interface, Desc>::Lock(UINT offset, UINT size, BYTE** data, DWORD) {
  // offset is tested first, so the subtraction cannot wrap below zero. With 16 bytes, offset 12
  // and size 8, 8 > 4 is refused, whereas offset + size could overflow for huge values. Locks do
  // not nest: a second one fails until Unlock.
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
  // The index buffer description has no FVF member, so this line must be dropped at compile time
  // for that instantiation.
  if constexpr (std::is_same_v<Desc, D3DVERTEXBUFFER_DESC>) desc->FVF = fvf;
  return D3D_OK;
}

// The member bodies live in this source file, so both versions are instantiated here for other
// files to link against.
template class Buffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
template class Buffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

// Storage is pitch times height, row padding included. It starts as 0xCD, so bytes nobody has
// written stay recognisable.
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
    // right and bottom are exclusive and may equal the surface size; empty or inverted rectangles
    // are refused.
    if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(width) ||
        rect->bottom > static_cast<LONG>(height) || rect->left >= rect->right || rect->top >= rect->bottom) {
      return D3DERR_INVALIDCALL;
    }
    const int bytesPerPixel = format == D3DFMT_R5G6B5 ? 2 : 4;
    // With pitch 64 and R5G6B5, left 3 and top 2 give 2 * 64 + 3 * 2 = 134.
    offset = static_cast<size_t>(rect->top) * pitch + static_cast<size_t>(rect->left) * bytesPerPixel;
  }
  locked = true;
  // Counts successful locks only, as refused ones have returned above.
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

// Each texel is one 32-bit value, which is why LockRect can report a pitch of width * 4 with no
// padding.
Texture::Texture(IDirect3DDevice8* device, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, int* alive)
    : width(width), height(height), format(format), pool(pool), texels(static_cast<size_t>(width) * height, 0xCDCDCDCD),
      device_(device), alive_(alive) {
  ++*alive_;
}

ULONG Texture::Release() {
  const ULONG left = --references;
  if (left == 0) {
    --*alive_;
    delete this;
  }
  return left;
}

HRESULT Texture::GetDevice(IDirect3DDevice8** device) {
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level != 0) return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC{};
  desc->Format = format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Pool = pool;
  desc->Width = width;
  desc->Height = height;
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD) {
  // Only whole-level locks of level 0 are supported; any rectangle is refused.
  if (level != 0 || rect || !lockedRect || locked) return D3DERR_INVALIDCALL;
  locked = true;
  lockedRect->Pitch = static_cast<INT>(width * 4);
  lockedRect->pBits = texels.data();
  return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level) {
  if (level != 0 || !locked) return D3DERR_INVALIDCALL;
  locked = false;
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* caps) {
  *caps = D3DCAPS8{};
  // The same limit that CreateTexture enforces, so a caller sizing textures from the caps sees
  // consistent answers.
  caps->MaxTextureWidth = caps->MaxTextureHeight = maxTextureSize;
  caps->MaxSimultaneousTextures = caps->MaxTextureBlendStages = 8;
  return D3D_OK;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** texture) {
  // Logged before the checks, so refused requests show up in calls too.
  calls.push_back("CreateTexture " + std::to_string(width) + " " + std::to_string(height) + " " +
                  std::to_string(levels) + " " + std::to_string(format) + " " + std::to_string(pool));
  // Anything but a single A8R8G8B8 level is refused, matching the four-byte texels that Texture
  // stores.
  if (failTextures || !texture || width == 0 || height == 0 || width > maxTextureSize || height > maxTextureSize ||
      format != D3DFMT_A8R8G8B8 || levels != 1) {
    return D3DERR_INVALIDCALL;
  }
  *texture = new Texture(this, width, height, format, pool, &aliveTextures);
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (state >= 256) return D3DERR_INVALIDCALL;
  renderStates[state] = value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (state >= 256) return D3DERR_INVALIDCALL;
  *value = renderStates[state];
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  if (stage >= 8) return D3DERR_INVALIDCALL;
  *texture = textures[stage];
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  if (stage >= 8) return D3DERR_INVALIDCALL;
  // No reference is taken, so the texture has to stay alive while bound: GetTexture calls AddRef
  // on this pointer.
  textures[stage] = texture;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (stage >= 8 || type >= 32) return D3DERR_INVALIDCALL;
  *value = stageStates[stage][type];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= 8 || type >= 32) return D3DERR_INVALIDCALL;
  stageStates[stage][type] = value;
  return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) {
  // A forced error returns before anything is recorded and leaves stream 0 as it was.
  if (upResult != D3D_OK) return upResult;
  UpDraw& draw = upDraws.emplace_back();
  draw.type = type;
  draw.primitiveCount = primitiveCount;
  draw.stride = stride;
  // Taken before the vertices are appended, so it marks where this draw's data starts. If the
  // first draw has 2 triangles at stride 20, it adds 120 bytes and the second starts at 120.
  draw.firstByte = upVertices.size();
  draw.vertexShader = vertexShader;
  draw.texture0 = textures[0];
  // Copied by value, so state changes after the draw do not alter what was recorded.
  std::memcpy(draw.renderStates, renderStates, sizeof renderStates);
  std::memcpy(draw.stage0, stageStates[0], sizeof draw.stage0);
  std::memcpy(draw.stage1, stageStates[1], sizeof draw.stage1);
  // Vertex bytes are kept for triangle lists only; other types are recorded with no data.
  const UINT vertices = type == D3DPT_TRIANGLELIST ? primitiveCount * 3 : 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  upVertices.insert(upVertices.end(), bytes, bytes + static_cast<size_t>(vertices) * stride);
  // As Direct3D 8 does, drawing from user memory leaves stream 0 unbound.
  stream0 = nullptr;
  stream0Stride = 0;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData, UINT* stride) {
  if (streamNumber != 0) return D3DERR_INVALIDCALL;
  *streamData = stream0;
  if (stream0) stream0->AddRef();
  *stride = stream0Stride;
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer8** vertexBuffer) {
  calls.push_back("CreateVertexBuffer " + std::to_string(length) + " " + std::to_string(fvf) + " " +
                  std::to_string(pool));
  // A forced failure or zero length leaves the output pointer untouched.
  if (failVertexBuffers || !vertexBuffer || length == 0) return D3DERR_INVALIDCALL;
  *vertexBuffer = new VertexBuffer(this, length, usage, D3DFMT_VERTEXDATA, fvf, pool, &aliveBuffers);
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer8** indexBuffer) {
  calls.push_back("CreateIndexBuffer " + std::to_string(length) + " " + std::to_string(format) + " " +
                  std::to_string(pool));
  // Index buffers share the aliveBuffers counter with vertex buffers.
  if (failIndexBuffers || !indexBuffer || length == 0) return D3DERR_INVALIDCALL;
  *indexBuffer = new IndexBuffer(this, length, usage, format, 0, pool, &aliveBuffers);
  return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, UINT minIndex, UINT numVertices,
                                     UINT startIndex, UINT primitiveCount) {
  // Only the arguments are recorded; neither indices nor vertices are read.
  calls.push_back("DrawIndexedPrimitive " + std::to_string(primitiveType) + " " + std::to_string(minIndex) + " " +
                  std::to_string(numVertices) + " " + std::to_string(startIndex) + " " +
                  std::to_string(primitiveCount));
  return D3D_OK;
}

HRESULT Device::SetVertexShader(DWORD handle) {
  // This and SetStreamSource log only when logCalls is set, while creation, SetIndices and indexed
  // draws are always logged.
  if (logCalls) calls.push_back("SetVertexShader " + std::to_string(handle));
  vertexShader = handle;
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) {
  if (logCalls) calls.push_back("SetStreamSource " + std::to_string(streamNumber) + " " + std::to_string(stride));
  // Other streams can appear in the log but are not stored.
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
