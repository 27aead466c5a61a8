// IDirect3DDevice8: the software device bound to one window. It keeps the state as plain data
// (raster::DeviceState), runs input assembly and vertex processing itself (fixed-function or a
// vertex shader) and hands shaded vertices to the raster stage's Renderer.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/d3d8/api/environment.h"
#include "platform/d3d8/api/ref_counted.h"
#include "platform/d3d8/api/resources.h"
#include "platform/d3d8/caps/caps.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/raster/device_state.h"
#include "platform/d3d8/raster/renderer.h"
#include "platform/d3d8/vertex/input_assembly.h"
#include "platform/d3d8/vertex/shader/vertex_shader.h"
#include "platform/win32/window_system.h"

namespace d3d8 {

class Device final : public RefCounted<IDirect3DDevice8> {
 public:
  // CreateDevice past the adapter checks (create_device.h).
  static HRESULT Create(IDirect3D8* direct3d, std::shared_ptr<const Environment> environment, HWND focusWindow,
                        DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& parameters, IDirect3DDevice8** device);

  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT GetDirect3D(IDirect3D8** direct3d) override;
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* presentationParameters) override;
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                  const void* dirtyRegion) override;
  HRESULT GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** backBufferOut) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** vertexBuffer) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** indexBuffer) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                             BOOL lockable, IDirect3DSurface8** surface) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    IDirect3DSurface8** surface) override;
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override;
  HRESULT CopyRects(IDirect3DSurface8* sourceSurface, const RECT* sourceRects, UINT rectCount,
                    IDirect3DSurface8* destinationSurface, const POINT* destinationPoints) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture8* sourceTexture, IDirect3DBaseTexture8* destinationTexture) override;
  HRESULT GetFrontBuffer(IDirect3DSurface8* destSurface) override;
  HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* newZStencil) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** zStencilSurface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT GetMaterial(D3DMATERIAL8* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT ValidateDevice(DWORD* numPasses) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount, const void* vertexStreamZeroData,
                          UINT vertexStreamZeroStride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertexIndices,
                                 UINT primitiveCount, const void* indexData, D3DFORMAT indexDataFormat,
                                 const void* vertexStreamZeroData, UINT vertexStreamZeroStride) override;
  HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override;
  HRESULT SetVertexShader(DWORD handle) override;
  HRESULT GetVertexShader(DWORD* handle) override;
  HRESULT DeleteVertexShader(DWORD handle) override;
  HRESULT SetVertexShaderConstant(DWORD registerIndex, const void* constantData, DWORD constantCount) override;
  HRESULT GetVertexShaderConstant(DWORD registerIndex, void* constantData, DWORD constantCount) override;
  HRESULT GetVertexShaderDeclaration(DWORD handle, void* data, DWORD* sizeOfData) override;
  HRESULT GetVertexShaderFunction(DWORD handle, void* data, DWORD* sizeOfData) override;
  HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) override;
  HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData, UINT* stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) override;
  HRESULT GetIndices(IDirect3DIndexBuffer8** indexData, UINT* baseVertexIndex) override;

  // Runs the held draws that sample the texture: its pixels are about to change or go.
  void SettleDrawsSampling(const raster::TextureView& texture) { renderer_.SettleReadersOf(texture); }

  void RegisterChild(DeviceChild* child) { children_.insert(child); }
  void UnregisterChild(DeviceChild* child) { children_.erase(child); }

 private:
  struct VertexShader {
    shader::Declaration declaration;
    shader::ProgramPtr program;  // null: fixed-function processing of the declared registers
    InputLayout layout;
    // The tokens as created, through their end tokens, for the Get...Declaration/Function queries.
    std::vector<DWORD> declarationTokens;
    std::vector<DWORD> functionTokens;  // empty without a function
  };
  struct LightSlot {
    D3DLIGHT8 light;
    bool enabled;
  };
  struct Stream {
    VertexBuffer* buffer = nullptr;
    UINT stride = 0;
  };
  // The last frame shown, for GetFrontBuffer: the back buffer as Present resolved it, and where it
  // lay on the window's client area, whose pixel format showed it.
  struct ShownFrame {
    std::vector<uint32_t> argb;  // width x height
    int width = 0;               // the back buffer's size
    int height = 0;
    int viewWidth = 0;  // the client area's
    int viewHeight = 0;
    win32::PixelFormat format{};
    HWND window = nullptr;
    raster::ViewPlacement placement{};  // where the back buffer landed on the client area
    // Pixel (x, y) of the client area as resolved, before the window's format quantised it.
    uint32_t ViewPixel(int x, int y) const;
  };

  Device(IDirect3D8* direct3d, std::shared_ptr<const Environment> environment, HWND focusWindow, DWORD behaviorFlags,
         const D3DPRESENT_PARAMETERS& parameters);
  ~Device() override;

  // The back buffer and the automatic depth-stencil surface the parameters ask for.
  HRESULT MakeSurfaces(const D3DPRESENT_PARAMETERS& parameters, RenderTargetSurface** color,
                       DepthStencilSurface** depth);
  HRESULT EnterFullscreen(HWND window, const D3DDISPLAYMODE& mode);
  void LeaveFullscreen();
  // Unbinds every resource and returns all state to a new device's.
  void ResetState();
  // Whether the program still holds a resource of the default pool (a render target or
  // depth-stencil surface it made, a default-pool texture, vertex or index buffer): one with more
  // references than the device's bindings of it account for. Reset gives those up, so it waits
  // until the program has released them.
  bool ProgramHoldsDefaultPool() const;
  // Binds the targets draws and clears go to (depth may be null), holding a reference to each,
  // and sets the viewport to the whole colour target.
  void BindTargets(ColorTargetSurface* color, DepthStencilSurface* depth);
  void RebuildEnabledLights();
  // The current layout and program (null for fixed-function); INVALIDCALL without a shader.
  HRESULT CurrentVertexPath(const InputLayout** layout, const shader::Program** program) const;
  // Checks every stream the layout reads covers vertices first .. first + count - 1.
  HRESULT BindStreams(const InputLayout& layout, uint64_t first, uint64_t count, StreamData* streams) const;
  // Vertex processing of count vertices from first, then the raster stage's draw.
  HRESULT ProcessAndDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, const InputLayout& layout,
                         const shader::Program* program, const StreamData* streams, UINT first, UINT count,
                         const uint32_t* indices);
  // The state a draw runs with: state_, except that a texture whose level the draw renders into
  // is sampled from a copy of it taken before the draw, so that no worker reads pixels another
  // is writing. Throws std::bad_alloc when the copy cannot be had.
  const raster::DeviceState& StateForDraw(raster::ColorBuffer& target);
  // Reads indexCount indices into indexScratch_ and gives the lowest and the highest of them.
  HRESULT ReadIndices(const uint8_t* data, UINT indexSize, UINT indexCount, uint32_t* lowest, uint32_t* highest);
  // Makes indexScratch_'s indices relative to the first vertex processed.
  void RebaseIndices(uint32_t first);
  void WaitForNextRefresh();

  IDirect3D8* direct3d_;
  const std::shared_ptr<const Environment> environment_;
  HWND focusWindow_;
  HWND deviceWindow_;
  DWORD behaviorFlags_;
  D3DPRESENT_PARAMETERS parameters_;
  D3DDISPLAYMODE fullscreenMode_{};  // emulated over the whole screen while fullscreen_
  bool fullscreen_ = false;

  std::unordered_set<DeviceChild*> children_;
  RenderTargetSurface* backBuffer_ = nullptr;
  DepthStencilSurface* depthStencil_ = nullptr;  // the automatic one, if asked for
  ColorTargetSurface* renderTarget_ = nullptr;   // where draws and clears go
  DepthStencilSurface* depthTarget_ = nullptr;   // null: none bound
  raster::Renderer renderer_;
  raster::DeviceState state_;
  bool inScene_ = false;
  bool frameIncomplete_ = false;  // a clear or a draw since the last Present ran out of memory

  Texture* textures_[raster::kMaxTextureStages] = {};
  Stream streams_[caps::kMaxStreams];
  IndexBuffer* indices_ = nullptr;
  UINT baseVertexIndex_ = 0;
  std::map<DWORD, LightSlot> lights_;

  std::map<DWORD, std::unique_ptr<VertexShader>> shaders_;
  DWORD nextShaderHandle_ = 1;
  DWORD currentShader_ = 0;
  InputLayout fvfLayout_;
  float constants_[shader::kConstantRegisters][4] = {};

  ShownFrame shownFrame_;
  std::chrono::steady_clock::time_point nextRefresh_{};

  std::vector<raster::ShadedVertex> vertexScratch_;
  raster::DeviceState drawState_;
  raster::TextureView drawnTexture_;  // the copy StateForDraw samples, its levels in drawnBits_
  std::vector<uint8_t> drawnBits_;
  std::vector<uint32_t> indexScratch_;
};

}  // namespace d3d8
