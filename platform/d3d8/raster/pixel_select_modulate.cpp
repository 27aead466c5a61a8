// The select/modulate pixel routine, for opaque draws whose texture stages only select or
// modulate: each pixel of a run goes through every step at once on packed 16-bit channels, with
// the depth compare, the sample count, the stage count and the target's layout fixed at compile
// time where draws commonly have them. Every value is computed with the operations, in the
// order, of the general routine's ProcessPixel, so the image is the same bit for bit.
#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d3d8/raster/output_merger.h"
#include "platform/d3d8/raster/pixel_routine.h"
#include "platform/d3d8/raster/setup.h"
#include "platform/d3d8/raster/texture_sampler.h"

namespace d3d8::raster {

namespace {

// Arguments this routine reads: the first four registers, with no modifiers.
bool SimpleArgument(uint8_t arg) { return arg <= D3DTA_TFACTOR; }

bool SimpleOperation(uint8_t op) { return op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2 || op == D3DTOP_MODULATE; }

// Whether an operation of this routine (SELECTARG1, SELECTARG2, MODULATE) reads the texture.
bool ReadsTexture(uint8_t op, uint8_t arg1, uint8_t arg2) {
  return (op != D3DTOP_SELECTARG2 && arg1 == D3DTA_TEXTURE) || (op != D3DTOP_SELECTARG1 && arg2 == D3DTA_TEXTURE);
}

bool ReadsTexture(const StageKey& st) {
  return ReadsTexture(st.colorOp, st.colorArg1, st.colorArg2) ||
         (st.alphaOp != D3DTOP_DISABLE && ReadsTexture(st.alphaOp, st.alphaArg1, st.alphaArg2));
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

StageProduct ProductFor(const StageKey& st) {
  StageProduct p{};
  p.color1 = st.colorOp == D3DTOP_SELECTARG2 ? kWhiteRegister : st.colorArg1;
  p.color2 = st.colorOp == D3DTOP_SELECTARG1 ? kWhiteRegister : st.colorArg2;
  if (st.alphaOp == D3DTOP_DISABLE) {
    p.alpha1 = D3DTA_CURRENT;
    p.alpha2 = kWhiteRegister;
  } else {
    p.alpha1 = st.alphaOp == D3DTOP_SELECTARG2 ? kWhiteRegister : st.alphaArg1;
    p.alpha2 = st.alphaOp == D3DTOP_SELECTARG1 ? kWhiteRegister : st.alphaArg2;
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

// kDepthFunc: the depth compare, 0 without a depth test. kSamples and kStages: the sample and
// stage counts when fixed at compile time (the loops unroll), 0 when read from the state.
template <uint8_t kDepthFunc, int kSamples, int kStages, TargetLayout kLayout>
void Run(const TriangleContext& ctx, const RasterTarget& target, const PixelRun& run) {
  constexpr bool kDepthTest = kDepthFunc != 0;
  const DrawState& s = *ctx.state;
  const Triangle& t = *ctx.tri;
  const int ns = kSamples ? kSamples : s.samples;
  const int stages = kStages ? kStages : s.stageCount;
  // The plan copied to the stack, where no store into the targets can change it: read through
  // the draw state it would be loaded again after every pixel's writes.
  StagePlan plan[kStages ? kStages : kMaxTextureStages];
  std::copy_n(s.routine.stages, stages, plan);
  const Plane* uv[kMaxTextureStages];
  for (int k = 0; k < stages; ++k) uv[k] = t.tex[s.stages[k].texCoordSet];
  constexpr Lanes kRgb = {0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0}, kAlpha = {0, 0, 0, 0xFFFF, 0, 0, 0, 0};
  const Lanes noTexture = ToLanes(0xFF000000u);
  const Lanes flat = ToLanes(t.flatDiffuse);
  ColorBuffer::Impl& cb = *target.color;

  int rowY = -1;
  float fy = 0, zRow = 0, qRow = 0;
  float diffuseRow[4] = {};
  float uvRow[kMaxTextureStages][2] = {};
  // Set before the loop so that a register a stage does not read is still a value.
  Lanes reg[5] = {};
  reg[D3DTA_TFACTOR] = ToLanes(s.textureFactor);
  reg[kWhiteRegister] = ToLanes(0xFFFFFFFFu);
  for (int i = 0; i < run.count; ++i) {
    uint32_t c = run.coverage[i] & s.sampleMask;
    if (!c) continue;
    const int x = run.x[i], y = run.y[i];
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
        uvRow[k][0] = EvalPlaneRow(uv[k][0], fy);
        uvRow[k][1] = EvalPlaneRow(uv[k][1], fy);
      }
    }
    const float fx = static_cast<float>(x) - t.refX;

    uint32_t z[kMaxSamples];
    uint32_t* storedDepth = nullptr;
    if constexpr (kDepthTest) {
      SampleDepths(ctx, zRow + t.z.ddx * fx, s.depth.bits, ns, z);
      storedDepth = target.depth->DepthRow(y) + static_cast<size_t>(x) * ns;
      c = DepthPasses(kDepthFunc, z, storedDepth, c, ns);
      if (!c) continue;
    }

    const float w = 1.0f / (qRow + t.q.ddx * fx);
    reg[D3DTA_DIFFUSE] = t.constantDiffuse ? flat : ToLanes(InterpolateColor(t.diffuse, fx, diffuseRow, w));
    reg[D3DTA_CURRENT] = reg[D3DTA_DIFFUSE];
    for (int k = 0; k < stages; ++k) {
      const StagePlan& p = plan[k];
      if (p.readsTexture) {
        if (p.level) {
          const float u = (uvRow[k][0] + uv[k][0].ddx * fx) * w;
          if (p.words.usable) {
            // A one-row texture never reads v.
            float v = 0;
            if (!p.words.oneRow) v = (uvRow[k][1] + uv[k][1].ddx * fx) * w;
            reg[D3DTA_TEXTURE] = ToLanes(SampleWords(p.words, u, &v));
          } else {
            const float v = (uvRow[k][1] + uv[k][1].ddx * fx) * w;
            reg[D3DTA_TEXTURE] = ToLanes(SamplePoint(s.stages[k], *p.level, u, v));
          }
        } else {
          reg[D3DTA_TEXTURE] = noTexture;
        }
      }
      const StageProduct& m = p.product;
      const Lanes a = (reg[m.color1] & kRgb) | (reg[m.alpha1] & kAlpha);
      const Lanes b = (reg[m.color2] & kRgb) | (reg[m.alpha2] & kAlpha);
      reg[D3DTA_CURRENT] = Mul255Lanes(a, b);
    }

    if constexpr (kDepthTest) {
      if (s.depth.write) WriteDepth(storedDepth, z, c, ns);
    }
    WriteColor<kLayout, true>(s, cb, x, y, ns, c, FromLanes(reg[D3DTA_CURRENT]));
  }
}

template <uint8_t kDepthFunc, int kStages>
PixelRunFn ForSamples(const PixelKey& key) {
  if (key.samples == 1) {
    return key.layout == TargetLayout::Rows565 ? Run<kDepthFunc, 1, kStages, TargetLayout::Rows565>
                                               : Run<kDepthFunc, 1, kStages, TargetLayout::Rows32>;
  }
  if (kStages && key.samples == 4) return Run<kDepthFunc, 4, kStages, TargetLayout::Samples>;
  return Run<kDepthFunc, 0, kStages, TargetLayout::Samples>;
}

// The usual depth test gets the usual stage counts fixed.
template <uint8_t kDepthFunc>
PixelRunFn ForStages(const PixelKey& key) {
  if constexpr (kDepthFunc == D3DCMP_LESSEQUAL) {
    if (key.stageCount == 1) return ForSamples<kDepthFunc, 1>(key);
    if (key.stageCount == 2) return ForSamples<kDepthFunc, 2>(key);
  }
  return ForSamples<kDepthFunc, 0>(key);
}

}  // namespace

bool SelectModulateTakes(const PixelKey& key) {
  if (key.stencil || key.alphaTest || key.specular || key.blend || key.maskedWrite || key.fog) return false;
  for (int k = 0; k < key.stageCount; ++k) {
    const StageKey& st = key.stages[k];
    if (st.resultArg != D3DTA_CURRENT || !SimpleOperation(st.colorOp)) return false;
    if (!SimpleArgument(st.colorArg1) || !SimpleArgument(st.colorArg2)) return false;
    if (st.alphaOp != D3DTOP_DISABLE &&
        (!SimpleOperation(st.alphaOp) || !SimpleArgument(st.alphaArg1) || !SimpleArgument(st.alphaArg2))) {
      return false;
    }
    if (st.texture == TextureRead::Filtered && ReadsTexture(st)) return false;
  }
  return true;
}

void SelectModulatePrepare(const DrawState& s, const PixelKey& key, PixelRoutine* routine) {
  for (int k = 0; k < s.stageCount; ++k) {
    StagePlan& p = routine->stages[k];
    const StageState& st = s.stages[k];
    p.readsTexture = ReadsTexture(key.stages[k]);
    p.level = p.readsTexture && st.texture ? &st.texture->levels[0] : nullptr;
    p.words = p.level ? WordSamplerFor(st) : WordSampler{};
    p.product = ProductFor(key.stages[k]);
  }
  routine->run = ForDepthFunc(key, [&]<uint8_t kDepthFunc>() { return ForStages<kDepthFunc>(key); });
}

}  // namespace d3d8::raster
