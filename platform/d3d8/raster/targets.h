// Render-target storage: the colour and depth samples that draws write and clears fill, and the
// formats and sample counts the rasteriser can store. The bottom of the raster stage: everything
// else here draws into these.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/d3d8/d3d8.h"

namespace d3d8::raster {

// Colour samples of a render target. One sample per pixel stores the rows in the target's own
// format (so a surface lock can hand them out); more samples use the raster stage's own layout.
class ColorBuffer {
 public:
  ColorBuffer(int width, int height, D3DFORMAT format, int samples);
  ~ColorBuffer();
  ColorBuffer(const ColorBuffer&) = delete;
  ColorBuffer& operator=(const ColorBuffer&) = delete;

  int Width() const;
  int Height() const;
  D3DFORMAT Format() const;
  int Samples() const;
  // The rows of a single-sample buffer in its format, with every clear done that still waited in
  // its tiles; null for a multisampled one.
  uint8_t* Bits();
  // Whether `pixels` are the rows Bits() hands out, asked without doing any waiting clear.
  bool Holds(const uint8_t* pixels) const;
  int Pitch() const;
  // Box-filtered resolve of every pixel into 0xAARRGGBB (alpha 255 for formats without alpha),
  // waiting clears done first.
  void ResolveToArgb(uint32_t* argb, int pitchBytes) const;

  struct Impl;  // target_storage.h
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

// Depth (and stencil) samples: D3DFMT_D24S8, D3DFMT_D16 and the other depth formats the adapter
// reports.
class DepthBuffer {
 public:
  DepthBuffer(int width, int height, D3DFORMAT format, int samples);
  ~DepthBuffer();
  DepthBuffer(const DepthBuffer&) = delete;
  DepthBuffer& operator=(const DepthBuffer&) = delete;

  int Width() const;
  int Height() const;
  D3DFORMAT Format() const;
  int Samples() const;

  struct Impl;  // target_storage.h
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

// Whether the rasteriser can draw into this render-target format with this many samples
// (0 = no multisampling); the adapter answers its checks from this.
bool SupportsRenderTarget(D3DFORMAT format);
bool SupportsDepthFormat(D3DFORMAT format);
bool SupportsMultisample(D3DFORMAT format, D3DMULTISAMPLE_TYPE type);

}  // namespace d3d8::raster
