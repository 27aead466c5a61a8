// What the software device knows about each D3DFORMAT: the roles it can play (texture, display,
// render target, depth-stencil) and its size.
#pragma once

#include "platform/d3d8/d3d8.h"

namespace d3d8::caps {

// Bytes per pixel of a format the device takes in some role; 0 for any other.
int BytesPerPixel(D3DFORMAT format);
// Formats that textures and image surfaces may have.
bool IsColorFormat(D3DFORMAT format);
// Formats a display mode may have.
bool IsDisplayFormat(D3DFORMAT format);
// The display format of a desktop colour depth: X8R8G8B8 for 24 and 32 bits, R5G6B5 for 16.
D3DFORMAT DisplayFormatForDepth(int bitsPerPixel);
// A colour format the rasteriser draws into.
bool IsRenderTargetFormat(D3DFORMAT format);
// A render target that the rasteriser draws and that a display of this format can show.
bool BackBufferMatchesDisplay(D3DFORMAT backBuffer, D3DFORMAT display);
// A depth-stencil format the rasteriser keeps.
bool IsDepthStencilFormat(D3DFORMAT format);
bool HasStencil(D3DFORMAT format);

}  // namespace d3d8::caps
