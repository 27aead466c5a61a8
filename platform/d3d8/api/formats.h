// What the software device knows about each D3DFORMAT: which roles it can play and its pixel size;
// and the one rectangle-lock rule that every lockable surface shares.
#pragma once

#include <cstdint>

#include "platform/d3d8/d3d8.h"

namespace d3d8 {

// Bytes per texel of a colour format the device stores (A8R8G8B8, X8R8G8B8, R5G6B5); 0 otherwise.
int BytesPerPixel(D3DFORMAT format);
// Formats that textures and image surfaces may have.
bool IsColorFormat(D3DFORMAT format);
// Formats a display mode may have.
bool IsDisplayFormat(D3DFORMAT format);
// 32 or 16 bits of colour depth for colour formats, 0 otherwise.
int ColorDepthBits(D3DFORMAT format);
// The display format of a desktop colour depth: X8R8G8B8 for 24 and 32 bits, R5G6B5 for 16.
D3DFORMAT DisplayFormatForDepth(int bitsPerPixel);
// A render target that the rasteriser draws and that a display of this format can show.
bool BackBufferMatchesDisplay(D3DFORMAT backBuffer, D3DFORMAT display);
bool IsDepthStencilFormat(D3DFORMAT format);
bool HasStencil(D3DFORMAT format);

// Locks a rectangle of a width x height image with the given pitch and pixel size: a null rect
// means the whole image; an empty, inverted or out-of-bounds rect is D3DERR_INVALIDCALL.
HRESULT LockPixelRect(uint8_t* bits, int pitch, int bytesPerPixel, int width, int height, const RECT* rect,
                      D3DLOCKED_RECT* locked);

}  // namespace d3d8
