// IDirect3DDevice8: scenes, Clear and the four draw calls. Every draw is checked in full against
// the bound buffers before any vertex is read; a failed check draws nothing. A draw that runs out
// of memory returns E_OUTOFMEMORY and leaves the frame incomplete: Present drops it.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/d3d8/api/device.h"
#include "platform/d3d8/caps/formats.h"
#include "platform/d3d8/vertex/ff_lighting.h"
#include "platform/d3d8/vertex/vertex_stage.h"

namespace d3d8 {
namespace {

// Vertices (or indices) a primitive count takes; 0 for an unknown type.
uint64_t VertexCountFor(D3DPRIMITIVETYPE type, UINT primitiveCount) {
  // The 64-bit arithmetic keeps a huge count from wrapping: 4 primitives take 12 vertices as a
  // triangle list but 6 as a strip or fan. A strip or fan of no primitives still gives 1 or 2, so
  // callers test primitiveCount for zero themselves instead of relying on this result.
  switch (type) {
    case D3DPT_POINTLIST:
      return primitiveCount;
    case D3DPT_LINELIST:
      return 2ull * primitiveCount;
    case D3DPT_LINESTRIP:
      return primitiveCount + 1ull;
    case D3DPT_TRIANGLELIST:
      return 3ull * primitiveCount;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
      return primitiveCount + 2ull;
    default:
      return 0;
  }
}

}  // namespace

// Scenes do not nest: a second BeginScene before EndScene is refused. The four draw calls fail
// while inScene_ is false; Clear does not look at it and works outside a scene too.
HRESULT Device::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  constexpr DWORD kAllFlags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
  if (flags == 0 || (flags & ~kAllFlags) != 0) return D3DERR_INVALIDCALL;
  // depth is null when no depth-stencil surface is bound. The next test refuses depth and stencil
  // clears in that case, which is what lets the stencil test after it read the format through the
  // pointer.
  raster::DepthBuffer* depth = depthTarget_ != nullptr ? depthTarget_->Buffer() : nullptr;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 && depth == nullptr) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) != 0 && !caps::HasStencil(depth->Format())) return D3DERR_INVALIDCALL;
  // Written as a negated range test so that a NaN, which fails both comparisons, is refused along
  // with values outside 0 to 1. z is ignored unless the depth flag is set.
  if ((flags & D3DCLEAR_ZBUFFER) != 0 && !(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
  if (renderTarget_->TargetLocked()) return D3DERR_INVALIDCALL;
  // As on the platform, no array clears the whole viewport whatever the count, and an array of
  // no rectangles clears nothing.
  if (rects == nullptr) count = 0;
  // Past this line a count of zero can only mean that no array was given, so the renderer can take
  // it as the whole viewport.
  if (count == 0 && rects != nullptr) return D3D_OK;
  renderer_.Clear(state_, count, rects, flags, color, z, stencil, renderTarget_->Target(), depth);
  return D3D_OK;
}

// count must be at least 1, since count - 1 is unsigned and would wrap; every draw call refuses
// empty draws first. Entries of streams that the layout does not read are left as the caller had
// them.
HRESULT Device::BindStreams(const InputLayout& layout, uint64_t first, uint64_t count, StreamData* streams) const {
  for (UINT s = 0; s < caps::kMaxStreams; ++s) {
    if (layout.streamSize[s] == 0) continue;
    const Stream& stream = streams_[s];
    if (stream.buffer == nullptr || stream.stride < layout.streamSize[s]) return D3DERR_INVALIDCALL;
    const BufferStorage& storage = stream.buffer->Storage();
    // The last vertex needs only the bytes the layout reaches, not a full stride. With first 10,
    // count 4, stride 32 and an extent of 24, the buffer must hold 13 * 32 + 24 = 440 bytes.
    uint64_t end = (first + count - 1) * stream.stride + layout.streamExtent[s];
    if (end > storage.Length()) return D3DERR_INVALIDCALL;
    streams[s] = StreamData{storage.Data(), storage.Length(), stream.stride};
  }
  return D3D_OK;
}

// Widens 16-bit and 32-bit indices alike to 32 bits, so later steps handle one type. With no
// indices the range would come back inverted (lowest at its maximum, highest 0); the callers rule
// that out beforehand.
HRESULT Device::ReadIndices(const uint8_t* data, UINT indexSize, UINT indexCount, uint32_t* lowest,
                            uint32_t* highest) {
  // Caught here because the indexed draw calls have no handler of their own, and the lost draw
  // must mark the frame incomplete just as a failure in ProcessAndDraw does.
  try {
    indexScratch_.resize(indexCount);
  } catch (const std::bad_alloc&) {
    frameIncomplete_ = true;
    return E_OUTOFMEMORY;
  }
  uint32_t low = UINT32_MAX, high = 0;
  for (UINT i = 0; i < indexCount; ++i) {
    uint32_t index;
    if (indexSize == 2) {
      uint16_t index16;
      // Copied bytewise because the program's index data need not be aligned for its type.
      std::memcpy(&index16, data + 2ull * i, sizeof(index16));
      index = index16;
    } else {
      std::memcpy(&index, data + 4ull * i, sizeof(index));
    }
    low = std::min(low, index);
    high = std::max(high, index);
    indexScratch_[i] = index;
  }
  *lowest = low;
  *highest = high;
  return D3D_OK;
}

// first must not exceed the lowest index read, or the unsigned subtraction wraps. Indices 5, 7, 6
// rebased by 5 become 0, 2, 1. ReadIndices sized the scratch to this draw, so the loop touches no
// leftovers from a longer one.
void Device::RebaseIndices(uint32_t first) {
  if (first == 0) return;
  for (uint32_t& index : indexScratch_) index -= first;
}

const raster::DeviceState& Device::StateForDraw(raster::ColorBuffer& target) {
  // A texture's level is a single-sample target whose rows are the level's pixels.
  const raster::TextureView* drawnInto = nullptr;
  // Any level counts, not just the top one: rendering into a small level while sampling the chain
  // still reads and writes the same texture. Stages without a texture are null and skipped by the
  // loop condition.
  for (const raster::TextureView* view : state_.textures) {
    for (int i = 0; view != nullptr && i < view->levelCount; ++i) {
      if (target.Holds(view->levels[i].bits)) drawnInto = view;
    }
  }
  // The usual case costs no copy: the draw reads the device's own state.
  if (drawnInto == nullptr) return state_;
  renderer_.Settle(&target, nullptr);  // the copy reads the target's pixels
  size_t size = 0;
  for (int i = 0; i < drawnInto->levelCount; ++i) {
    size += static_cast<size_t>(drawnInto->levels[i].pitch) * drawnInto->levels[i].height;
  }
  // Sized for all levels before any pointer into it is taken, since growing the vector can move
  // its storage.
  drawnBits_.resize(size);
  // Takes over the view's whole description; only the level pointers are then redirected. Levels
  // are packed end to end: with pitches 16 and 8 and heights 4 and 2, the second starts at offset
  // 64 of 80 bytes.
  drawnTexture_ = *drawnInto;
  size_t offset = 0;
  for (int i = 0; i < drawnInto->levelCount; ++i) {
    const raster::TextureLevel& level = drawnInto->levels[i];
    const size_t bytes = static_cast<size_t>(level.pitch) * level.height;
    std::memcpy(drawnBits_.data() + offset, level.bits, bytes);
    drawnTexture_.levels[i].bits = drawnBits_.data() + offset;
    offset += bytes;
  }
  // The swap is made in a separate copy so that state_ keeps the program's real bindings. Every
  // stage bound to the texture is redirected, and the reference returned stays meaningful only
  // until the next call that needs a copy.
  drawState_ = state_;
  for (const raster::TextureView*& view : drawState_.textures) {
    if (view == drawnInto) view = &drawnTexture_;
  }
  return drawState_;
}

// Element 0 of the shaded vertices is stream vertex first, so indices must already be relative to
// first when they arrive here. The handler around the whole body covers the scratch vertices, the
// shading and the texture copy alike.
HRESULT Device::ProcessAndDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, const InputLayout& layout,
                               const shader::Program* program, const StreamData* streams, UINT first, UINT count,
                               const uint32_t* indices) try {
  vertexScratch_.resize(count);
  ff::Setup setup;
  // Only fixed-function processing needs the setup; with a program it is passed on unprepared.
  if (program == nullptr) ff::PrepareSetup(state_, layout, &setup);
  ShadeVertices(VertexWork{&layout, streams, first, program, constants_, &setup}, count, vertexScratch_.data(),
                renderer_);
  raster::DrawCall call;
  call.primitiveType = type;
  call.primitiveCount = primitiveCount;
  call.vertices = vertexScratch_.data();
  call.vertexCount = count;
  call.indices = indices;
  // The layout's pretransformed flag counts only without a program: a vertex shader's output is
  // never treated as pretransformed.
  call.pretransformed = program == nullptr && layout.pretransformed;
  raster::ColorBuffer* target = renderTarget_->Target();
  renderer_.Draw(StateForDraw(*target), call, target, depthTarget_ != nullptr ? depthTarget_->Buffer() : nullptr);
  return D3D_OK;
} catch (const std::bad_alloc&) {
  frameIncomplete_ = true;
  return E_OUTOFMEMORY;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) {
  uint64_t vertexCount = VertexCountFor(primitiveType, primitiveCount);
  // A vertexCount of zero here means an unknown primitive type, as zero primitives are caught
  // separately.
  if (!inScene_ || primitiveCount == 0 || primitiveCount > caps::kMaxPrimitiveCount || vertexCount == 0) {
    return D3DERR_INVALIDCALL;
  }
  if (renderTarget_->TargetLocked()) return D3DERR_INVALIDCALL;
  const InputLayout* layout = nullptr;
  const shader::Program* program = nullptr;
  if (FAILED(CurrentVertexPath(&layout, &program))) return D3DERR_INVALIDCALL;
  StreamData streams[caps::kMaxStreams];
  if (FAILED(BindStreams(*layout, startVertex, vertexCount, streams))) return D3DERR_INVALIDCALL;
  return ProcessAndDraw(primitiveType, primitiveCount, *layout, program, streams, startVertex,
                        static_cast<UINT>(vertexCount), nullptr);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, UINT /*minIndex*/, UINT numVertices,
                                     UINT startIndex, UINT primitiveCount) {
  uint64_t indexCount = VertexCountFor(primitiveType, primitiveCount);
  if (!inScene_ || primitiveCount == 0 || primitiveCount > caps::kMaxPrimitiveCount || indexCount == 0 ||
      numVertices == 0 || indices_ == nullptr) {
    return D3DERR_INVALIDCALL;
  }
  if (renderTarget_->TargetLocked()) return D3DERR_INVALIDCALL;
  const InputLayout* layout = nullptr;
  const shader::Program* program = nullptr;
  if (FAILED(CurrentVertexPath(&layout, &program))) return D3DERR_INVALIDCALL;
  const BufferStorage& storage = indices_->Storage();
  UINT indexSize = indices_->IndexSize();
  // Summed in 64 bits so that a large startIndex cannot wrap past the check. Four listed triangles
  // from index 6 with 2-byte indices need (6 + 12) * 2 = 36 bytes.
  if ((static_cast<uint64_t>(startIndex) + indexCount) * indexSize > storage.Length()) return D3DERR_INVALIDCALL;
  uint32_t lowest = 0, highest = 0;
  if (HRESULT hr = ReadIndices(storage.Data() + static_cast<uint64_t>(startIndex) * indexSize, indexSize,
                               static_cast<UINT>(indexCount), &lowest, &highest);
      FAILED(hr)) {
    return hr;
  }
  // The vertices the indices reach are the ones checked against the streams and processed, as
  // on the platform: minIndex and numVertices are only a hint.
  uint64_t first = static_cast<uint64_t>(baseVertexIndex_) + lowest;
  // Bounding the highest vertex also bounds first, which is not above it, so first can be narrowed
  // to UINT below.
  if (static_cast<uint64_t>(baseVertexIndex_) + highest > caps::kMaxVertexIndex) return D3DERR_INVALIDCALL;
  UINT count = highest - lowest + 1;
  StreamData streams[caps::kMaxStreams];
  if (FAILED(BindStreams(*layout, first, count, streams))) return D3DERR_INVALIDCALL;
  // Rebased by lowest rather than first, because the stored indices do not include
  // baseVertexIndex_. With base 100 and indices 5 to 7, processing starts at vertex 105, covers 3
  // vertices, and the indices become 0 to 2.
  RebaseIndices(lowest);
  return ProcessAndDraw(primitiveType, primitiveCount, *layout, program, streams, static_cast<UINT>(first), count,
                        indexScratch_.data());
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount, const void* vertexStreamZeroData,
                                UINT vertexStreamZeroStride) {
  uint64_t vertexCount = VertexCountFor(primitiveType, primitiveCount);
  if (!inScene_ || primitiveCount == 0 || primitiveCount > caps::kMaxPrimitiveCount || vertexCount == 0 ||
      vertexStreamZeroData == nullptr) {
    return D3DERR_INVALIDCALL;
  }
  if (renderTarget_->TargetLocked()) return D3DERR_INVALIDCALL;
  const InputLayout* layout = nullptr;
  const shader::Program* program = nullptr;
  if (FAILED(CurrentVertexPath(&layout, &program))) return D3DERR_INVALIDCALL;
  for (UINT s = 1; s < caps::kMaxStreams; ++s) {
    if (layout->streamSize[s] != 0) return D3DERR_INVALIDCALL;  // user memory is stream 0 only
  }
  if (vertexStreamZeroStride < layout->streamSize[0] || vertexStreamZeroStride > caps::kMaxStreamStride) {
    return D3DERR_INVALIDCALL;
  }
  StreamData streams[caps::kMaxStreams];
  streams[0] = StreamData{static_cast<const uint8_t*>(vertexStreamZeroData),
                          vertexCount * vertexStreamZeroStride, vertexStreamZeroStride};
  // The result is held so that stream 0 is unbound even when the draw runs out of memory. Calls
  // refused by the checks above return earlier and keep the binding.
  HRESULT hr = ProcessAndDraw(primitiveType, primitiveCount, *layout, program, streams, 0,
                              static_cast<UINT>(vertexCount), nullptr);
  // As on the platform, a draw from user memory leaves stream 0 unbound.
  SetStreamSource(0, nullptr, 0);
  return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertexIndices,
                                       UINT primitiveCount, const void* indexData, D3DFORMAT indexDataFormat,
                                       const void* vertexStreamZeroData, UINT vertexStreamZeroStride) {
  uint64_t indexCount = VertexCountFor(primitiveType, primitiveCount);
  if (!inScene_ || primitiveCount == 0 || primitiveCount > caps::kMaxPrimitiveCount || indexCount == 0 ||
      numVertexIndices == 0 || indexData == nullptr || vertexStreamZeroData == nullptr ||
      (indexDataFormat != D3DFMT_INDEX16 && indexDataFormat != D3DFMT_INDEX32)) {
    return D3DERR_INVALIDCALL;
  }
  if (renderTarget_->TargetLocked()) return D3DERR_INVALIDCALL;
  // numVertexIndices is known to be nonzero here, so the subtraction cannot wrap.
  if (static_cast<uint64_t>(minVertexIndex) + numVertexIndices - 1 > caps::kMaxVertexIndex) return D3DERR_INVALIDCALL;
  const InputLayout* layout = nullptr;
  const shader::Program* program = nullptr;
  if (FAILED(CurrentVertexPath(&layout, &program))) return D3DERR_INVALIDCALL;
  for (UINT s = 1; s < caps::kMaxStreams; ++s) {
    if (layout->streamSize[s] != 0) return D3DERR_INVALIDCALL;
  }
  if (vertexStreamZeroStride < layout->streamSize[0] || vertexStreamZeroStride > caps::kMaxStreamStride) {
    return D3DERR_INVALIDCALL;
  }
  UINT indexSize = indexDataFormat == D3DFMT_INDEX32 ? 4 : 2;
  uint32_t lowest = 0, highest = 0;
  if (HRESULT hr = ReadIndices(static_cast<const uint8_t*>(indexData), indexSize, static_cast<UINT>(indexCount),
                               &lowest, &highest);
      FAILED(hr)) {
    return hr;
  }
  // User memory has no length but the one the call gives: indices outside it are refused.
  if (lowest < minVertexIndex || highest - minVertexIndex >= numVertexIndices) return D3DERR_INVALIDCALL;
  // Unlike DrawIndexedPrimitive, the whole range the call declares is processed, so indices are
  // made relative to its start. With minVertexIndex 10 and 4 vertices, indices 10 to 13 are
  // accepted and become 0 to 3.
  RebaseIndices(minVertexIndex);
  StreamData streams[caps::kMaxStreams];
  // The data pointer addresses vertex 0, not minVertexIndex, so the length includes the vertices
  // skipped: (10 + 4) * 32 = 448 bytes at a stride of 32.
  uint64_t length = (static_cast<uint64_t>(minVertexIndex) + numVertexIndices) * vertexStreamZeroStride;
  streams[0] = StreamData{static_cast<const uint8_t*>(vertexStreamZeroData), length, vertexStreamZeroStride};
  HRESULT hr = ProcessAndDraw(primitiveType, primitiveCount, *layout, program, streams, minVertexIndex,
                              numVertexIndices, indexScratch_.data());
  // Once the draw has been attempted, both stream 0 and the index buffer are unbound whatever its
  // result, and the base vertex index returns to 0. A program mixing these calls with buffered
  // draws must bind them again.
  SetStreamSource(0, nullptr, 0);
  SetIndices(nullptr, 0);
  return hr;
}

}  // namespace d3d8
