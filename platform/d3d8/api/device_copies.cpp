// IDirect3DDevice8: copies of pixels between the device's colour surfaces (CopyRects) and from a
// system-memory texture into a default-pool one (UpdateTexture). Every rectangle and level is
// checked before any pixel moves, so a refused call changes nothing.
#include <cstdint>
#include <new>
#include <vector>

#include "platform/d3d8/api/device.h"

namespace d3d8 {
namespace {

// A colour surface as a copy reads and writes it: its single-sample rows (bits null for a
// multisampled render target, which is read through its buffer's resolve).
struct CopyEnd {
  raster::ImageRows rows{};
  raster::ColorBuffer* buffer = nullptr;
  bool locked = false;
  Device* device = nullptr;
};

// Image surfaces, render targets (the back buffer among them) and texture levels; depth-stencil
// surfaces hold no colour and are refused.
bool DescribeForCopy(IDirect3DSurface8* surface, CopyEnd* end) {
  if (auto* image = dynamic_cast<ImageSurface*>(surface)) {
    *end = CopyEnd{image->Rows(), nullptr, image->Locked(), image->OwnerDevice()};
  } else if (auto* target = dynamic_cast<RenderTargetSurface*>(surface)) {
    raster::ColorBuffer* buffer = target->Buffer();
    *end = CopyEnd{raster::RowsOf(*buffer), buffer, target->Locked(), target->OwnerDevice()};
  } else if (auto* level = dynamic_cast<TextureLevelSurface*>(surface)) {
    *end = CopyEnd{level->Rows(), nullptr, level->TargetLocked(), level->TargetDevice()};
  } else {
    return false;
  }
  return true;
}

// In 64 bits, so that no rectangle or point the program passes can overflow the sums.
bool Inside(int64_t x, int64_t y, int64_t width, int64_t height, const raster::ImageRows& image) {
  return x >= 0 && y >= 0 && x + width <= image.width && y + height <= image.height;
}

}  // namespace

// No rectangles copies the whole source, to the first point or to (0, 0); each rectangle goes to
// its point, or to where it lies in the source when there are no points. Formats may differ
// between the colour formats the device stores; a multisampled source is resolved on the way, a
// multisampled destination takes no pixels.
HRESULT Device::CopyRects(IDirect3DSurface8* sourceSurface, const RECT* sourceRects, UINT rectCount,
                          IDirect3DSurface8* destinationSurface, const POINT* destinationPoints) try {
  CopyEnd from;
  CopyEnd to;
  if (sourceSurface == nullptr || destinationSurface == nullptr || sourceSurface == destinationSurface ||
      !DescribeForCopy(sourceSurface, &from) || !DescribeForCopy(destinationSurface, &to)) {
    return D3DERR_INVALIDCALL;
  }
  if (from.device != this || to.device != this || from.locked || to.locked || to.rows.bits == nullptr) {
    return D3DERR_INVALIDCALL;
  }
  const RECT whole{0, 0, from.rows.width, from.rows.height};
  const RECT* rects = sourceRects != nullptr ? sourceRects : &whole;
  const UINT count = sourceRects != nullptr ? rectCount : 1;
  auto destinationOf = [&](UINT i) {
    if (destinationPoints != nullptr) return destinationPoints[i];
    return sourceRects != nullptr ? POINT{rects[i].left, rects[i].top} : POINT{0, 0};
  };
  for (UINT i = 0; i < count; ++i) {
    const RECT& r = rects[i];
    if (r.left >= r.right || r.top >= r.bottom) return D3DERR_INVALIDCALL;
    const int64_t width = static_cast<int64_t>(r.right) - r.left;
    const int64_t height = static_cast<int64_t>(r.bottom) - r.top;
    const POINT at = destinationOf(i);
    if (!Inside(r.left, r.top, width, height, from.rows) || !Inside(at.x, at.y, width, height, to.rows)) {
      return D3DERR_INVALIDCALL;
    }
  }
  std::vector<uint32_t> scratch(static_cast<size_t>(from.rows.width));
  // A texture level written here may be sampled by draws the renderer still holds.
  if (dynamic_cast<TextureLevelSurface*>(destinationSurface) != nullptr) renderer_.Finish();
  for (UINT i = 0; i < count; ++i) {
    const RECT& r = rects[i];
    const POINT at = destinationOf(i);
    const int width = static_cast<int>(r.right - r.left);
    const int height = static_cast<int>(r.bottom - r.top);
    if (from.rows.bits != nullptr) {
      raster::CopyPixels(from.rows, r.left, r.top, to.rows, at.x, at.y, width, height, scratch.data());
    } else {
      raster::ResolvePixels(*from.buffer, r.left, r.top, to.rows, at.x, at.y, width, height, scratch.data());
    }
  }
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

// The source's levels are matched to the destination's by size: the destination's first level
// takes the source's level of its size, and each following level the next, so the source may be
// larger but must hold every level the destination has. The whole of each level is copied (the
// device keeps no dirty regions: every part of a texture counts as changed).
HRESULT Device::UpdateTexture(IDirect3DBaseTexture8* sourceTexture, IDirect3DBaseTexture8* destinationTexture) {
  auto* from = dynamic_cast<Texture*>(sourceTexture);
  auto* to = dynamic_cast<Texture*>(destinationTexture);
  if (from == nullptr || to == nullptr || from == to || from->OwnerDevice() != this || to->OwnerDevice() != this) {
    return D3DERR_INVALIDCALL;
  }
  if (from->Pool() != D3DPOOL_SYSTEMMEM || to->Pool() != D3DPOOL_DEFAULT || from->Format() != to->Format()) {
    return D3DERR_INVALIDCALL;
  }
  const raster::ImageRows top = to->LevelRows(0);
  UINT skipped = 0;
  while (skipped < from->GetLevelCount() && from->LevelRows(skipped).width > top.width) ++skipped;
  if (from->GetLevelCount() - skipped < to->GetLevelCount()) return D3DERR_INVALIDCALL;
  for (UINT level = 0; level < to->GetLevelCount(); ++level) {
    const raster::ImageRows source = from->LevelRows(level + skipped);
    const raster::ImageRows destination = to->LevelRows(level);
    if (source.width != destination.width || source.height != destination.height ||
        from->LevelLocked(level + skipped) || to->LevelLocked(level)) {
      return D3DERR_INVALIDCALL;
    }
  }
  renderer_.SettleReadersOf(*to->View());
  for (UINT level = 0; level < to->GetLevelCount(); ++level) {
    const raster::ImageRows destination = to->LevelRows(level);
    // One format on both sides: the bytes are copied, no scratch row is needed.
    raster::CopyPixels(from->LevelRows(level + skipped), 0, 0, destination, 0, 0, destination.width,
                       destination.height, nullptr);
  }
  return D3D_OK;
}

}  // namespace d3d8
