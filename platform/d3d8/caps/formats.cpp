#include "platform/d3d8/caps/formats.h"

#include "platform/d3d8/raster/targets.h"

namespace d3d8::caps {
namespace {

enum Role : unsigned {
  kColor = 1,    // textures and image surfaces; a render target too where the rasteriser draws it
  kDisplay = 2,  // a display mode (and so a windowed or fullscreen back buffer's display)
  kDepth = 4,    // a depth-stencil surface
  kStencil = 8,  // a depth format with stencil bits
};

struct FormatFacts {
  D3DFORMAT format;
  int bytesPerPixel;
  unsigned roles;
};

// Every format the device takes. Depth formats never leave the rasteriser: their size is what
// a surface description reports.
constexpr FormatFacts kFormats[] = {
    {D3DFMT_A8R8G8B8, 4, kColor},
    {D3DFMT_X8R8G8B8, 4, kColor | kDisplay},
    {D3DFMT_R5G6B5, 2, kColor | kDisplay},
    {D3DFMT_D16_LOCKABLE, 2, kDepth},
    {D3DFMT_D32, 4, kDepth},
    {D3DFMT_D15S1, 2, kDepth | kStencil},
    {D3DFMT_D24S8, 4, kDepth | kStencil},
    {D3DFMT_D24X8, 4, kDepth},
    {D3DFMT_D24X4S4, 4, kDepth | kStencil},
    {D3DFMT_D16, 2, kDepth},
};

const FormatFacts* Find(D3DFORMAT format) {
  for (const FormatFacts& facts : kFormats) {
    if (facts.format == format) return &facts;
  }
  return nullptr;
}

bool Has(D3DFORMAT format, unsigned role) {
  const FormatFacts* facts = Find(format);
  return facts != nullptr && (facts->roles & role) != 0;
}

// 32 or 16 bits of colour depth for colour formats, 0 otherwise.
int ColorDepthBits(D3DFORMAT format) {
  const FormatFacts* facts = Find(format);
  return facts != nullptr && (facts->roles & kColor) != 0 ? facts->bytesPerPixel * 8 : 0;
}

}  // namespace

int BytesPerPixel(D3DFORMAT format) {
  const FormatFacts* facts = Find(format);
  return facts != nullptr ? facts->bytesPerPixel : 0;
}

bool IsColorFormat(D3DFORMAT format) { return Has(format, kColor); }

bool IsDisplayFormat(D3DFORMAT format) { return Has(format, kDisplay); }

D3DFORMAT DisplayFormatForDepth(int bitsPerPixel) {
  if (bitsPerPixel == 24 || bitsPerPixel == 32) return D3DFMT_X8R8G8B8;
  if (bitsPerPixel == 16) return D3DFMT_R5G6B5;
  return D3DFMT_UNKNOWN;
}

bool IsRenderTargetFormat(D3DFORMAT format) { return IsColorFormat(format) && raster::SupportsRenderTarget(format); }

bool BackBufferMatchesDisplay(D3DFORMAT backBuffer, D3DFORMAT display) {
  return IsDisplayFormat(display) && IsRenderTargetFormat(backBuffer) &&
         ColorDepthBits(backBuffer) == ColorDepthBits(display);
}

bool IsDepthStencilFormat(D3DFORMAT format) { return Has(format, kDepth) && raster::SupportsDepthFormat(format); }

bool HasStencil(D3DFORMAT format) { return Has(format, kStencil); }

}  // namespace d3d8::caps
