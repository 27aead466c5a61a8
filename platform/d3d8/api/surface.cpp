// IDirect3DSurface8 for image surfaces, render targets and depth-stencil surfaces.
#include "platform/d3d8/caps/formats.h"
#include "platform/d3d8/api/resources.h"

namespace d3d8 {

// Writes to locked only on success, so a refused lock leaves the caller's structure as it was. It
// keeps no lock state: each surface class holds its own flag and sets it after this returns
// D3D_OK.
HRESULT LockPixelRect(uint8_t* bits, int pitch, int bytesPerPixel, int width, int height, const RECT* rect,
                      D3DLOCKED_RECT* locked) {
  if (locked == nullptr || bits == nullptr) return D3DERR_INVALIDCALL;
  LONG left = 0;
  LONG top = 0;
  if (rect != nullptr) {
    // right and bottom are exclusive, so they may equal width and height. On a 64 x 64 image, {0,
    // 0, 64, 64} passes, {10, 10, 10, 20} is empty and fails, and {60, 0, 65, 8} runs past the
    // edge and fails.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        rect->right > width || rect->bottom > height) {
      return D3DERR_INVALIDCALL;
    }
    left = rect->left;
    top = rect->top;
  }
  locked->Pitch = pitch;
  // With a pitch of 256 and 4 bytes per pixel, left 3 and top 2 give 2 * 256 + 3 * 4 = 524 bytes
  // past bits. The pitch handed out stays that of the whole image, so the caller steps rows the
  // same way for a partial lock.
  locked->pBits = bits + static_cast<ptrdiff_t>(top) * pitch + static_cast<ptrdiff_t>(left) * bytesPerPixel;
  return D3D_OK;
}

// bits_ is sized from pitch_, so pitch_ must stay declared before bits_ in the class: members are
// initialised in declaration order. At 4 bytes per pixel, 100 x 50 gives a pitch of 400 and 20000
// bytes, with no padding between rows.
ImageSurface::ImageSurface(Device* device, UINT width, UINT height, D3DFORMAT format)
    : DeviceChild(device),
      width_(width),
      height_(height),
      format_(format),
      pitch_(static_cast<int>(width) * caps::BytesPerPixel(format)),
      bits_(static_cast<size_t>(pitch_) * height) {}

HRESULT ImageSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC{format_, D3DRTYPE_SURFACE, 0, D3DPOOL_SYSTEMMEM, static_cast<UINT>(bits_.size()),
                          D3DMULTISAMPLE_NONE, width_, height_};
  return D3D_OK;
}

HRESULT ImageSurface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD /*flags*/) {
  if (locked_) return D3DERR_INVALIDCALL;
  HRESULT hr = LockPixelRect(bits_.data(), pitch_, caps::BytesPerPixel(format_), static_cast<int>(width_),
                             static_cast<int>(height_), rect, lockedRect);
  // A refused rectangle leaves the surface unlocked, so the caller can try again without calling
  // UnlockRect.
  if (SUCCEEDED(hr)) locked_ = true;
  return hr;
}

HRESULT ImageSurface::UnlockRect() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

RenderTargetSurface::RenderTargetSurface(Device* device, std::unique_ptr<raster::ColorBuffer> buffer, bool lockable)
    : DeviceChild(device), buffer_(std::move(buffer)), lockable_(lockable) {}

HRESULT RenderTargetSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  UINT width = static_cast<UINT>(buffer_->Width());
  UINT height = static_cast<UINT>(buffer_->Height());
  // Counts one sample per pixel whatever the buffer's sample count; that count is reported
  // separately as the multisample type.
  UINT size = width * height * static_cast<UINT>(caps::BytesPerPixel(buffer_->Format()));
  *desc = D3DSURFACE_DESC{buffer_->Format(), D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, size,
                          MultiSampleType(buffer_->Samples()), width, height};
  return D3D_OK;
}

HRESULT RenderTargetSurface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD /*flags*/) {
  // A multisampled target keeps samples, not pixels: there is nothing to hand out.
  if (!lockable_ || locked_ || buffer_->Bits() == nullptr) return D3DERR_INVALIDCALL;
  HRESULT hr = LockPixelRect(buffer_->Bits(), buffer_->Pitch(), caps::BytesPerPixel(buffer_->Format()), buffer_->Width(),
                             buffer_->Height(), rect, lockedRect);
  // While this is set a second LockRect fails, and TargetLocked reports it to code that holds the
  // surface as a ColorTargetSurface.
  if (SUCCEEDED(hr)) locked_ = true;
  return hr;
}

HRESULT RenderTargetSurface::UnlockRect() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

// The multisample type is kept as given and reported by GetDesc, unlike a render target's, which
// is worked out from its buffer's sample count.
DepthStencilSurface::DepthStencilSurface(Device* device, std::unique_ptr<raster::DepthBuffer> buffer,
                                         D3DMULTISAMPLE_TYPE multiSample)
    : DeviceChild(device), buffer_(std::move(buffer)), multiSample_(multiSample) {}

HRESULT DepthStencilSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  UINT width = static_cast<UINT>(buffer_->Width());
  UINT height = static_cast<UINT>(buffer_->Height());
  UINT size = width * height * static_cast<UINT>(caps::BytesPerPixel(buffer_->Format()));
  *desc = D3DSURFACE_DESC{buffer_->Format(), D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, size,
                          multiSample_, width, height};
  return D3D_OK;
}

// Fails without touching lockedRect. As no lock can succeed, UnlockRect has nothing to undo and
// fails as well.
HRESULT DepthStencilSurface::LockRect(D3DLOCKED_RECT* /*lockedRect*/, const RECT* /*rect*/, DWORD /*flags*/) {
  return D3DERR_INVALIDCALL;
}

HRESULT DepthStencilSurface::UnlockRect() { return D3DERR_INVALIDCALL; }

}  // namespace d3d8
