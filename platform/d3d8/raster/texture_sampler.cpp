// Linear filtering, the choice between minification and magnification, and the word samplers.
#include "platform/d3d8/raster/texture_sampler.h"

#include <algorithm>

namespace d3d8::raster {

namespace {

// The texel to the left of f and the weight of the one after it, in 1/256; coordinates too far
// out (or NaN) have no fraction worth keeping.
int Fraction256(float f, int whole) {
  const float frac = f - static_cast<float>(whole);
  if (!(frac > 0.0f)) return 0;
  if (frac >= 1.0f) return 256;
  return static_cast<int>(frac * 256.0f);
}

// Bilinear sample: weights in 1/256, texel centres at (i + 0.5) / size.
uint32_t SampleLinear(const StageState& s, const TextureLevel& level, float u, float v) {
  const float fu = u * static_cast<float>(level.width) - 0.5f;
  const float fv = v * static_cast<float>(level.height) - 0.5f;
  const int iu = FloorToInt(fu), iv = FloorToInt(fv);
  const int wu = Fraction256(fu, iu), wv = Fraction256(fv, iv);
  uint32_t texel[4];
  for (int k = 0; k < 4; ++k) {
    const int x = AddressTexel(iu + (k & 1), level.width, s.addressU);
    const int y = AddressTexel(iv + (k >> 1), level.height, s.addressV);
    texel[k] = (x < 0 || y < 0) ? s.borderColor : FetchTexel(level, s.texture->format, x, y);
  }
  const int w[4] = {(256 - wu) * (256 - wv), wu * (256 - wv), (256 - wu) * wv, wu * wv};
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int sum = 0;
    for (int k = 0; k < 4; ++k) sum += static_cast<int>((texel[k] >> shift) & 0xFF) * w[k];
    out |= static_cast<uint32_t>((sum + 32768) >> 16) << shift;
  }
  return out;
}

bool ClampOrPowerOfTwoWrap(uint8_t mode, int size) {
  return mode == D3DTADDRESS_CLAMP || (mode == D3DTADDRESS_WRAP && (size & (size - 1)) == 0);
}

}  // namespace

WordSampler WordSamplerFor(const StageState& s) {
  WordSampler w;
  if (!s.texture || s.needsLod || s.magFilter != D3DTEXF_POINT || s.texture->format == D3DFMT_R5G6B5) return w;
  const TextureLevel& level = s.texture->levels[0];
  const bool oneRow = level.height == 1 && s.addressV != D3DTADDRESS_BORDER;
  if (!ClampOrPowerOfTwoWrap(s.addressU, level.width) || !(oneRow || ClampOrPowerOfTwoWrap(s.addressV, level.height))) {
    return w;
  }
  w.usable = true;
  w.wrapU = s.addressU == D3DTADDRESS_WRAP;
  w.wrapV = s.addressV == D3DTADDRESS_WRAP;
  w.oneRow = oneRow;
  w.width = level.width;
  w.height = level.height;
  w.pitch = level.pitch;
  w.fw = static_cast<float>(level.width);
  w.fh = static_cast<float>(level.height);
  w.bits = level.bits;
  w.alpha = s.texture->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
  return w;
}

uint32_t SampleTexture(const StageState& s, float u, float v, float lod) {
  if (!s.texture) return 0xFF000000u;
  int level = 0;
  uint8_t filter = s.magFilter;
  if (s.needsLod) {
    lod += s.lodBias;
    if (lod > 0.0f) {
      filter = s.minFilter;
      // MIPFILTER LINEAR takes the nearest level as POINT does.
      if (s.mipFilter != D3DTEXF_NONE) level = std::min(FloorToInt(lod + 0.5f), s.maxLevel);
    }
  }
  const TextureLevel& l = s.texture->levels[level];
  if (!l.bits || l.width <= 0 || l.height <= 0) return 0xFF000000u;
  return filter == D3DTEXF_LINEAR ? SampleLinear(s, l, u, v) : SamplePoint(s, l, u, v);
}

}  // namespace d3d8::raster
