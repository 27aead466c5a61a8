// The select/modulate routine on SIMD registers, compiled once per CPU target (Highway's
// foreach_target includes this file once for each): the run's covered pixels go a register's
// width at a time, whatever rows they lie on, each lane with its own pixel. Every value is
// computed per lane with the operations, in the order, of the scalar routine (the planes as
// (at0 + ddy fy) + ddx fx, the reciprocal by a true division, min and max written as the
// compares std::min and std::max make, so that NaN goes the same way), so the image is the
// general routine's bit for bit. The stage plan is the scalar routine's (SelectModulatePrepare).
// Multisampled depth of 2, 4, 8 or 16 samples goes in and out per pixel in vectors over its
// samples; other depth of up to 4 samples and colour into 32-bit rows a register at a time; the
// rest through the shared write-out lane by lane.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/d3d8/raster/simd/pixel_select_modulate_simd.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cstring>

#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/output_merger.h"
#include "platform/d3d8/raster/pixel_routine.h"
#include "platform/d3d8/raster/setup.h"
#include "platform/d3d8/raster/simd/simd_routines.h"
#include "platform/d3d8/raster/texture_sampler.h"

HWY_BEFORE_NAMESPACE();
namespace d3d8::raster::HWY_NAMESPACE {

// The targets this routine is written for; any other target Highway compiles (its scalar
// fallback among them) gets no routine, and the scalar routines draw there.
#if HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_NEON

namespace hn = hwy::HWY_NAMESPACE;

namespace {

using DF = hn::ScalableTag<float>;
using DI = hn::ScalableTag<int32_t>;
using DU = hn::ScalableTag<uint32_t>;
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;
using VU = hn::Vec<DU>;
constexpr size_t kMaxLanes = HWY_LANES(uint32_t);

// std::max(a, b) and std::min(a, b) as the scalar code has them: (a < b) ? b : a and
// (b < a) ? b : a, so a NaN in either place gives what it gives there.
template <class V>
HWY_INLINE V StdMax(V a, V b) {
  return hn::IfThenElse(hn::Lt(a, b), b, a);
}
template <class V>
HWY_INLINE V StdMin(V a, V b) {
  return hn::IfThenElse(hn::Lt(b, a), b, a);
}

// EvalPlane: (at0 + ddy fy) + ddx fx.
HWY_INLINE VF EvalPlane(const Plane& p, VF fx, VF fy) {
  const DF df;
  return hn::Add(hn::Add(hn::Set(df, p.at0), hn::Mul(hn::Set(df, p.ddy), fy)), hn::Mul(hn::Set(df, p.ddx), fx));
}

// ChannelToByte: clamp to [0, 1], then scaled, rounded and truncated.
HWY_INLINE VU ChannelToByte(VF c) {
  const DF df;
  const DI di;
  const VF clamped = StdMin(StdMax(hn::Zero(df), c), hn::Set(df, 1.0f));
  return hn::BitCast(DU(), hn::ConvertTo(di, hn::Add(hn::Mul(clamped, hn::Set(df, 255.0f)), hn::Set(df, 0.5f))));
}

// QuantiseDepth for buffers of up to 24 bits, in vectors of any width.
template <class V>
HWY_INLINE auto QuantiseDepth24(V z, float maxValue) {
  const hn::DFromV<V> df;
  const hn::RebindToSigned<decltype(df)> di;
  const V clamped = StdMin(StdMax(hn::Zero(df), z), hn::Set(df, 1.0f));
  return hn::BitCast(hn::RebindToUnsigned<decltype(df)>(),
                     hn::ConvertTo(di, hn::Add(hn::Mul(clamped, hn::Set(df, maxValue)), hn::Set(df, 0.5f))));
}

// FloorToInt: pinned to +-1e9, truncated, and one less where that rounded up.
HWY_INLINE VI FloorToInt(VF f) {
  const DF df;
  const DI di;
  const VF pinned = StdMin(StdMax(hn::Set(df, -1.0e9f), f), hn::Set(df, 1.0e9f));
  const VI i = hn::ConvertTo(di, pinned);
  return hn::Sub(i, hn::IfThenElseZero(hn::RebindMask(di, hn::Lt(pinned, hn::ConvertTo(df, i))), hn::Set(di, 1)));
}

HWY_INLINE VI ClampOrWrap(VI i, int size, bool wrap) {
  const DI di;
  if (wrap) return hn::And(i, hn::Set(di, size - 1));
  return hn::Min(hn::Max(i, hn::Zero(di)), hn::Set(di, size - 1));
}

// Compare(func, incoming, stored) in every lane.
template <class V>
HWY_INLINE auto DepthPasses(uint8_t func, V incoming, V stored) {
  switch (func) {
    case D3DCMP_NEVER: return hn::Ne(incoming, incoming);
    case D3DCMP_LESS: return hn::Lt(incoming, stored);
    case D3DCMP_EQUAL: return hn::Eq(incoming, stored);
    case D3DCMP_LESSEQUAL: return hn::Not(hn::Lt(stored, incoming));
    case D3DCMP_GREATER: return hn::Lt(stored, incoming);
    case D3DCMP_NOTEQUAL: return hn::Ne(incoming, stored);
    case D3DCMP_GREATEREQUAL: return hn::Not(hn::Lt(incoming, stored));
    default: return hn::Eq(incoming, incoming);  // ALWAYS
  }
}

// Mul255 of each byte of a by the same byte of b: the even and the odd bytes of each 16-bit
// lane apart, each product below 2^16 as in the scalar 16-bit lanes.
HWY_INLINE VU Mul255Bytes(VU a, VU b) {
  const hn::Repartition<uint16_t, DU> d16;
  const auto low = hn::Set(d16, 0x00FF), half = hn::Set(d16, 128);
  const auto a16 = hn::BitCast(d16, a), b16 = hn::BitCast(d16, b);
  auto even = hn::Add(hn::Mul(hn::And(a16, low), hn::And(b16, low)), half);
  auto odd = hn::Add(hn::Mul(hn::ShiftRight<8>(a16), hn::ShiftRight<8>(b16)), half);
  even = hn::ShiftRight<8>(hn::Add(even, hn::ShiftRight<8>(even)));
  odd = hn::ShiftRight<8>(hn::Add(odd, hn::ShiftRight<8>(odd)));
  return hn::BitCast(DU(), hn::Or(even, hn::ShiftLeft<8>(odd)));
}

// Bit j for each true lane j (registers of at most 32 lanes).
template <class D>
HWY_INLINE uint32_t LaneBits(D d, hn::Mask<D> m) {
  uint8_t bytes[8] = {};
  hn::StoreMaskBits(d, m, bytes);
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// How a stage's texels are fetched for a register of lanes.
enum class Fetch : uint8_t {
  None,     // the stage reads no texture
  Unbound,  // it reads one, but none is bound: (0, 0, 0, 1)
  Permute,  // one row of at most two registers of texels, looked up in registers
  Gather,   // a word sampler's texels gathered from memory
  PerLane,  // SamplePoint lane by lane (addressing the word sampler does not take)
};

struct StageFetch {
  Fetch fetch = Fetch::None;
  bool twoTables = false;  // Permute: the row needs a second register
  int pitchWords = 0;      // Gather
};

StageFetch FetchFor(const StagePlan& p, size_t lanes) {
  StageFetch f;
  if (!p.readsTexture) return f;
  if (!p.level) {
    f.fetch = Fetch::Unbound;
  } else if (!p.words.usable || p.words.pitch % 4 != 0) {
    f.fetch = Fetch::PerLane;
  } else if (p.words.oneRow && static_cast<size_t>(p.words.width) <= 2 * lanes) {
    f.fetch = Fetch::Permute;
    f.twoTables = static_cast<size_t>(p.words.width) > lanes;
  } else {
    f.fetch = Fetch::Gather;
    f.pitchWords = p.words.pitch / 4;
  }
  return f;
}

// The depth of a multisampled pixel's kSamples samples (a power of two) in vectors over the
// samples as the buffer stores them, side by side: loads and masked stores where gathers and
// scatters would reach the same words one lane at a time. Each lane's depth is still its own:
// the centre's plus the sample's offset, quantised, compared with the sample's stored depth.
template <int kSamples>
struct PackedDepth {
  using D = hn::CappedTag<uint32_t, kSamples>;
  using DFloat = hn::Rebind<float, D>;

  // Pixels [i, i + count) of the run: coverage[j] keeps the samples that pass, z[j] their depths.
  static void Test(const TriangleContext& ctx, DepthBuffer::Impl& db, const PixelRun& run, int i, size_t count,
                   const float* centre, float depthMax, uint32_t* coverage, uint32_t (*z)[kMaxSamples]) {
    const D d;
    const DFloat df;
    const uint8_t func = ctx.state->depth.func;
    for (size_t j = 0; j < count; ++j) {
      if (!coverage[j]) continue;
      const uint32_t* stored = db.DepthRow(run.y[i + j]) + static_cast<size_t>(run.x[i + j]) * kSamples;
      uint32_t pass = 0;
      for (int k = 0; k < kSamples; k += static_cast<int>(hn::Lanes(d))) {
        const auto q = QuantiseDepth24(hn::Add(hn::Set(df, centre[j]), hn::LoadU(df, ctx.zOffset + k)), depthMax);
        hn::StoreU(q, d, z[j] + k);
        pass |= LaneBits(d, DepthPasses(func, q, hn::LoadU(d, stored + k))) << k;
      }
      coverage[j] &= pass;
    }
  }

  // The depths of the covered samples of those pixels into the buffer: what WriteDepth writes.
  static void Write(DepthBuffer::Impl& db, const PixelRun& run, int i, size_t count, const uint32_t* coverage,
                    const uint32_t (*z)[kMaxSamples]) {
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const uint32_t laneBits = AllSamples(lanes);
    for (size_t j = 0; j < count; ++j) {
      if (!coverage[j]) continue;
      uint32_t* stored = db.DepthRow(run.y[i + j]) + static_cast<size_t>(run.x[i + j]) * kSamples;
      for (int k = 0; k < kSamples; k += lanes) {
        const uint32_t bits = coverage[j] >> k & laneBits;
        if (bits == laneBits) {
          hn::StoreU(hn::LoadU(d, z[j] + k), d, stored + k);
        } else if (bits) {
          const uint8_t maskBytes[8] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8)};
          hn::BlendedStore(hn::LoadU(d, z[j] + k), hn::LoadMaskBits(d, maskBytes), d, stored + k);
        }
      }
    }
  }
};

// The packed depth test and write of the sample counts it takes, none for the others.
struct PackedDepthFns {
  decltype(&PackedDepth<4>::Test) test;
  decltype(&PackedDepth<4>::Write) write;
};
const PackedDepthFns* PackedDepthFor(int samples) {
  static const PackedDepthFns k2{PackedDepth<2>::Test, PackedDepth<2>::Write};
  static const PackedDepthFns k4{PackedDepth<4>::Test, PackedDepth<4>::Write};
  static const PackedDepthFns k8{PackedDepth<8>::Test, PackedDepth<8>::Write};
  static const PackedDepthFns k16{PackedDepth<16>::Test, PackedDepth<16>::Write};
  switch (samples) {
    case 2: return &k2;
    case 4: return &k4;
    case 8: return &k8;
    case 16: return &k16;
    default: return nullptr;
  }
}

// kDepthTest: the draw tests depth (and has a depth buffer). kLayout: the colour target's.
template <bool kDepthTest, TargetLayout kLayout>
void Run(const TriangleContext& ctx, const RasterTarget& target, const PixelRun& run) {
  const DF df;
  const DI di;
  const DU du;
  const size_t lanes = hn::Lanes(du);
  const DrawState& s = *ctx.state;
  const Triangle& t = *ctx.tri;
  const StagePlan* plan = s.routine.stages;
  const int ns = s.samples, stages = s.stageCount;
  ColorBuffer::Impl& cb = *target.color;

  // The texel rows the permutes read, copied so that no load reaches past a row's end.
  StageFetch fetch[kMaxTextureStages];
  HWY_ALIGN uint32_t tables[kMaxTextureStages][2 * kMaxLanes];
  for (int k = 0; k < stages; ++k) {
    fetch[k] = FetchFor(plan[k], lanes);
    if (fetch[k].fetch != Fetch::Permute) continue;
    const WordSampler& w = plan[k].words;
    std::memset(tables[k], 0, sizeof tables[k]);
    std::memcpy(tables[k], w.bits, static_cast<size_t>(w.width) * 4);
    for (int i = 0; i < w.width; ++i) tables[k][i] |= w.alpha;
  }

  const VU alphaMask = hn::Set(du, 0xFF000000u);
  VU reg[5];  // D3DTA_DIFFUSE .. D3DTA_TFACTOR, then white
  reg[D3DTA_TEXTURE] = hn::Set(du, 0xFF000000u);
  reg[D3DTA_TFACTOR] = hn::Set(du, s.textureFactor);
  reg[kWhiteRegister] = hn::Set(du, 0xFFFFFFFFu);
  uint32_t* depthRow0 = kDepthTest ? target.depth->DepthRow(run.y[0]) : nullptr;
  // Multisampled depth of 2, 4, 8 or 16 samples is tested and written per pixel over its samples
  // side by side (PackedDepth). Other depth goes out a register of pixels at a time, what it
  // replaces where a sample is not drawn (every pixel here is of this tile, so only this thread
  // touches it), up to 4 samples; beyond that the scatters cost more than the writes pixel by
  // pixel. 32-bit rows take the colour the same way, with what QuantiseArgb does to it;
  // multisampled pixels go through the shared write-out, which writes a wholly drawn pixel's
  // word once.
  const bool depthFloat = s.depth.bits <= 24;
  const float depthMax = static_cast<float>((1u << (depthFloat ? s.depth.bits : 24)) - 1);
  const PackedDepthFns* packed = kDepthTest && depthFloat && ns > 1 ? PackedDepthFor(ns) : nullptr;
  const bool scatterDepth = kDepthTest && s.depth.write && ns <= 4 && !packed;
  uint32_t* colourRow0 =
      kLayout == TargetLayout::Rows32 ? reinterpret_cast<uint32_t*>(cb.Row(run.y[0])) : nullptr;
  const int colourRowWords = cb.pitch / 4;
  const uint32_t opaque = cb.format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
  // Multisampled words of any format but 5-6-5: what QuantiseArgb gives is the word ORed with opaque.
  const bool wordSamples = kLayout == TargetLayout::Samples && cb.format != D3DFMT_R5G6B5;

  HWY_ALIGN uint32_t depth[kMaxSamples][kMaxLanes], storedDepth[kMaxSamples][kMaxLanes];
  HWY_ALIGN uint32_t packedZ[kMaxLanes][kMaxSamples];
  HWY_ALIGN float centres[kMaxLanes];
  HWY_ALIGN uint32_t colour[kMaxLanes], covered[kMaxLanes];
  HWY_ALIGN float scratchU[kMaxLanes], scratchV[kMaxLanes];
  for (int i = 0; i < run.count; i += static_cast<int>(lanes)) {
    // Lanes past the run's end repeat the register's first pixel, coverage and all: they
    // compute what its lane does and, where they write, write the same.
    const size_t inRunLanes = std::min(lanes, static_cast<size_t>(run.count - i));
    const auto inRun = hn::FirstN(di, inRunLanes);
    const VI xi = hn::IfThenElse(inRun, hn::LoadU(di, run.x + i), hn::Set(di, run.x[i]));
    const VI yi = hn::IfThenElse(inRun, hn::LoadU(di, run.y + i), hn::Set(di, run.y[i]));
    VU coverage = hn::IfThenElse(hn::RebindMask(du, inRun), hn::LoadU(du, run.coverage + i), hn::Set(du, run.coverage[i]));
    coverage = hn::And(coverage, hn::Set(du, s.sampleMask));
    if (hn::AllFalse(du, hn::Ne(coverage, hn::Zero(du)))) continue;
    const VF fx = hn::Sub(hn::ConvertTo(df, xi), hn::Set(df, t.refX));
    const VF fy = hn::Sub(hn::ConvertTo(df, yi), hn::Set(df, t.refY));

    // Each lane's first sample, as word offsets from the row of the run's first pixel (the run
    // lies within one tile, so they are small).
    VI depthIndex = hn::Zero(di);
    if constexpr (kDepthTest) {
      const VF centre = EvalPlane(t.z, fx, fy);
      if (packed) {
        hn::Store(centre, df, centres);
        hn::Store(coverage, du, covered);
        packed->test(ctx, *target.depth, run, i, inRunLanes, centres, depthMax, covered, packedZ);
        for (size_t j = inRunLanes; j < lanes; ++j) covered[j] = covered[0];
        coverage = hn::Load(du, covered);
      } else {
        depthIndex = hn::Add(hn::Mul(hn::Sub(yi, hn::Set(di, run.y[0])), hn::Set(di, target.depth->width * ns)),
                             hn::Mul(xi, hn::Set(di, ns)));
        VU pass = hn::Zero(du);
        for (int k = 0; k < ns; ++k) {
          const VF z = hn::Add(centre, hn::Set(df, ctx.zOffset[k]));
          VU quantised;
          if (depthFloat) {
            quantised = QuantiseDepth24(z, depthMax);
            hn::Store(quantised, du, depth[k]);
          } else {
            // Wider buffers round through double, lane by lane.
            hn::Store(z, df, scratchU);
            for (size_t j = 0; j < lanes; ++j) depth[k][j] = QuantiseDepth(scratchU[j], s.depth.bits);
            quantised = hn::Load(du, depth[k]);
          }
          const VU stored = hn::GatherIndex(du, depthRow0, hn::Add(depthIndex, hn::Set(di, k)));
          hn::Store(stored, du, storedDepth[k]);
          pass = hn::Or(pass, hn::IfThenElseZero(DepthPasses(s.depth.func, quantised, stored), hn::Set(du, 1u << k)));
        }
        coverage = hn::And(coverage, pass);
      }
      if (hn::AllFalse(du, hn::Ne(coverage, hn::Zero(du)))) continue;
    }
    const auto live = hn::Ne(coverage, hn::Zero(du));

    const VF w = hn::Div(hn::Set(df, 1.0f), EvalPlane(t.q, fx, fy));
    if (t.constantDiffuse) {
      reg[D3DTA_DIFFUSE] = hn::Set(du, t.flatDiffuse);
    } else {
      const VU r = ChannelToByte(hn::Mul(EvalPlane(t.diffuse[0], fx, fy), w));
      const VU g = ChannelToByte(hn::Mul(EvalPlane(t.diffuse[1], fx, fy), w));
      const VU b = ChannelToByte(hn::Mul(EvalPlane(t.diffuse[2], fx, fy), w));
      const VU a = ChannelToByte(hn::Mul(EvalPlane(t.diffuse[3], fx, fy), w));
      reg[D3DTA_DIFFUSE] = hn::Or(hn::Or(hn::ShiftLeft<24>(a), hn::ShiftLeft<16>(r)), hn::Or(hn::ShiftLeft<8>(g), b));
    }
    reg[D3DTA_CURRENT] = reg[D3DTA_DIFFUSE];
    for (int k = 0; k < stages; ++k) {
      const StagePlan& p = plan[k];
      const StageFetch& f = fetch[k];
      if (f.fetch == Fetch::Unbound) {
        reg[D3DTA_TEXTURE] = hn::Set(du, 0xFF000000u);
      } else if (f.fetch != Fetch::None) {
        const Plane* uv = t.tex[s.stages[k].texCoordSet];
        const WordSampler& ws = p.words;
        const VF u = hn::Mul(EvalPlane(uv[0], fx, fy), w);
        if (f.fetch == Fetch::PerLane) {
          hn::Store(u, df, scratchU);
          hn::Store(hn::Mul(EvalPlane(uv[1], fx, fy), w), df, scratchV);
          for (size_t j = 0; j < lanes; ++j) colour[j] = SamplePoint(s.stages[k], *p.level, scratchU[j], scratchV[j]);
          reg[D3DTA_TEXTURE] = hn::Load(du, colour);
        } else {
          const VI x = ClampOrWrap(FloorToInt(hn::Mul(u, hn::Set(df, ws.fw))), ws.width, ws.wrapU);
          if (f.fetch == Fetch::Permute) {
            const VI inTable = hn::And(x, hn::Set(di, static_cast<int32_t>(lanes - 1)));
            VU texel = hn::TableLookupLanes(hn::Load(du, tables[k]), hn::IndicesFromVec(du, inTable));
            if (f.twoTables) {
              const VU second = hn::TableLookupLanes(hn::Load(du, tables[k] + lanes), hn::IndicesFromVec(du, inTable));
              texel = hn::IfThenElse(hn::RebindMask(du, hn::Lt(x, hn::Set(di, static_cast<int32_t>(lanes)))), texel,
                                     second);
            }
            reg[D3DTA_TEXTURE] = texel;
          } else {
            VI index = x;
            if (!ws.oneRow) {
              const VF v = hn::Mul(EvalPlane(uv[1], fx, fy), w);
              const VI y = ClampOrWrap(FloorToInt(hn::Mul(v, hn::Set(df, ws.fh))), ws.height, ws.wrapV);
              index = hn::Add(hn::Mul(y, hn::Set(di, f.pitchWords)), x);
            }
            const uint32_t* texels = reinterpret_cast<const uint32_t*>(ws.bits);
            reg[D3DTA_TEXTURE] = hn::Or(hn::GatherIndex(du, texels, index), hn::Set(du, ws.alpha));
          }
        }
      }
      const StageProduct& m = p.product;
      const VU a = hn::Or(hn::AndNot(alphaMask, reg[m.color1]), hn::And(reg[m.alpha1], alphaMask));
      const VU b = hn::Or(hn::AndNot(alphaMask, reg[m.color2]), hn::And(reg[m.alpha2], alphaMask));
      reg[D3DTA_CURRENT] = Mul255Bytes(a, b);
    }

    if (scatterDepth) {
      for (int k = 0; k < ns; ++k) {
        const auto sampleDrawn = hn::Ne(hn::And(coverage, hn::Set(du, 1u << k)), hn::Zero(du));
        const VU z = hn::IfThenElse(sampleDrawn, hn::Load(du, depth[k]), hn::Load(du, storedDepth[k]));
        hn::ScatterIndex(z, du, depthRow0, hn::Add(depthIndex, hn::Set(di, k)));
      }
    }
    if constexpr (kLayout == TargetLayout::Rows32) {
      const VI index = hn::Add(hn::Mul(hn::Sub(yi, hn::Set(di, run.y[0])), hn::Set(di, colourRowWords)), xi);
      const VU drawn = hn::Or(reg[D3DTA_CURRENT], hn::Set(du, opaque));
      hn::ScatterIndex(hn::IfThenElse(live, drawn, hn::GatherIndex(du, colourRow0, index)), du, colourRow0, index);
      continue;
    }

    hn::Store(coverage, du, covered);
    if (packed && s.depth.write) packed->write(*target.depth, run, i, inRunLanes, covered, packedZ);

    // Multisampled pixels drawn whole take their one word, with what QuantiseArgb does to it,
    // and their flag: what WriteColor does for them, without its tests.
    auto colourLeft = live;  // lanes whose colour goes through the shared write-out
    hn::Store(wordSamples ? hn::Or(reg[D3DTA_CURRENT], hn::Set(du, opaque)) : reg[D3DTA_CURRENT], du, colour);
    if (kLayout == TargetLayout::Samples && wordSamples) {
      const auto whole = hn::Eq(coverage, hn::Set(du, AllSamples(ns)));
      HWY_ALIGN int32_t pixel[kMaxLanes];
      hn::Store(hn::Add(hn::Mul(yi, hn::Set(di, cb.width)), xi), di, pixel);
      for (uint32_t bits = LaneBits(du, whole) & AllSamples(static_cast<int>(inRunLanes)); bits; bits &= bits - 1) {
        const int j = static_cast<int>(hwy::Num0BitsBelowLS1Bit_Nonzero32(bits));
        cb.pixels[static_cast<size_t>(pixel[j])] = colour[j];
        cb.uniform[static_cast<size_t>(pixel[j])] = 1;
      }
      colourLeft = hn::AndNot(whole, live);
    }

    // The rest of the write-out, pixel by pixel through the shared one.
    const bool depthLeft = kDepthTest && s.depth.write && !scatterDepth && !packed;
    const uint32_t lanesLeft = LaneBits(du, depthLeft ? live : colourLeft) & AllSamples(static_cast<int>(inRunLanes));
    const uint32_t colourBits = LaneBits(du, colourLeft);
    for (uint32_t bits = lanesLeft; bits; bits &= bits - 1) {
      const int j = static_cast<int>(hwy::Num0BitsBelowLS1Bit_Nonzero32(bits));
      const int x = run.x[i + j], y = run.y[i + j];
      if constexpr (kDepthTest) {
        if (depthLeft) {
          uint32_t z[kMaxSamples];
          for (int k = 0; k < ns; ++k) z[k] = depth[k][j];
          WriteDepth(target.depth->DepthRow(y) + static_cast<size_t>(x) * ns, z, covered[j], ns);
        }
      }
      if (colourBits >> j & 1) WriteColor<kLayout, true>(s, cb, x, y, ns, covered[j], colour[j]);
    }
  }
}

template <bool kDepthTest>
PixelRunFn ForLayout(TargetLayout layout) {
  switch (layout) {
    case TargetLayout::Rows565: return Run<kDepthTest, TargetLayout::Rows565>;
    case TargetLayout::Samples: return Run<kDepthTest, TargetLayout::Samples>;
    default: return Run<kDepthTest, TargetLayout::Rows32>;
  }
}

}  // namespace

bool SelectModulateSimdTakes(const PixelKey& key) { return SelectModulateTakes(key); }

void SelectModulateSimdPrepare(const DrawState& s, const PixelKey& key, PixelRoutine* routine) {
  SelectModulatePrepare(s, key, routine);
  routine->run = key.depthTest ? ForLayout<true>(key.layout) : ForLayout<false>(key.layout);
}

#endif  // the targets of this routine

}  // namespace d3d8::raster::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace d3d8::raster {

std::vector<PixelRoutineEntry> SimdPixelRoutines() {
  const int64_t supported = hwy::SupportedTargets();
  std::vector<PixelRoutineEntry> routines;
  // This build's instances, best first, each where the CPU has its target.
  auto add = [&](int64_t target, const PixelRoutineEntry& entry) {
    if (supported & target) routines.push_back(entry);
  };
#if HWY_TARGETS & HWY_AVX3
  add(HWY_AVX3, {"select_modulate_avx3", N_AVX3::SelectModulateSimdTakes, N_AVX3::SelectModulateSimdPrepare});
#endif
#if HWY_TARGETS & HWY_AVX2
  add(HWY_AVX2, {"select_modulate_avx2", N_AVX2::SelectModulateSimdTakes, N_AVX2::SelectModulateSimdPrepare});
#endif
#if HWY_TARGETS & HWY_SSE4
  add(HWY_SSE4, {"select_modulate_sse4", N_SSE4::SelectModulateSimdTakes, N_SSE4::SelectModulateSimdPrepare});
#endif
#if HWY_TARGETS & HWY_NEON
  add(HWY_NEON, {"select_modulate_neon", N_NEON::SelectModulateSimdTakes, N_NEON::SelectModulateSimdPrepare});
#endif
  return routines;
}

}  // namespace d3d8::raster
#endif  // HWY_ONCE
