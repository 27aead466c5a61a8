// The box filter of multisampled spans on SIMD registers, compiled once per CPU target (Highway's
// foreach_target includes this file once for each), a register's width of pixels at a time.
// Each sample word's channels go to the halves of two 32-bit lanes (red and blue, alpha and
// green), where the scalar filter sums them too. A pixel's samples lie side by side: for 2, 4, 8
// and 16 samples the words are loaded as they lie and neighbouring lanes added, the even lanes of
// two registers to their odd lanes (which keeps the pixels in order), until one lane holds one
// pixel's sums; other counts gather the k-th sample of each pixel. The sums are divided in 16-bit
// lanes by a multiply: for a sum s of at most 16 channels (s + n/2 < 4096) the high half of
// (s + n/2) * ceil(2^16 / n) is the quotient exactly, the multiplier's excess adding less than
// 4096 / 2^16 = 1/16 <= 1/n.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/d3d8/raster/simd/resolve_simd.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include <hwy/highway.h>

#include <cstdint>

#include "platform/d3d8/raster/resolve.h"

HWY_BEFORE_NAMESPACE();
namespace d3d8::raster::HWY_NAMESPACE {

#if HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_NEON

namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<uint32_t>;
using V = hn::Vec<D>;

// Red and blue, and alpha and green, of the words in v, each in the low byte of a 16-bit half.
HWY_INLINE void Split(D d, V v, V* rb, V* ag) {
  const V channels = hn::Set(d, 0x00FF00FFu);
  *rb = hn::And(v, channels);
  *ag = hn::And(hn::ShiftRight<8>(v), channels);
}

// The channel sums of the pixels whose kWords-word groups of samples lie side by side from s,
// one pixel a lane: Lanes(d) * kWords words read.
template <int kWords>
HWY_INLINE void SumGroups(D d, const uint32_t* s, V* rb, V* ag) {
  if constexpr (kWords == 1) {
    Split(d, hn::LoadU(d, s), rb, ag);
  } else {
    V rbLo, agLo, rbHi, agHi;
    SumGroups<kWords / 2>(d, s, &rbLo, &agLo);
    SumGroups<kWords / 2>(d, s + hn::Lanes(d) * (kWords / 2), &rbHi, &agHi);
    *rb = hn::Add(hn::ConcatEven(d, rbHi, rbLo), hn::ConcatOdd(d, rbHi, rbLo));
    *ag = hn::Add(hn::ConcatEven(d, agHi, agLo), hn::ConcatOdd(d, agHi, agLo));
  }
}

// Each 16-bit half of the sums divided by n, rounded to nearest.
struct Divide {
  hn::Repartition<uint16_t, D> d16;
  hn::Vec<hn::Repartition<uint16_t, D>> half, reciprocal;

  explicit Divide(int n)
      : half(hn::Set(d16, static_cast<uint16_t>(n / 2))),
        reciprocal(hn::Set(d16, static_cast<uint16_t>((65536 + n - 1) / n))) {}
  V operator()(D d, V sums) const {
    return hn::BitCast(d, hn::MulHigh(hn::Add(hn::BitCast(d16, sums), half), reciprocal));
  }
};

// One register of pixels from their samples at s: kSamples a pixel, or 0 for n gathered.
template <int kSamples>
HWY_INLINE void AverageRegister(D d, const Divide& divide, const uint32_t* s, int n, uint32_t* out) {
  V rb, ag;
  if constexpr (kSamples > 0) {
    SumGroups<kSamples>(d, s, &rb, &ag);
  } else {
    const hn::Rebind<int32_t, D> di;
    const auto firstSamples = hn::Mul(hn::Iota(di, 0), hn::Set(di, n));
    Split(d, hn::GatherIndex(d, s, firstSamples), &rb, &ag);
    for (int k = 1; k < n; ++k) {
      V rbK, agK;
      Split(d, hn::GatherIndex(d, s + k, firstSamples), &rbK, &agK);
      rb = hn::Add(rb, rbK);
      ag = hn::Add(ag, agK);
    }
  }
  hn::StoreU(hn::Or(divide(d, rb), hn::ShiftLeft<8>(divide(d, ag))), d, out);
}

// Spans shorter than a register take the scalar filter; a span that is not a whole number of
// registers ends with one that overlaps the one before.
template <int kSamples>
void AverageSpanOf(const uint32_t* words, int n, int count, uint32_t* out) {
  const D d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  if (count < lanes) {
    AverageSpanScalar(words, n, count, out);
    return;
  }
  const Divide divide(n);
  int x = 0;
  for (; x + lanes <= count; x += lanes) {
    AverageRegister<kSamples>(d, divide, words + static_cast<size_t>(x) * n, n, out + x);
  }
  if (x < count) {
    x = count - lanes;
    AverageRegister<kSamples>(d, divide, words + static_cast<size_t>(x) * n, n, out + x);
  }
}

void AverageSpanTarget(const uint32_t* words, int n, int count, uint32_t* out) {
  switch (n) {
    case 2: AverageSpanOf<2>(words, n, count, out); break;
    case 4: AverageSpanOf<4>(words, n, count, out); break;
    case 8: AverageSpanOf<8>(words, n, count, out); break;
    case 16: AverageSpanOf<16>(words, n, count, out); break;
    default: AverageSpanOf<0>(words, n, count, out); break;
  }
}

#else

// Targets without a SIMD version of their own.
void AverageSpanTarget(const uint32_t* words, int n, int count, uint32_t* out) {
  AverageSpanScalar(words, n, count, out);
}

#endif  // the targets of this filter

}  // namespace d3d8::raster::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace d3d8::raster {

HWY_EXPORT(AverageSpanTarget);

void AverageSpan(const uint32_t* words, int samples, int count, uint32_t* out) {
  HWY_DYNAMIC_DISPATCH(AverageSpanTarget)(words, samples, count, out);
}

}  // namespace d3d8::raster
#endif  // HWY_ONCE
