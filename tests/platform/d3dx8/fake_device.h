// A recording stand-in for the Direct3D 8 device: in-memory vertex and index buffers and image
// surfaces, a log of the binding and draw calls, every other call refused. Lets the mesh and image
// code be tested without the software device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"

namespace fake {

// A lockable buffer of plain bytes, standing in for both buffer interfaces.
template <typename Interface, typename Desc>
class Buffer final : public Interface {
 public:
  // The constructor takes two kinds of format because the template serves both buffer kinds: a
  // vertex buffer is described by an fvf code, an index buffer by a D3DFORMAT.
  Buffer(IDirect3DDevice8* device, UINT length, DWORD usage, D3DFORMAT format, DWORD fvf, D3DPOOL pool, int* alive);
  ULONG AddRef() override { return ++references; }
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return type; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(Desc* desc) override;

  // Starts at one because whoever creates the object holds the first reference, as COM expects.
  // The first AddRef therefore returns 2. The field is public so that a test can read the count
  // without changing it.
  ULONG references = 1;
  std::vector<uint8_t> bytes;
  bool locked = false;
  D3DPOOL pool;
  D3DFORMAT format;
  DWORD fvf;
  DWORD usage;
  D3DRESOURCETYPE type;

 private:
  // Private, so code outside the class can neither put a Buffer on the stack nor delete one
  // through this type. It has to live on the heap and be destroyed from inside a member.
  ~Buffer() override = default;
  // A plain pointer. The defaulted destructor gives back no reference through it.
  IDirect3DDevice8* device_;
  // The counter lives outside the buffer, so it has to stay valid for as long as a buffer may
  // still use it. The defaulted destructor doesn't touch it.
  int* alive_;
};
using VertexBuffer = Buffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

// A plain surface in memory with a chosen pitch (so tests see row padding) and lock bookkeeping.
class Surface final : public IDirect3DSurface8 {
 public:
  Surface(UINT width, UINT height, D3DFORMAT format, INT pitch);
  ULONG AddRef() override { return ++references; }
  ULONG Release() override;
  // The constructor takes no device, so there is none to hand out. The out pointer is left
  // unwritten.
  HRESULT GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  // The pitch counts bytes, not pixels, because it indexes a byte vector: with a pitch of 20, row
  // 3 starts at byte 60. The cast widens the product to size_t before multiplying. The row isn't
  // checked against the height, and the pointer lasts only until the vector is resized.
  uint8_t* Row(UINT y) { return bytes.data() + static_cast<size_t>(y) * pitch; }

  ULONG references = 1;
  UINT width, height;
  D3DFORMAT format;
  INT pitch;
  std::vector<uint8_t> bytes;
  bool locked = false;
  int lockCount = 0;
  bool failLock = false;

 private:
  // Private for the same reason as in Buffer: a surface belongs on the heap and ends from within.
  ~Surface() override = default;
};

// A one-level texture in memory.
class Texture final : public IDirect3DTexture8 {
 public:
  Texture(IDirect3DDevice8* device, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, int* alive);
  ULONG AddRef() override { return ++references; }
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD SetLOD(DWORD) override { return 0; }
  DWORD GetLOD() override { return 0; }
  DWORD GetLevelCount() override { return 1; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  // Level surfaces are refused and the out pointer stays untouched, so texel access has to go
  // through LockRect on the texture itself.
  HRESULT GetSurfaceLevel(UINT, IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  // The rectangle is dropped and success reported. There is a single copy of the texels, so no
  // second one needs to be brought up to date.
  HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

  // Rows are packed without padding, unlike those of Surface, so the index needs no pitch: in a
  // texture 8 wide, texel (3, 2) is element 2 * 8 + 3 = 19. Neither coordinate is checked.
  uint32_t Texel(UINT x, UINT y) const { return texels[static_cast<size_t>(y) * width + x]; }

  ULONG references = 1;
  UINT width, height;
  D3DFORMAT format;
  D3DPOOL pool;
  // Each texel takes one 32-bit element, whatever the format field says.
  std::vector<uint32_t> texels;
  bool locked = false;

 private:
  ~Texture() override = default;
  IDirect3DDevice8* device_;
  int* alive_;
};

// What DrawPrimitiveUP saw: its arguments and the state the draw ran with.
struct UpDraw {
  D3DPRIMITIVETYPE type;
  UINT primitiveCount;
  UINT stride;
  // An offset rather than a pointer, because the vertex bytes of all draws share one vector, and a
  // pointer into it would dangle once the vector had to grow.
  size_t firstByte;  // into Device::upVertices
  DWORD vertexShader;
  // Holds no reference, so it may outlive the texture. After a release it is good for comparing
  // only.
  IDirect3DBaseTexture8* texture0;
  // Full copies rather than pointers into the device, since later Set calls overwrite the device's
  // arrays. The sizes match Device::renderStates and one row of Device::stageStates; of the eight
  // stages there, the first two have a place here.
  DWORD renderStates[256];
  DWORD stage0[32];
  DWORD stage1[32];
};

// The calls refused inline return D3DERR_INVALIDCALL and write nothing to their out parameters, so
// code under test that comes to depend on one gets an error instead of a made-up answer. To
// support another call, replace its refusal with an implementation and, if it has a matching Get,
// with state that both share.
class Device final : public IDirect3DDevice8 {
 public:
  Device() = default;
  ULONG AddRef() override { return ++references; }
  // Only counts and never deletes, so the fields can still be inspected after the count has
  // dropped. A test can compare references with its starting value of 1 to find a reference taken
  // and not returned.
  ULONG Release() override { return --references; }  // lives on the test's stack

  // What the device has seen, in order, as text: "SetVertexShader 18", "DrawIndexedPrimitive 4 0 8 0 12"...
  std::vector<std::string> calls;
  bool logCalls = true;  // off while a test counts allocations
  ULONG references = 1;
  int aliveBuffers = 0;
  bool failVertexBuffers = false;
  bool failIndexBuffers = false;
  // Like the textures below, this is a bare pointer without a reference: it doesn't keep the
  // buffer alive.
  IDirect3DVertexBuffer8* stream0 = nullptr;
  UINT stream0Stride = 0;
  IDirect3DIndexBuffer8* indices = nullptr;
  // Plain state: Set stores, Get reads (states never set read 0). Bindings hold no references, so
  // that a test sees exactly the references its code under test takes.
  DWORD renderStates[256] = {};
  // Indexed directly by stage and then by state type. Direct3D 8 numbers its stage state types up
  // to 28 and its render states up to 173, so 32 and 256 entries leave room for each.
  DWORD stageStates[8][32] = {};
  IDirect3DBaseTexture8* textures[8] = {};
  DWORD vertexShader = 0;
  // Until SetViewport is called, GetViewport reports this 640 by 480 area at the origin with the
  // full depth range 0 to 1.
  D3DVIEWPORT8 viewport = {0, 0, 640, 480, 0.0f, 1.0f};
  UINT maxTextureSize = 2048;
  int aliveTextures = 0;
  bool failTextures = false;
  // DrawPrimitiveUP calls and their vertex bytes; reserved up front so that recording allocates
  // nothing while a test counts allocations.
  std::vector<UpDraw> upDraws;
  std::vector<uint8_t> upVertices;
  HRESULT upResult = D3D_OK;
  // Has to run before the counting starts, since the reservations themselves allocate. There is
  // room for 64 draws sharing 1,048,576 vertex bytes, an average of 16,384 bytes each; going past
  // either limit makes the vector allocate again.
  void ReserveDraws() {
    upDraws.reserve(64);
    upVertices.reserve(1 << 20);
  }

  // The device never reports itself lost, so recovery paths that wait for such a result are not
  // reached.
  HRESULT TestCooperativeLevel() override { return D3D_OK; }
  UINT GetAvailableTextureMem() override { return 0; }
  HRESULT GetDirect3D(IDirect3D8**) override { return D3DERR_INVALIDCALL; }
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS*) override { return D3DERR_INVALIDCALL; }
  HRESULT Reset(D3DPRESENT_PARAMETERS*) override { return D3DERR_INVALIDCALL; }
  HRESULT Present(const RECT*, const RECT*, HWND, const void*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** vertexBuffer) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** indexBuffer) override;
  HRESULT CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, BOOL, IDirect3DSurface8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, IDirect3DSurface8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT CreateImageSurface(UINT, UINT, D3DFORMAT, IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
  HRESULT CopyRects(IDirect3DSurface8*, const RECT*, UINT, IDirect3DSurface8*, const POINT*) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT UpdateTexture(IDirect3DBaseTexture8*, IDirect3DBaseTexture8*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetFrontBuffer(IDirect3DSurface8*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetRenderTarget(IDirect3DSurface8*, IDirect3DSurface8*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetRenderTarget(IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
  HRESULT GetDepthStencilSurface(IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
  // Scene calls fail, so the code tested here has to leave opening and closing the scene to its
  // caller.
  HRESULT BeginScene() override { return D3DERR_INVALIDCALL; }
  HRESULT EndScene() override { return D3DERR_INVALIDCALL; }
  HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
  // Copies the whole structure without checking its range against a target. The pointer must not
  // be null.
  HRESULT SetViewport(const D3DVIEWPORT8* v) override {
    viewport = *v;
    return D3D_OK;
  }
  HRESULT GetViewport(D3DVIEWPORT8* v) override {
    *v = viewport;
    return D3D_OK;
  }
  HRESULT SetMaterial(const D3DMATERIAL8*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetMaterial(D3DMATERIAL8*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetLight(DWORD, const D3DLIGHT8*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetLight(DWORD, D3DLIGHT8*) override { return D3DERR_INVALIDCALL; }
  HRESULT LightEnable(DWORD, BOOL) override { return D3DERR_INVALIDCALL; }
  HRESULT GetLightEnable(DWORD, BOOL*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT ValidateDevice(DWORD*) override { return D3DERR_INVALIDCALL; }
  // Non-indexed drawing from a bound stream is refused; of the four draw calls, the indexed one
  // and DrawPrimitiveUP are the two supported.
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*,
                                 UINT) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT CreateVertexShader(const DWORD*, const DWORD*, DWORD*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT SetVertexShader(DWORD handle) override;
  HRESULT GetVertexShader(DWORD* handle) override {
    *handle = vertexShader;
    return D3D_OK;
  }
  HRESULT DeleteVertexShader(DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT SetVertexShaderConstant(DWORD, const void*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexShaderConstant(DWORD, void*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexShaderDeclaration(DWORD, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexShaderFunction(DWORD, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) override;
  HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData, UINT* stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) override;
  // The index binding can't be read back through the interface, so code under test can't save and
  // restore it here.
  HRESULT GetIndices(IDirect3DIndexBuffer8**, UINT*) override { return D3DERR_INVALIDCALL; }
};

}  // namespace fake
