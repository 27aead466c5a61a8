// IDirect3DTexture8 and the surfaces of its levels.
#include <algorithm>
#include <new>

#include "platform/d3d8/caps/caps.h"
#include "platform/d3d8/caps/formats.h"
#include "platform/d3d8/api/device.h"
#include "platform/d3d8/api/resources.h"

namespace d3d8 {
namespace {

// Counts the levels down to 1 x 1 by halving the longer side, rounding down: 256 x 64 goes 256,
// 128, 64, 32, 16, 8, 4, 2, 1, which is 9 levels.
UINT FullChainLength(UINT width, UINT height) {
  UINT levels = 1;
  for (UINT size = std::max(width, height); size > 1; size /= 2) ++levels;
  return levels;
}

}  // namespace

Texture::Texture(Device* device, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : DeviceChild(device), usage_(usage), format_(format), pool_(pool) {}

// Draws the device still holds may sample the pixels that go or change here.
Texture::~Texture() {
  if (Device* device = OwnerDevice()) device->SettleDrawsSampling(view_);
}

Texture* Texture::Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool, HRESULT* result) {
  *result = D3DERR_INVALIDCALL;
  // Every early return from here to the allocation relies on *result already being
  // D3DERR_INVALIDCALL.
  if (width == 0 || height == 0 || width > caps::kMaxTextureSize || height > caps::kMaxTextureSize) return nullptr;
  if (!caps::IsColorFormat(format)) return nullptr;
  // Depth textures are not offered; a render-target texture lives in the default pool.
  if ((usage & ~static_cast<DWORD>(D3DUSAGE_DYNAMIC | D3DUSAGE_RENDERTARGET)) != 0) return nullptr;
  const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
  if (renderTarget && (pool != D3DPOOL_DEFAULT || !raster::SupportsRenderTarget(format))) return nullptr;
  if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM) return nullptr;
  UINT fullChain = FullChainLength(width, height);
  // Zero asks for the full chain. The count is checked after this replacement, so a full chain
  // longer than kMaxMipLevels is refused too, before view_.levels is indexed with it.
  if (levels == 0) levels = fullChain;
  if (levels > fullChain || levels > static_cast<UINT>(raster::kMaxMipLevels)) return nullptr;

  Texture* texture = new (std::nothrow) Texture(device, usage, format, pool);
  if (texture == nullptr) {
    *result = E_OUTOFMEMORY;
    return nullptr;
  }
  // The constructor leaves levels_ and view_ empty; they are filled here, where a failed
  // allocation can be turned into a result code.
  try {
    int bytesPerPixel = caps::BytesPerPixel(format);
    texture->levels_.resize(levels);
    texture->view_.format = format;
    texture->view_.levelCount = static_cast<int>(levels);
    for (UINT i = 0; i < levels; ++i) {
      Level& level = texture->levels_[i];
      // The shorter side stops at 1 while the longer goes on halving: 8 x 2 gives 8 x 2, 4 x 1, 2
      // x 1, 1 x 1.
      level.width = std::max<UINT>(1, width >> i);
      level.height = std::max<UINT>(1, height >> i);
      level.pitch = static_cast<int>(level.width) * bytesPerPixel;
      if (renderTarget) {
        // One sample per pixel, so that the buffer has plain pixel rows which the view, locks and
        // LevelRows can address like a texture's own memory.
        level.target = std::make_unique<raster::ColorBuffer>(static_cast<int>(level.width),
                                                             static_cast<int>(level.height), format, 1);
      } else {
        level.bits.assign(level.Size(), 0);
      }
      // The view keeps raw pointers into the level's memory, so that memory must not be
      // reallocated while the texture lives. It is recorded only after the level has its pixels.
      texture->view_.levels[i] = raster::TextureLevel{level.Pixels(), static_cast<int>(level.width),
                                                      static_cast<int>(level.height), level.pitch};
    }
  } catch (const std::bad_alloc&) {
    // Drops the one reference the object was born with, which deletes it along with the levels
    // made so far.
    texture->Release();
    *result = D3DERR_OUTOFVIDEOMEMORY;
    return nullptr;
  }
  *result = D3D_OK;
  return texture;
}

DWORD Texture::SetPriority(DWORD priority) {
  DWORD old = priority_;
  priority_ = priority;
  return old;
}

DWORD Texture::SetLOD(DWORD lodNew) {
  // Only managed textures have a level of detail to set.
  if (pool_ != D3DPOOL_MANAGED) return 0;
  DWORD old = lod_;
  // Clamped to the last level: with 4 levels, a request for 9 stores 3.
  lod_ = std::min<DWORD>(lodNew, static_cast<DWORD>(levels_.size()) - 1);
  return old;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level >= levels_.size() || desc == nullptr) return D3DERR_INVALIDCALL;
  const Level& l = levels_[level];
  *desc = D3DSURFACE_DESC{format_, D3DRTYPE_SURFACE, usage_, pool_, static_cast<UINT>(l.Size()), D3DMULTISAMPLE_NONE,
                          l.width, l.height};
  return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surfaceLevel) {
  if (surfaceLevel == nullptr) return D3DERR_INVALIDCALL;
  *surfaceLevel = nullptr;
  if (level >= levels_.size()) return D3DERR_INVALIDCALL;
  Level& l = levels_[level];
  // The surface is made on first request and then kept by the level, so later calls for the same
  // level return the same pointer.
  if (!l.surface) {
    l.surface.reset(new (std::nothrow) TextureLevelSurface(this, level));
    if (!l.surface) return E_OUTOFMEMORY;
  }
  // This counts on the texture, not the surface: a caller holding only the level keeps the whole
  // texture alive, and must release the level for the texture to go.
  l.surface->AddRef();
  *surfaceLevel = l.surface.get();
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD /*flags*/) {
  // Locks are per level: one level can be locked while another is, but the same level not twice.
  if (level >= levels_.size() || levels_[level].locked) return D3DERR_INVALIDCALL;
  // Must come before the pointer is handed out, since the caller may overwrite pixels that held
  // draws have yet to sample.
  if (Device* device = OwnerDevice()) device->SettleDrawsSampling(view_);
  Level& l = levels_[level];
  HRESULT hr = LockPixelRect(l.Pixels(), l.pitch, caps::BytesPerPixel(format_), static_cast<int>(l.width),
                             static_cast<int>(l.height), rect, lockedRect);
  if (SUCCEEDED(hr)) l.locked = true;
  return hr;
}

HRESULT Texture::UnlockRect(UINT level) {
  if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
  levels_[level].locked = false;
  return D3D_OK;
}

HRESULT Texture::AddDirtyRect(const RECT* /*dirtyRect*/) {
  // The samplers read the texture's own memory: nothing is ever stale.
  return D3D_OK;
}

ULONG TextureLevelSurface::AddRef() { return texture_->AddRef(); }
// The last release deletes the texture, and this surface with it, so nothing may use the surface's
// members after the call.
ULONG TextureLevelSurface::Release() { return texture_->Release(); }
HRESULT TextureLevelSurface::GetDevice(IDirect3DDevice8** device) { return texture_->GetDevice(device); }
HRESULT TextureLevelSurface::GetDesc(D3DSURFACE_DESC* desc) { return texture_->GetLevelDesc(level_, desc); }
HRESULT TextureLevelSurface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
  return texture_->LockRect(level_, lockedRect, rect, flags);
}
HRESULT TextureLevelSurface::UnlockRect() { return texture_->UnlockRect(level_); }
raster::ColorBuffer* TextureLevelSurface::Target() { return texture_->LevelTarget(level_); }
bool TextureLevelSurface::TargetLocked() const { return texture_->LevelLocked(level_); }
Device* TextureLevelSurface::TargetDevice() const { return texture_->OwnerDevice(); }
raster::ImageRows TextureLevelSurface::Rows() { return texture_->LevelRows(level_); }

}  // namespace d3d8
