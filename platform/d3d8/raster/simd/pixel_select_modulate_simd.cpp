// The select/modulate routine on SIMD registers, compiled once per CPU target (Highway's
// foreach_target includes this file once for each): the run's covered pixels go a register's
// width at a time, whatever rows they lie on, each lane with its own pixel. Every value is
// computed per lane with the operations, in the order, of the scalar routine (the planes as
// (at0 + ddy fy) + ddx fx, the reciprocal by a true division, min and max written as the
// compares std::min and std::max make, so that NaN goes the same way), so the image is the
// general routine's bit for bit. The stage plan is the scalar routine's (SelectModulatePrepare).
// Depth and colour go out a register at a time into 32-bit targets of up to 4 samples (by row
// segments with masked stores where the target has them, else scattered), elsewhere through the
// shared write-out lane by lane.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/d3d8/raster/simd/pixel_select_modulate_simd.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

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
HWY_INLINE VF StdMax(VF a, VF b) { return hn::IfThenElse(hn::Lt(a, b), b, a); }
HWY_INLINE VF StdMin(VF a, VF b) { return hn::IfThenElse(hn::Lt(b, a), b, a); }

// EvalPlane: (at0 + ddy fy) + ddx fx.
HWY_INLINE VF EvalPlane(const Plane& p, VF fx, VF fy) {
  const DF df;
  return hn::Add(hn::Add(hn::Set(df, p.at0), hn::Mul(hn::Set(df, p.ddy), fy)), hn::Mul(hn::Set(df, p.ddx), fx));
}

// Truncation towards zero of values inside int32_t's range, which every caller has clamped its
// values into (a NaN included: the clamps give their lower bound for it). ConvertTo also mends
// the lanes outside that range, which on x86 costs four more instructions a conversion.
HWY_INLINE VI TruncateInRange(VF f) {
#if HWY_TARGET == HWY_AVX3
  return VI{_mm512_cvttps_epi32(f.raw)};
#elif HWY_TARGET == HWY_AVX2
  return VI{_mm256_cvttps_epi32(f.raw)};
#elif HWY_TARGET == HWY_SSE4
  return VI{_mm_cvttps_epi32(f.raw)};
#else
  return hn::ConvertTo(DI(), f);
#endif
}

// ChannelToByte: clamp to [0, 1], then scaled, rounded and truncated.
HWY_INLINE VU ChannelToByte(VF c) {
  const DF df;
  const VF clamped = StdMin(StdMax(hn::Zero(df), c), hn::Set(df, 1.0f));
  return hn::BitCast(DU(), TruncateInRange(hn::Add(hn::Mul(clamped, hn::Set(df, 255.0f)), hn::Set(df, 0.5f))));
}

// QuantiseDepth for buffers of up to 24 bits.
HWY_INLINE VU QuantiseDepth24(VF z, float maxValue) {
  const DF df;
  const VF clamped = StdMin(StdMax(hn::Zero(df), z), hn::Set(df, 1.0f));
  return hn::BitCast(DU(), TruncateInRange(hn::Add(hn::Mul(clamped, hn::Set(df, maxValue)), hn::Set(df, 0.5f))));
}

// FloorToInt: pinned to +-1e9, truncated, and one less where that rounded up, which is the
// floor: below 2^24 the truncation converts back exactly, and from there on every float is an
// integer already.
HWY_INLINE VI FloorToInt(VF f) {
  const DF df;
  const VF pinned = StdMin(StdMax(hn::Set(df, -1.0e9f), f), hn::Set(df, 1.0e9f));
  return TruncateInRange(hn::Floor(pinned));
}

HWY_INLINE VI ClampOrWrap(VI i, int size, bool wrap) {
  const DI di;
  if (wrap) return hn::And(i, hn::Set(di, size - 1));
  return hn::Min(hn::Max(i, hn::Zero(di)), hn::Set(di, size - 1));
}

// Compare(kFunc, incoming, stored) in every lane.
template <uint8_t kFunc>
HWY_INLINE hn::Mask<DU> DepthPasses(VU incoming, VU stored) {
  if constexpr (kFunc == D3DCMP_NEVER) return hn::Ne(incoming, incoming);
  if constexpr (kFunc == D3DCMP_LESS) return hn::Lt(incoming, stored);
  if constexpr (kFunc == D3DCMP_EQUAL) return hn::Eq(incoming, stored);
  if constexpr (kFunc == D3DCMP_LESSEQUAL) return hn::Not(hn::Lt(stored, incoming));
  if constexpr (kFunc == D3DCMP_GREATER) return hn::Lt(stored, incoming);
  if constexpr (kFunc == D3DCMP_NOTEQUAL) return hn::Ne(incoming, stored);
  if constexpr (kFunc == D3DCMP_GREATEREQUAL) return hn::Not(hn::Lt(incoming, stored));
  if constexpr (kFunc == D3DCMP_ALWAYS) return hn::Eq(incoming, incoming);
}

// f(std::integral_constant<uint8_t, F>{}) for the compare F of func, values outside the
// enumeration comparing as ALWAYS: one branch a register instead of one a sample.
template <class F>
HWY_INLINE void WithCompare(uint8_t func, F f) {
  switch (func) {
    case D3DCMP_NEVER: return f(std::integral_constant<uint8_t, D3DCMP_NEVER>{});
    case D3DCMP_LESS: return f(std::integral_constant<uint8_t, D3DCMP_LESS>{});
    case D3DCMP_EQUAL: return f(std::integral_constant<uint8_t, D3DCMP_EQUAL>{});
    case D3DCMP_LESSEQUAL: return f(std::integral_constant<uint8_t, D3DCMP_LESSEQUAL>{});
    case D3DCMP_GREATER: return f(std::integral_constant<uint8_t, D3DCMP_GREATER>{});
    case D3DCMP_NOTEQUAL: return f(std::integral_constant<uint8_t, D3DCMP_NOTEQUAL>{});
    case D3DCMP_GREATEREQUAL: return f(std::integral_constant<uint8_t, D3DCMP_GREATEREQUAL>{});
    default: return f(std::integral_constant<uint8_t, D3DCMP_ALWAYS>{});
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

// Targets whose 32-bit masked loads and stores leave the lanes outside the mask alone, neither
// reading nor writing them, nor faulting there: AVX-512's, and AVX2's vpmaskmovd (Highway's
// HWY_MEM_OPS_MIGHT_FAULT is set on AVX2 for its 8- and 16-bit forms, which it emulates). The
// others gather and scatter lane by lane.
constexpr bool kMaskedWords = HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX2;

// The first n words at p (n at most a register's lanes) in a register, the lanes past them 0;
// no word past them is read.
HWY_INLINE VU LoadFirstWords(const uint32_t* p, size_t n) {
  const DU du;
  if constexpr (kMaskedWords) {
    return hn::MaskedLoad(hn::FirstN(du, n), du, p);
  } else {
    HWY_ALIGN uint32_t words[kMaxLanes] = {};
    std::memcpy(words, p, n * sizeof(uint32_t));
    return hn::Load(du, words);
  }
}

// The words of a register's pixels, kNs to a pixel, as they lie in memory: kNs registers, word w
// of them sample w % kNs of lane w / kNs (kNs of 1, 2 or 4, which divide the lanes). Pixels side
// by side on a row (a segment) have their words side by side in these registers as in memory.
//
// The start of register q of a segment whose first pixel is in lane `first`, from that pixel's
// first word p: the words outside the segment's mask are not accessed, so the start may lie
// outside the buffer, and is reckoned as an address rather than as a pointer into it.
HWY_INLINE uint32_t* SegmentWords(uint32_t* p, int offset) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uintptr_t>(p) +
                                     static_cast<uintptr_t>(static_cast<intptr_t>(offset)) * sizeof(uint32_t));
}

// Per-sample registers v[0, kNs) (lane j: sample k of lane j's pixel, kNs of 2 or 4) in memory
// order, through words (kNs registers' worth).
template <int kNs>
HWY_INLINE void ToMemoryOrder(const VU* v, uint32_t* words, VU* out) {
  const DU du;
  if constexpr (kNs == 2) {
    hn::StoreInterleaved2(v[0], v[1], du, words);
  } else {
    hn::StoreInterleaved4(v[0], v[1], v[2], v[3], du, words);
  }
  for (int q = 0; q < kNs; ++q) out[q] = hn::Load(du, words + q * hn::Lanes(du));
}

// The segments of a register: f(first, words) for each, first its first lane, words the bits
// of its words in memory order. starts: the lanes that begin one; count: the lanes in them all.
template <int kNs, class F>
HWY_INLINE void ForEachSegment(uint32_t starts, size_t count, F f) {
  const int end = kNs * static_cast<int>(count);
  while (starts) {
    const int first = static_cast<int>(hwy::Num0BitsBelowLS1Bit_Nonzero32(starts));
    starts &= starts - 1;
    const int next = starts ? kNs * static_cast<int>(hwy::Num0BitsBelowLS1Bit_Nonzero32(starts)) : end;
    f(first, (next < 64 ? uint64_t{1} << next : 0) - (uint64_t{1} << (kNs * first)));
  }
}

// The mask of register q's lanes among the words of a segment.
HWY_INLINE hn::Mask<DU> WordsOfRegister(uint64_t words, int q) {
  const DU du;
  uint8_t bytes[8];
  for (int b = 0; b < 8; ++b) bytes[b] = static_cast<uint8_t>(words >> (8 * b));
  return hn::LoadMaskBits(du, bytes + q * hn::Lanes(du) / 8);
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

// kDepthTest: the draw tests depth (and has a depth buffer). kLayout: the colour target's.
// kSamples: the samples a pixel, 0 for counts other than 1, 2 and 4.
template <bool kDepthTest, TargetLayout kLayout, int kSamples>
void Run(const TriangleContext& ctx, const RasterTarget& target, const PixelRun& run) {
  const DF df;
  const DI di;
  const DU du;
  const size_t lanes = hn::Lanes(du);
  const DrawState& s = *ctx.state;
  const Triangle& t = *ctx.tri;
  const StagePlan* plan = s.routine.stages;
  const int ns = kSamples ? kSamples : s.samples, stages = s.stageCount;
  ColorBuffer::Impl& cb = *target.color;

  // The texel rows the permutes read (the lanes past a row's end are never looked up).
  StageFetch fetch[kMaxTextureStages];
  VU tables[kMaxTextureStages][2];
  for (int k = 0; k < stages; ++k) {
    fetch[k] = FetchFor(plan[k], lanes);
    if (fetch[k].fetch != Fetch::Permute) continue;
    const WordSampler& w = plan[k].words;
    const uint32_t* texels = reinterpret_cast<const uint32_t*>(w.bits);
    const size_t width = static_cast<size_t>(w.width);
    tables[k][0] = hn::Or(LoadFirstWords(texels, std::min(width, lanes)), hn::Set(du, w.alpha));
    if (fetch[k].twoTables) tables[k][1] = hn::Or(LoadFirstWords(texels + lanes, width - lanes), hn::Set(du, w.alpha));
  }

  const VU alphaMask = hn::Set(du, 0xFF000000u);
  VU reg[5];  // D3DTA_DIFFUSE .. D3DTA_TFACTOR, then white
  reg[D3DTA_TEXTURE] = hn::Set(du, 0xFF000000u);
  reg[D3DTA_TFACTOR] = hn::Set(du, s.textureFactor);
  reg[kWhiteRegister] = hn::Set(du, 0xFFFFFFFFu);
  uint32_t* depthRow0 = kDepthTest ? target.depth->DepthRow(run.y[0]) : nullptr;
  // Targets of 32-bit words (rows, or samples of any format but 5-6-5) take the colour a whole
  // register at a time, with what QuantiseArgb does to it; from 8 samples on, the scatters cost
  // more than the writes pixel by pixel (measured on the demo's frame).
  const bool wholeRegisterWrites =
      kLayout == TargetLayout::Rows32 ||
      (kLayout == TargetLayout::Samples && cb.format != D3DFMT_R5G6B5 && ns <= 4);
  // Where masked stores leave other words alone, those writes go row segment by row segment
  // (pixels side by side on one row) instead of lane by lane, and only the drawn samples are
  // written, so that nothing is read for the others.
  constexpr bool kSegmentsPossible = kMaskedWords && kSamples != 0 && kLayout != TargetLayout::Rows565;
  const bool bySegments = kSegmentsPossible && wholeRegisterWrites;
  constexpr int kNs = kSamples ? kSamples : 1;  // the words a pixel, by segments
  uint32_t* colourRow0 = kLayout == TargetLayout::Rows32 ? reinterpret_cast<uint32_t*>(cb.Row(run.y[0]))
                         : kLayout == TargetLayout::Samples ? cb.SampleRow(run.y[0])
                                                             : nullptr;
  const int depthRowWords = kDepthTest ? target.depth->width * ns : 0;
  const bool writesDepth = kDepthTest && s.depth.write;
  const int colourRowWords = kLayout == TargetLayout::Rows32 ? cb.pitch / 4 : cb.width * ns;
  const uint32_t opaque = cb.format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
  const bool depthFloat = s.depth.bits <= 24;
  const float depthMax = static_cast<float>((1u << (depthFloat ? s.depth.bits : 24)) - 1);

  // By segments: each lane's predecessor, and for the registers in memory order, the lane
  // whose pixel each word is of and the sample it is.
  const auto previous = hn::IndicesFromVec(di, hn::Max(hn::Sub(hn::Iota(di, 0), hn::Set(di, 1)), hn::Zero(di)));
  VU pixelOfWord[kNs];
  for (int q = 0; q < kNs; ++q) pixelOfWord[q] = hn::ShiftRight<kNs / 2>(hn::Iota(du, q * lanes));
  const VU sampleBit = hn::Shl(hn::Set(du, 1), hn::And(hn::Iota(du, 0), hn::Set(du, kNs - 1)));

  HWY_ALIGN uint32_t depth[kMaxSamples][kMaxLanes], storedDepth[kMaxSamples][kMaxLanes];
  HWY_ALIGN uint32_t colour[kMaxLanes], covered[kMaxLanes];
  HWY_ALIGN float scratchU[kMaxLanes], scratchV[kMaxLanes];
  HWY_ALIGN uint32_t words[kNs * kMaxLanes];
  HWY_ALIGN int32_t depthAt[kMaxLanes], colourAt[kMaxLanes];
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
    const VI rowOffset = hn::Sub(yi, hn::Set(di, run.y[0]));
    const VI sampleOffset = hn::Mul(xi, hn::Set(di, ns));
    const VI depthIndex = kDepthTest ? hn::Add(hn::Mul(rowOffset, hn::Set(di, depthRowWords)), sampleOffset) : hn::Zero(di);

    if constexpr (kDepthTest) {
      const VF centre = EvalPlane(t.z, fx, fy);
      VU pass = hn::Zero(du);
      WithCompare(s.depth.func, [&](auto func) {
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
          // Gathered: read by segments, as the writes go, the words measured slower.
          const VU stored = hn::GatherIndex(du, depthRow0, hn::Add(depthIndex, hn::Set(di, k)));
          if (!bySegments) hn::Store(stored, du, storedDepth[k]);
          const auto passes = DepthPasses<decltype(func)::value>(quantised, stored);
          pass = hn::Or(pass, hn::IfThenElseZero(passes, hn::Set(du, 1u << k)));
        }
      });
      coverage = hn::And(coverage, pass);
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
            VU texel = hn::TableLookupLanes(tables[k][0], hn::IndicesFromVec(du, inTable));
            if (f.twoTables) {
              const VU second = hn::TableLookupLanes(tables[k][1], hn::IndicesFromVec(du, inTable));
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

    if (bySegments) {
      // The drawn samples alone, segment by segment (every pixel here is of this tile, so only
      // this thread touches it): the same bits as WriteDepth and WriteColor. A segment starts
      // wherever a pixel is not its predecessor's right neighbour (lane 0 always), none past
      // the run's end; for one starting at lane j, its registers in memory order start
      // depthAt[j] (colourAt[j]) words from the run's first row.
      const auto continues = hn::And(hn::Eq(yi, hn::TableLookupLanes(yi, previous)),
                                     hn::Eq(xi, hn::Add(hn::TableLookupLanes(xi, previous), hn::Set(di, 1))));
      uint8_t startBytes[(kMaxLanes + 7) / 8] = {};
      hn::StoreMaskBits(di, hn::AndNot(continues, inRun), startBytes);
      uint32_t starts = 0;
      std::memcpy(&starts, startBytes, sizeof startBytes);
      starts |= 1;
      const VI firstWord = hn::Mul(hn::Iota(di, 0), hn::Set(di, kNs));
      if constexpr (kDepthTest) hn::Store(hn::Sub(depthIndex, firstWord), di, depthAt);
      hn::Store(hn::Sub(hn::Add(hn::Mul(rowOffset, hn::Set(di, colourRowWords)), sampleOffset), firstWord), di,
                colourAt);

      const VU drawnColour = hn::Or(reg[D3DTA_CURRENT], hn::Set(du, opaque));
      VU colourOut[kNs], depthOut[kNs];
      hn::Mask<DU> drawn[kNs];
      if constexpr (kNs == 1) {
        colourOut[0] = drawnColour;
        drawn[0] = live;
        if (writesDepth) depthOut[0] = hn::Load(du, depth[0]);
      } else {
        for (int q = 0; q < kNs; ++q) {
          const auto pixel = hn::IndicesFromVec(du, pixelOfWord[q]);
          colourOut[q] = hn::TableLookupLanes(drawnColour, pixel);
          drawn[q] = hn::Ne(hn::And(hn::TableLookupLanes(coverage, pixel), sampleBit), hn::Zero(du));
        }
        if (writesDepth) {
          VU perSample[kNs];
          for (int k = 0; k < kNs; ++k) perSample[k] = hn::Load(du, depth[k]);
          ToMemoryOrder<kNs>(perSample, words, depthOut);
        }
      }
      ForEachSegment<kNs>(starts, inRunLanes, [&](int first, uint64_t segmentWords) {
        for (int q = 0; q < kNs; ++q) {
          if (kNs > 1 && !(segmentWords >> (q * lanes) & ((uint64_t{1} << lanes) - 1))) continue;
          const auto mask = hn::And(WordsOfRegister(segmentWords, q), drawn[q]);
          const int offset = q * static_cast<int>(lanes);
          if (writesDepth) hn::BlendedStore(depthOut[q], mask, du, SegmentWords(depthRow0, depthAt[first] + offset));
          hn::BlendedStore(colourOut[q], mask, du, SegmentWords(colourRow0, colourAt[first] + offset));
        }
      });
      continue;
    }
    if (wholeRegisterWrites) {
      // Each sample of the register's pixels written at once, what it replaces where the sample
      // is not drawn (every pixel here is of this tile, so only this thread touches it): the
      // same bits as WriteDepth and WriteColor.
      const VI colourIndex = hn::Add(hn::Mul(rowOffset, hn::Set(di, colourRowWords)), sampleOffset);
      const VU drawn = hn::Or(reg[D3DTA_CURRENT], hn::Set(du, opaque));
      for (int k = 0; k < ns; ++k) {
        const auto sampleDrawn = hn::Ne(hn::And(coverage, hn::Set(du, 1u << k)), hn::Zero(du));
        if constexpr (kDepthTest) {
          if (s.depth.write) {
            const VU z = hn::IfThenElse(sampleDrawn, hn::Load(du, depth[k]), hn::Load(du, storedDepth[k]));
            hn::ScatterIndex(z, du, depthRow0, hn::Add(depthIndex, hn::Set(di, k)));
          }
        }
        const VI index = hn::Add(colourIndex, hn::Set(di, k));
        hn::ScatterIndex(hn::IfThenElse(sampleDrawn, drawn, hn::GatherIndex(du, colourRow0, index)), du, colourRow0,
                         index);
      }
      continue;
    }

    // The write-out, pixel by pixel through the shared one.
    hn::Store(reg[D3DTA_CURRENT], du, colour);
    hn::Store(coverage, du, covered);
    uint8_t liveBits[(kMaxLanes + 7) / 8] = {};
    hn::StoreMaskBits(du, live, liveBits);
    for (size_t j = 0; j < inRunLanes; ++j) {
      if (!(liveBits[j / 8] >> (j % 8) & 1)) continue;
      const int x = run.x[i + j], y = run.y[i + j];
      if constexpr (kDepthTest) {
        if (s.depth.write) {
          uint32_t z[kMaxSamples];
          for (int k = 0; k < ns; ++k) z[k] = depth[k][j];
          WriteDepth(target.depth->DepthRow(y) + static_cast<size_t>(x) * ns, z, covered[j], ns);
        }
      }
      WriteColor<kLayout, true>(s, cb, x, y, ns, covered[j], colour[j]);
    }
  }
}

template <bool kDepthTest>
PixelRunFn ForLayout(const PixelKey& key) {
  switch (key.layout) {
    case TargetLayout::Rows565: return Run<kDepthTest, TargetLayout::Rows565, 1>;
    case TargetLayout::Samples:
      if (key.samples == 2) return Run<kDepthTest, TargetLayout::Samples, 2>;
      if (key.samples == 4) return Run<kDepthTest, TargetLayout::Samples, 4>;
      return Run<kDepthTest, TargetLayout::Samples, 0>;
    default: return Run<kDepthTest, TargetLayout::Rows32, 1>;
  }
}

}  // namespace

bool SelectModulateSimdTakes(const PixelKey& key) { return SelectModulateTakes(key); }

void SelectModulateSimdPrepare(const DrawState& s, const PixelKey& key, PixelRoutine* routine) {
  SelectModulatePrepare(s, key, routine);
  routine->run = key.depthTest ? ForLayout<true>(key) : ForLayout<false>(key);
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
