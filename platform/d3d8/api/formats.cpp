/*
 * Answers which D3DFORMATs the device can use in which role, and turns a lock rectangle into a
 * pixel pointer. The switch in BytesPerPixel is the root of the colour answers: a format given a
 * size there also counts as a colour format and gains a colour depth. Display and depth-stencil
 * formats have lists of their own, and raster has the last word on what can be drawn to.
 */
#include "platform/d3d8/api/formats.h"

#include "platform/d3d8/raster/targets.h"

namespace d3d8 {

int BytesPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 4;
    case D3DFMT_R5G6B5:
      return 2;
    default:
      return 0;
  }
}

bool IsColorFormat(D3DFORMAT format) { return BytesPerPixel(format) != 0; }

bool IsDisplayFormat(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5; }

int ColorDepthBits(D3DFORMAT format) { return BytesPerPixel(format) * 8; }

D3DFORMAT DisplayFormatForDepth(int bitsPerPixel) {
  if (bitsPerPixel == 24 || bitsPerPixel == 32) return D3DFMT_X8R8G8B8;
  if (bitsPerPixel == 16) return D3DFMT_R5G6B5;
  return D3DFMT_UNKNOWN;
}

// Equal depth is enough, not equal format: A8R8G8B8 can go on an X8R8G8B8 display (32 bits each)
// if the rasteriser draws it, while R5G6B5 (16 bits) cannot.
bool BackBufferMatchesDisplay(D3DFORMAT backBuffer, D3DFORMAT display) {
  return IsDisplayFormat(display) && IsColorFormat(backBuffer) && raster::SupportsRenderTarget(backBuffer) &&
         ColorDepthBits(backBuffer) == ColorDepthBits(display);
}

bool IsDepthStencilFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D16:
      return raster::SupportsDepthFormat(format);
    default:
      return false;
  }
}

bool HasStencil(D3DFORMAT format) {
  return format == D3DFMT_D24S8 || format == D3DFMT_D15S1 || format == D3DFMT_D24X4S4;
}

HRESULT LockPixelRect(uint8_t* bits, int pitch, int bytesPerPixel, int width, int height, const RECT* rect,
                      D3DLOCKED_RECT* locked) {
  if (locked == nullptr || bits == nullptr) return D3DERR_INVALIDCALL;
  LONG left = 0;
  LONG top = 0;
  if (rect != nullptr) {
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        rect->right > width || rect->bottom > height) {
      return D3DERR_INVALIDCALL;
    }
    left = rect->left;
    top = rect->top;
  }
  locked->Pitch = pitch;
  // The offset is widened to ptrdiff_t before multiplying, so a large image cannot overflow int.
  locked->pBits = bits + static_cast<ptrdiff_t>(top) * pitch + static_cast<ptrdiff_t>(left) * bytesPerPixel;
  return D3D_OK;
}

}  // namespace d3d8
