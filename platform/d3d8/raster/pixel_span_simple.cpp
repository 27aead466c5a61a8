// The pixel path of opaque draws whose texture stages only select or modulate: each pixel of a
// run goes through every step at once, with no state looked at per step beyond a predictable
// branch. Every value is computed with the operations, in the order, of ProcessPixel, so the
// image is the same bit for bit.
#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d3d8/raster/output_merger.h"
#include "platform/d3d8/raster/pixel_pipeline.h"
#include "platform/d3d8/raster/texture_sampler.h"

namespace d3d8::raster {

namespace {

// Arguments this path reads: the first four registers, with no modifiers.
bool SimpleArgument(uint8_t arg) { return arg <= D3DTA_TFACTOR; }

bool SimpleOperation(uint8_t op) { return op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2 || op == D3DTOP_MODULATE; }

bool ReadsTexture(const StageState& st) {
  const bool colour = st.colorArg1 == D3DTA_TEXTURE || (st.colorOp != D3DTOP_SELECTARG1 && st.colorArg2 == D3DTA_TEXTURE);
  const bool alpha = st.alphaOp != D3DTOP_DISABLE &&
                     (st.alphaArg1 == D3DTA_TEXTURE || (st.alphaOp != D3DTOP_SELECTARG1 && st.alphaArg2 == D3DTA_TEXTURE));
  return colour || alpha;
}

// A colour as 16-bit lanes b, g, r, a (the byte order of 0xAARRGGBB), then four unused ones,
// so that a stage is a handful of vector operations.
using Lanes = uint16_t __attribute__((vector_size(16)));

inline Lanes ToLanes(uint32_t argb) {
#if defined(__SSE2__)
  return reinterpret_cast<Lanes>(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(argb)), _mm_setzero_si128()));
#else
  return Lanes{static_cast<uint16_t>(argb & 0xFF), static_cast<uint16_t>((argb >> 8) & 0xFF),
               static_cast<uint16_t>((argb >> 16) & 0xFF), static_cast<uint16_t>(argb >> 24), 0, 0, 0, 0};
#endif
}

inline uint32_t FromLanes(Lanes l) {
#if defined(__SSE2__)
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(reinterpret_cast<__m128i>(l), _mm_setzero_si128())));
#else
  return static_cast<uint32_t>(l[0]) | (static_cast<uint32_t>(l[1]) << 8) | (static_cast<uint32_t>(l[2]) << 16) |
         (static_cast<uint32_t>(l[3]) << 24);
#endif
}

// Mul255 lane by lane: every intermediate fits in 16 bits for channels in 0..255.
inline Lanes Mul255Lanes(Lanes a, Lanes b) {
  const Lanes v = a * b + 128;
  return (v + (v >> 8)) >> 8;
}

// Registers a stage reads: D3DTA_DIFFUSE .. D3DTA_TFACTOR, then white. With white as the other
// factor MODULATE selects (Mul255(x, 255) is x), so every stage is one product of two
// registers, the colour lanes from one pair and the alpha lane from another.
constexpr int kWhite = 4;

struct StageProduct {
  uint8_t color1, color2, alpha1, alpha2;
};

StageProduct ProductFor(const StageState& st) {
  StageProduct p{};
  p.color1 = st.colorOp == D3DTOP_SELECTARG2 ? kWhite : st.colorArg1;
  p.color2 = st.colorOp == D3DTOP_SELECTARG1 ? kWhite : st.colorArg2;
  if (st.alphaOp == D3DTOP_DISABLE) {
    p.alpha1 = D3DTA_CURRENT;
    p.alpha2 = kWhite;
  } else {
    p.alpha1 = st.alphaOp == D3DTOP_SELECTARG2 ? kWhite : st.alphaArg1;
    p.alpha2 = st.alphaOp == D3DTOP_SELECTARG1 ? kWhite : st.alphaArg2;
  }
  return p;
}

inline uint32_t InterpolateColor(const Plane* planes, float fx, const float* rowValue, float w) {
  const uint32_t r = ChannelToByte((rowValue[0] + planes[0].ddx * fx) * w);
  const uint32_t g = ChannelToByte((rowValue[1] + planes[1].ddx * fx) * w);
  const uint32_t b = ChannelToByte((rowValue[2] + planes[2].ddx * fx) * w);
  const uint32_t a = ChannelToByte((rowValue[3] + planes[3].ddx * fx) * w);
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Point sampling of 32-bit texels under CLAMP, or WRAP over a power-of-two size, and of
// one-row textures under any mode but BORDER (every row index is row 0): what SamplePoint gives
// for them, with the addressing decided once per run.
struct WordSampler {
  bool usable = false;
  bool wrapU = false, wrapV = false, oneRow = false;
  int width = 0, height = 0, pitch = 0;
  float fw = 0, fh = 0;
  const uint8_t* bits = nullptr;
  uint32_t alpha = 0;
};

bool ClampOrPowerOfTwoWrap(uint8_t mode, int size) {
  return mode == D3DTADDRESS_CLAMP || (mode == D3DTADDRESS_WRAP && (size & (size - 1)) == 0);
}

WordSampler WordSamplerFor(const StageState& st, const TextureLevel& level) {
  WordSampler w;
  const bool oneRow = level.height == 1 && st.addressV != D3DTADDRESS_BORDER;
  if (st.texture->format == D3DFMT_R5G6B5 || !ClampOrPowerOfTwoWrap(st.addressU, level.width) ||
      !(oneRow || ClampOrPowerOfTwoWrap(st.addressV, level.height))) {
    return w;
  }
  w.usable = true;
  w.wrapU = st.addressU == D3DTADDRESS_WRAP;
  w.wrapV = st.addressV == D3DTADDRESS_WRAP;
  w.oneRow = oneRow;
  w.width = level.width;
  w.height = level.height;
  w.pitch = level.pitch;
  w.fw = static_cast<float>(level.width);
  w.fh = static_cast<float>(level.height);
  w.bits = level.bits;
  w.alpha = st.texture->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
  return w;
}

inline int ClampOrWrap(int i, int size, bool wrap) {
  if (wrap) return i & (size - 1);
  return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

inline uint32_t SampleWords(const WordSampler& w, float u, const float* v) {
  const int x = ClampOrWrap(FloorToInt(u * w.fw), w.width, w.wrapU);
  const int y = w.oneRow ? 0 : ClampOrWrap(FloorToInt(*v * w.fh), w.height, w.wrapV);
  return reinterpret_cast<const uint32_t*>(w.bits + static_cast<ptrdiff_t>(y) * w.pitch)[x] | w.alpha;
}

// The stages of the draw, with what each needs per pixel resolved once per run.
struct StagePlan {
  const StageState* st;
  const TextureLevel* level;  // null: the stage reads no texture
  const Plane* uv;
  bool samples;
  StageProduct product;
  WordSampler words;
};

// kSamples and kStages: the sample and stage counts when fixed at compile time (the loops
// unroll), 0 when read from the state.
template <uint8_t kDepthFunc, bool kDepthTest, int kSamples, int kStages>
void Run(const TriangleContext& ctx, const RasterTarget& target, const int* xs, const int* ys, const uint32_t* coverage,
         int count) {
  const DrawState& s = *ctx.state;
  const Triangle& t = *ctx.tri;
  constexpr bool kOneSample = kSamples == 1;
  const int ns = kSamples ? kSamples : s.samples;
  const int stages = kStages ? kStages : s.stageCount;
  const uint32_t all = (1u << ns) - 1;
  StagePlan plan[kMaxTextureStages];
  for (int k = 0; k < stages; ++k) {
    const StageState& st = s.stages[k];
    plan[k].st = &st;
    plan[k].samples = ReadsTexture(st);
    plan[k].level = plan[k].samples && st.texture ? &st.texture->levels[0] : nullptr;
    plan[k].product = ProductFor(st);
    plan[k].uv = t.tex[st.texCoordSet];
    plan[k].words = plan[k].level ? WordSamplerFor(st, *plan[k].level) : WordSampler{};
  }
  constexpr Lanes kRgb = {0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0}, kAlpha = {0, 0, 0, 0xFFFF, 0, 0, 0, 0};
  const Lanes noTexture = ToLanes(0xFF000000u);
  const Lanes flat = ToLanes(t.flatDiffuse);
  ColorBuffer::Impl& cb = *target.color;
  const D3DFORMAT format = cb.format;

  int rowY = -1;
  float fy = 0, zRow = 0, qRow = 0;
  float diffuseRow[4] = {};
  float uvRow[kMaxTextureStages][2] = {};
  // Set before the loop so that a register a stage does not read is still a value.
  Lanes reg[5] = {};
  reg[D3DTA_TFACTOR] = ToLanes(s.textureFactor);
  reg[kWhite] = ToLanes(0xFFFFFFFFu);
  for (int i = 0; i < count; ++i) {
    uint32_t c = coverage[i] & s.sampleMask;
    if (!c) continue;
    const int x = xs[i], y = ys[i];
    if (y != rowY) {
      // What the planes hold at the start of the row: the same sum EvalPlane makes first.
      rowY = y;
      fy = static_cast<float>(y) - t.refY;
      zRow = EvalPlaneRow(t.z, fy);
      qRow = EvalPlaneRow(t.q, fy);
      if (!t.constantDiffuse) {
        for (int ch = 0; ch < 4; ++ch) diffuseRow[ch] = EvalPlaneRow(t.diffuse[ch], fy);
      }
      for (int k = 0; k < stages; ++k) {
        if (!plan[k].level) continue;
        uvRow[k][0] = EvalPlaneRow(plan[k].uv[0], fy);
        uvRow[k][1] = EvalPlaneRow(plan[k].uv[1], fy);
      }
    }
    const float fx = static_cast<float>(x) - t.refX;

    uint32_t z[kMaxSamples];
    uint32_t* storedDepth = nullptr;
    if constexpr (kDepthTest) {
      const float zc = zRow + t.z.ddx * fx;
      storedDepth = target.depth->DepthRow(y) + static_cast<size_t>(x) * ns;
      uint32_t pass = 0;
      for (int k = 0; k < ns; ++k) {
        z[k] = QuantiseDepth(zc + ctx.zOffset[k], s.depth.bits);
        if (Compare(kDepthFunc, z[k], storedDepth[k])) pass |= 1u << k;
      }
      c &= pass;
      if (!c) continue;
    }

    const float w = 1.0f / (qRow + t.q.ddx * fx);
    reg[D3DTA_DIFFUSE] = t.constantDiffuse ? flat : ToLanes(InterpolateColor(t.diffuse, fx, diffuseRow, w));
    reg[D3DTA_CURRENT] = reg[D3DTA_DIFFUSE];
    for (int k = 0; k < stages; ++k) {
      const StagePlan& p = plan[k];
      if (p.samples) {
        if (p.level) {
          const float u = (uvRow[k][0] + p.uv[0].ddx * fx) * w;
          if (p.words.usable) {
            // A one-row texture never reads v.
            float v = 0;
            if (!p.words.oneRow) v = (uvRow[k][1] + p.uv[1].ddx * fx) * w;
            reg[D3DTA_TEXTURE] = ToLanes(SampleWords(p.words, u, &v));
          } else {
            const float v = (uvRow[k][1] + p.uv[1].ddx * fx) * w;
            reg[D3DTA_TEXTURE] = ToLanes(SamplePoint(*p.st, *p.level, u, v));
          }
        } else {
          reg[D3DTA_TEXTURE] = noTexture;
        }
      }
      const StageProduct& m = p.product;
      const Lanes x = (reg[m.color1] & kRgb) | (reg[m.alpha1] & kAlpha);
      const Lanes y = (reg[m.color2] & kRgb) | (reg[m.alpha2] & kAlpha);
      reg[D3DTA_CURRENT] = Mul255Lanes(x, y);
    }

    if constexpr (kDepthTest) {
      if (s.depth.write) {
        if (c == all) {
          std::copy_n(z, ns, storedDepth);
        } else {
          for (int k = 0; k < ns; ++k) {
            if (c >> k & 1) storedDepth[k] = z[k];
          }
        }
      }
    }
    const uint32_t src = FromLanes(reg[D3DTA_CURRENT]);
    if constexpr (kOneSample) {
      uint8_t* p = cb.Row(y) + static_cast<size_t>(x) * cb.bytesPerPixel;
      if (cb.bytesPerPixel == 2) {
        *reinterpret_cast<uint16_t*>(p) = ArgbTo565(src);
      } else {
        *reinterpret_cast<uint32_t*>(p) = QuantiseArgb(src, format);
      }
      continue;
    }
    uint32_t* samples = cb.SampleRow(y) + static_cast<size_t>(x) * ns;
    const uint32_t value = QuantiseArgb(src, format);
    if (c == all) {
      std::fill_n(samples, ns, value);
    } else {
      for (int k = 0; k < ns; ++k) {
        if (c >> k & 1) samples[k] = value;
      }
    }
  }
}

template <uint8_t kDepthFunc, bool kDepthTest, int kStages>
void RunFor(const TriangleContext& ctx, const RasterTarget& target, const int* xs, const int* ys,
            const uint32_t* coverage, int count) {
  if (ctx.state->samples == 1) {
    Run<kDepthFunc, kDepthTest, 1, kStages>(ctx, target, xs, ys, coverage, count);
  } else if (kStages && ctx.state->samples == 4) {
    Run<kDepthFunc, kDepthTest, 4, kStages>(ctx, target, xs, ys, coverage, count);
  } else {
    Run<kDepthFunc, kDepthTest, 0, kStages>(ctx, target, xs, ys, coverage, count);
  }
}

// The usual depth test gets the usual stage counts fixed.
void RunLessEqual(const TriangleContext& ctx, const RasterTarget& target, const int* xs, const int* ys,
                  const uint32_t* coverage, int count) {
  switch (ctx.state->stageCount) {
    case 1: RunFor<D3DCMP_LESSEQUAL, true, 1>(ctx, target, xs, ys, coverage, count); break;
    case 2: RunFor<D3DCMP_LESSEQUAL, true, 2>(ctx, target, xs, ys, coverage, count); break;
    default: RunFor<D3DCMP_LESSEQUAL, true, 0>(ctx, target, xs, ys, coverage, count); break;
  }
}

}  // namespace

bool TakesSimpleSpan(const DrawState& s) {
  if (s.stencil.enable || s.alphaTest || s.usesSpecular || s.blend.enable || s.writeMask != 0xFFFFFFFFu) return false;
  for (int k = 0; k < s.stageCount; ++k) {
    const StageState& st = s.stages[k];
    if (st.resultArg != D3DTA_CURRENT || !SimpleOperation(st.colorOp)) return false;
    if (!SimpleArgument(st.colorArg1) || !SimpleArgument(st.colorArg2)) return false;
    if (st.alphaOp != D3DTOP_DISABLE &&
        (!SimpleOperation(st.alphaOp) || !SimpleArgument(st.alphaArg1) || !SimpleArgument(st.alphaArg2))) {
      return false;
    }
    if (st.texture && ReadsTexture(st) && (st.needsLod || st.magFilter != D3DTEXF_POINT)) return false;
  }
  return true;
}

void ProcessSpanSimple(const TriangleContext& ctx, const RasterTarget& target, const int* xs, const int* ys,
                       const uint32_t* coverage, int count) {
  const DrawState& s = *ctx.state;
  if (!(s.depth.test && target.depth)) {
    RunFor<D3DCMP_ALWAYS, false, 0>(ctx, target, xs, ys, coverage, count);
    return;
  }
  switch (s.depth.func) {
    case D3DCMP_LESSEQUAL: RunLessEqual(ctx, target, xs, ys, coverage, count); break;
    case D3DCMP_LESS: RunFor<D3DCMP_LESS, true, 0>(ctx, target, xs, ys, coverage, count); break;
    case D3DCMP_GREATER: RunFor<D3DCMP_GREATER, true, 0>(ctx, target, xs, ys, coverage, count); break;
    case D3DCMP_GREATEREQUAL: RunFor<D3DCMP_GREATEREQUAL, true, 0>(ctx, target, xs, ys, coverage, count); break;
    case D3DCMP_EQUAL: RunFor<D3DCMP_EQUAL, true, 0>(ctx, target, xs, ys, coverage, count); break;
    case D3DCMP_NOTEQUAL: RunFor<D3DCMP_NOTEQUAL, true, 0>(ctx, target, xs, ys, coverage, count); break;
    case D3DCMP_NEVER: RunFor<D3DCMP_NEVER, true, 0>(ctx, target, xs, ys, coverage, count); break;
    default: RunFor<D3DCMP_ALWAYS, true, 0>(ctx, target, xs, ys, coverage, count); break;
  }
}

}  // namespace d3d8::raster
