// Blending: the factor each D3DBLEND value reads, then the blend operation; the general
// routine's write-out.
#include "platform/d3d8/raster/output_merger.h"

#include <algorithm>

namespace d3d8::raster {

namespace {

// The per-channel factor (0..255) of one D3DBLEND value; `isAlpha` for the alpha channel,
// `ch` the channel's own source and destination values.
int32_t Factor(uint8_t blend, const Color& s, const Color& d, int32_t sCh, int32_t dCh, bool isAlpha) {
  // For the alpha channel BlendColor passes the two alphas as sCh and dCh, so the factors that
  // read a colour weigh alpha by alpha there.
  switch (blend) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 255;
    case D3DBLEND_SRCCOLOR: return sCh;
    case D3DBLEND_INVSRCCOLOR: return 255 - sCh;
    case D3DBLEND_SRCALPHA: return s.a;
    case D3DBLEND_INVSRCALPHA: return 255 - s.a;
    case D3DBLEND_DESTALPHA: return d.a;
    case D3DBLEND_INVDESTALPHA: return 255 - d.a;
    case D3DBLEND_DESTCOLOR: return dCh;
    case D3DBLEND_INVDESTCOLOR: return 255 - dCh;
    // Colour is weighed by the lesser of the source alpha and the room left in the destination
    // alpha: with s.a 200 and d.a 100 that is min(200, 155) = 155.
    case D3DBLEND_SRCALPHASAT: return isAlpha ? 255 : std::min(s.a, 255 - d.a);
    default: return 255;
  }
}

// The sum of two products stays within 130050, far inside int32_t, and the 127 rounds to nearest:
// 200 at 128 plus 100 at 127 gives (25600 + 12700 + 127) / 255 = 150. ONE with ONE can pass 255
// and a difference can go below 0, hence the clamp.
int32_t Combine(uint8_t op, int32_t s, int32_t d, int32_t sf, int32_t df) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return Clamp255((s * sf - d * df + 127) / 255);
    case D3DBLENDOP_REVSUBTRACT: return Clamp255((d * df - s * sf + 127) / 255);
    // MIN and MAX compare the raw channels; the factors play no part.
    case D3DBLENDOP_MIN: return std::min(s, d);
    case D3DBLENDOP_MAX: return std::max(s, d);
    default: return Clamp255((s * sf + d * df + 127) / 255);  // ADD
  }
}

}  // namespace

// Alpha goes through the same factors and operation as colour. The channel write mask is not
// applied here; BlendAndMask does that to the result.
uint32_t BlendColor(const BlendState& b, const Color& src, uint32_t dstArgb) {
  const Color dst = Unpack(dstArgb);
  uint8_t srcBlend = b.src, dstBlend = b.dst;
  // The two shorthands set both factors from the source factor.
  if (srcBlend == D3DBLEND_BOTHSRCALPHA) {
    srcBlend = D3DBLEND_SRCALPHA;
    dstBlend = D3DBLEND_INVSRCALPHA;
  } else if (srcBlend == D3DBLEND_BOTHINVSRCALPHA) {
    srcBlend = D3DBLEND_INVSRCALPHA;
    dstBlend = D3DBLEND_SRCALPHA;
  }
  const int32_t s[4] = {src.r, src.g, src.b, src.a};
  const int32_t d[4] = {dst.r, dst.g, dst.b, dst.a};
  int32_t out[4];
  for (int i = 0; i < 4; ++i) {
    const bool isAlpha = i == 3;
    out[i] = Combine(b.op, s[i], d[i], Factor(srcBlend, src, dst, s[i], d[i], isAlpha),
                     Factor(dstBlend, src, dst, s[i], d[i], isAlpha));
  }
  return Pack(Color{out[0], out[1], out[2], out[3]});
}

// The two row layouts hold one sample per pixel and do not look at coverage, so the caller must
// already have dropped pixels with none.
void WriteColor(const DrawState& s, ColorBuffer::Impl& cb, int x, int y, uint32_t coverage, uint32_t src) {
  switch (LayoutOf(cb)) {
    case TargetLayout::Rows32: WriteColor<TargetLayout::Rows32, false>(s, cb, x, y, 1, coverage, src); break;
    case TargetLayout::Rows565: WriteColor<TargetLayout::Rows565, false>(s, cb, x, y, 1, coverage, src); break;
    case TargetLayout::Samples: WriteColor<TargetLayout::Samples, false>(s, cb, x, y, cb.samples, coverage, src); break;
  }
}

}  // namespace d3d8::raster
