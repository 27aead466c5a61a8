// The device's resources: image surfaces in system memory, render targets (the back buffer
// among them) and depth-stencil surfaces, textures with their levels, and vertex and index
// buffers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d8/api/device_child.h"
#include "platform/d3d8/api/ref_counted.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/raster/device_state.h"
#include "platform/d3d8/raster/surface_copy.h"
#include "platform/d3d8/raster/targets.h"

namespace d3d8 {

// The rectangle lock every lockable surface shares: rect of a width x height image with the
// given pitch and pixel size. A null rect means the whole image; an empty, inverted or
// out-of-bounds rect is D3DERR_INVALIDCALL.
HRESULT LockPixelRect(uint8_t* bits, int pitch, int bytesPerPixel, int width, int height, const RECT* rect,
                      D3DLOCKED_RECT* locked);

// A surface in system memory (CreateImageSurface): the destination of GetFrontBuffer.
class ImageSurface final : public RefCounted<IDirect3DSurface8>, public DeviceChild {
 public:
  ImageSurface(Device* device, UINT width, UINT height, D3DFORMAT format);

  HRESULT GetDevice(IDirect3DDevice8** device) override { return GetOwnerDevice(device); }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  UINT Width() const { return width_; }
  UINT Height() const { return height_; }
  D3DFORMAT Format() const { return format_; }
  bool Locked() const { return locked_; }
  uint8_t* Bits() { return bits_.data(); }
  int Pitch() const { return pitch_; }
  raster::ImageRows Rows() {
    return raster::ImageRows{bits_.data(), pitch_, static_cast<int>(width_), static_cast<int>(height_), format_};
  }

 private:
  UINT width_;
  UINT height_;
  D3DFORMAT format_;
  int pitch_;
  std::vector<uint8_t> bits_;
  bool locked_ = false;
};

// A surface SetRenderTarget takes: the back buffer, a render target, or a level of a
// render-target texture.
class ColorTargetSurface : public IDirect3DSurface8 {
 public:
  virtual raster::ColorBuffer* Target() = 0;
  virtual bool TargetLocked() const = 0;
  virtual Device* TargetDevice() const = 0;
};

inline D3DMULTISAMPLE_TYPE MultiSampleType(int samples) {
  return samples == 1 ? D3DMULTISAMPLE_NONE : static_cast<D3DMULTISAMPLE_TYPE>(samples);
}

// The back buffer or a render target of CreateRenderTarget. Its pixels can be locked only when
// it was made lockable and holds one sample per pixel.
class RenderTargetSurface final : public RefCounted<ColorTargetSurface>, public DeviceChild {
 public:
  RenderTargetSurface(Device* device, std::unique_ptr<raster::ColorBuffer> buffer, bool lockable);

  HRESULT GetDevice(IDirect3DDevice8** device) override { return GetOwnerDevice(device); }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  raster::ColorBuffer* Buffer() { return buffer_.get(); }
  bool Locked() const { return locked_; }
  raster::ColorBuffer* Target() override { return Buffer(); }
  bool TargetLocked() const override { return Locked(); }
  Device* TargetDevice() const override { return OwnerDevice(); }

 private:
  std::unique_ptr<raster::ColorBuffer> buffer_;
  bool lockable_;
  bool locked_ = false;
};

// A depth-stencil surface, automatic or of CreateDepthStencilSurface; its samples stay inside the
// pipeline (not lockable).
class DepthStencilSurface final : public RefCounted<IDirect3DSurface8>, public DeviceChild {
 public:
  DepthStencilSurface(Device* device, std::unique_ptr<raster::DepthBuffer> buffer, D3DMULTISAMPLE_TYPE multiSample);

  HRESULT GetDevice(IDirect3DDevice8** device) override { return GetOwnerDevice(device); }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  raster::DepthBuffer* Buffer() { return buffer_.get(); }

 private:
  std::unique_ptr<raster::DepthBuffer> buffer_;
  D3DMULTISAMPLE_TYPE multiSample_;
};

class Texture;

// One level of a texture as a surface. It has no count of its own: references go to the texture,
// as the platform does. A render-target texture's levels are colour targets.
class TextureLevelSurface final : public ColorTargetSurface {
 public:
  TextureLevelSurface(Texture* texture, UINT level) : texture_(texture), level_(level) {}
  ~TextureLevelSurface() override = default;

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  raster::ColorBuffer* Target() override;  // null unless the texture is a render target
  bool TargetLocked() const override;
  Device* TargetDevice() const override;
  raster::ImageRows Rows();
  const Texture* OwnerTexture() const { return texture_; }

 private:
  Texture* texture_;
  UINT level_;
};

class Texture final : public RefCounted<IDirect3DTexture8>, public DeviceChild {
 public:
  // Checks the arguments as CreateTexture does; null result on failure with *result set.
  static Texture* Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool, HRESULT* result);
  ~Texture() override;

  HRESULT GetDevice(IDirect3DDevice8** device) override { return GetOwnerDevice(device); }
  DWORD SetPriority(DWORD priority) override;
  DWORD GetPriority() override { return priority_; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD SetLOD(DWORD lodNew) override;
  DWORD GetLOD() override { return lod_; }
  DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surfaceLevel) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  HRESULT AddDirtyRect(const RECT* dirtyRect) override;

  D3DPOOL Pool() const { return pool_; }
  // What the samplers read.
  const raster::TextureView* View() const { return &view_; }
  // A level's colour buffer when the texture is a render target, else null.
  raster::ColorBuffer* LevelTarget(UINT level) { return levels_[level].target.get(); }
  bool LevelLocked(UINT level) const { return levels_[level].locked; }
  raster::ImageRows LevelRows(UINT level) {
    Level& l = levels_[level];
    return raster::ImageRows{l.Pixels(), l.pitch, static_cast<int>(l.width), static_cast<int>(l.height), format_};
  }
  D3DFORMAT Format() const { return format_; }

 private:
  // A level's pixels: in `bits`, or for a render target in `target`'s single-sample rows, which
  // are laid out as a texture's (rows of the format, pitch width times the pixel size).
  struct Level {
    UINT width;
    UINT height;
    int pitch;
    std::vector<uint8_t> bits;
    std::unique_ptr<raster::ColorBuffer> target;
    bool locked = false;
    std::unique_ptr<TextureLevelSurface> surface;

    uint8_t* Pixels() { return target ? target->Bits() : bits.data(); }
    size_t Size() const { return static_cast<size_t>(pitch) * height; }
  };
  Texture(Device* device, DWORD usage, D3DFORMAT format, D3DPOOL pool);

  DWORD usage_;
  D3DFORMAT format_;
  D3DPOOL pool_;
  DWORD priority_ = 0;
  DWORD lod_ = 0;
  std::vector<Level> levels_;
  raster::TextureView view_;
};

// Memory shared by vertex and index buffers: bounds-checked locks that may nest.
class BufferStorage {
 public:
  explicit BufferStorage(UINT length) : bytes_(length) {}
  HRESULT Lock(UINT offset, UINT size, BYTE** data);
  HRESULT Unlock();
  const uint8_t* Data() const { return bytes_.data(); }
  UINT Length() const { return static_cast<UINT>(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
  UINT lockCount_ = 0;
};

class VertexBuffer final : public RefCounted<IDirect3DVertexBuffer8>, public DeviceChild {
 public:
  static VertexBuffer* Create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, HRESULT* result);

  HRESULT GetDevice(IDirect3DDevice8** device) override { return GetOwnerDevice(device); }
  DWORD SetPriority(DWORD priority) override;
  DWORD GetPriority() override { return priority_; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

  const BufferStorage& Storage() const { return storage_; }
  D3DPOOL Pool() const { return pool_; }

 private:
  VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  BufferStorage storage_;
  DWORD usage_;
  DWORD fvf_;
  D3DPOOL pool_;
  DWORD priority_ = 0;
};

class IndexBuffer final : public RefCounted<IDirect3DIndexBuffer8>, public DeviceChild {
 public:
  static IndexBuffer* Create(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                             HRESULT* result);

  HRESULT GetDevice(IDirect3DDevice8** device) override { return GetOwnerDevice(device); }
  DWORD SetPriority(DWORD priority) override;
  DWORD GetPriority() override { return priority_; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

  const BufferStorage& Storage() const { return storage_; }
  D3DFORMAT Format() const { return format_; }
  UINT IndexSize() const { return format_ == D3DFMT_INDEX32 ? 4 : 2; }
  D3DPOOL Pool() const { return pool_; }

 private:
  IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  BufferStorage storage_;
  DWORD usage_;
  D3DFORMAT format_;
  D3DPOOL pool_;
  DWORD priority_ = 0;
};

}  // namespace d3d8
