// The resolve of multisampled spans on SIMD registers, compiled once per CPU target (Highway's
// foreach_target includes this file once for each), a register's width of pixels at a time.
// Uniform pixels are their word; the others sum their samples' channels in the halves of 32-bit
// lanes as the scalar kernel does and divide in 16-bit lanes by a multiply: for a sum s of at
// most 16 channels (s + n/2 < 4096) the high half of (s + n/2) * ceil(2^16 / n) is the quotient
// exactly, the multiplier's excess adding less than 4096 / 2^16 = 1/16 <= 1/n.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/d3d8/raster/simd/resolve_simd.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "platform/d3d8/raster/simd/simd_routines.h"
#include "platform/d3d8/raster/target_storage.h"

HWY_BEFORE_NAMESPACE();
namespace d3d8::raster::HWY_NAMESPACE {

#if HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_NEON

namespace hn = hwy::HWY_NAMESPACE;

constexpr int kPrefetchRegisters = 4;

void ResolveSpan(const ColorBuffer::Impl& buffer, size_t first, int count, uint32_t* out) {
  const hn::ScalableTag<uint32_t> du;
  const hn::Rebind<int32_t, decltype(du)> di;
  const hn::Rebind<uint8_t, decltype(du)> d8;
  const hn::Repartition<uint16_t, decltype(du)> d16;
  const int n = buffer.samples;
  const int lanes = static_cast<int>(hn::Lanes(du));
  const uint32_t* pixels = buffer.pixels.data() + first;
  const uint8_t* uniform = buffer.uniform.data() + first;
  const uint32_t* sampled = buffer.sampled.data() + first * n;
  const auto half = hn::Set(d16, static_cast<uint16_t>(n / 2));
  const auto reciprocal = hn::Set(d16, static_cast<uint16_t>((65536 + n - 1) / n));
  const auto channels = hn::Set(du, 0x00FF00FFu);
  const auto firstSamples = hn::Mul(hn::Iota(di, 0), hn::Set(di, n));
  // The samples of the few pixels that keep them lie scattered through memory no prefetcher
  // follows: those of a register some way ahead are asked for while this one is resolved.
  const int ahead = kPrefetchRegisters * lanes;
  const size_t wordsPerRegister = static_cast<size_t>(lanes) * n;
  int x = 0;
  for (; x + lanes <= count; x += lanes) {
    if (x + ahead + lanes <= count &&
        !hn::AllTrue(du, hn::Ne(hn::PromoteTo(du, hn::LoadU(d8, uniform + x + ahead)), hn::Zero(du)))) {
      const uint32_t* next = sampled + static_cast<size_t>(x + ahead) * n;
      for (size_t w = 0; w < wordsPerRegister; w += 16) hwy::Prefetch(next + w);
    }
    const auto word = hn::LoadU(du, pixels + x);
    const auto flat = hn::Ne(hn::PromoteTo(du, hn::LoadU(d8, uniform + x)), hn::Zero(du));
    if (hn::AllTrue(du, flat)) {
      hn::StoreU(word, du, out + x);
      continue;
    }
    const uint32_t* base = sampled + static_cast<size_t>(x) * n;
    auto rb = hn::Zero(du), ag = hn::Zero(du);
    for (int k = 0; k < n; ++k) {
      const auto s = hn::GatherIndex(du, base, hn::Add(firstSamples, hn::Set(di, k)));
      rb = hn::Add(rb, hn::And(s, channels));
      ag = hn::Add(ag, hn::And(hn::ShiftRight<8>(s), channels));
    }
    const auto rbMean = hn::BitCast(du, hn::MulHigh(hn::Add(hn::BitCast(d16, rb), half), reciprocal));
    const auto agMean = hn::BitCast(du, hn::MulHigh(hn::Add(hn::BitCast(d16, ag), half), reciprocal));
    hn::StoreU(hn::IfThenElse(flat, word, hn::Or(rbMean, hn::ShiftLeft<8>(agMean))), du, out + x);
  }
  for (; x < count; ++x) out[x] = uniform[x] ? pixels[x] : AverageSamples(sampled + static_cast<size_t>(x) * n, n);
}

#endif  // the targets of this kernel

}  // namespace d3d8::raster::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace d3d8::raster {

std::vector<ResolveKernel> SimdResolveKernels() {
  const int64_t supported = hwy::SupportedTargets();
  std::vector<ResolveKernel> kernels;
  auto add = [&](int64_t target, const ResolveKernel& kernel) {
    if (supported & target) kernels.push_back(kernel);
  };
#if HWY_TARGETS & HWY_AVX3
  add(HWY_AVX3, {"resolve_avx3", N_AVX3::ResolveSpan});
#endif
#if HWY_TARGETS & HWY_AVX2
  add(HWY_AVX2, {"resolve_avx2", N_AVX2::ResolveSpan});
#endif
#if HWY_TARGETS & HWY_SSE4
  add(HWY_SSE4, {"resolve_sse4", N_SSE4::ResolveSpan});
#endif
#if HWY_TARGETS & HWY_NEON
  add(HWY_NEON, {"resolve_neon", N_NEON::ResolveSpan});
#endif
  return kernels;
}

}  // namespace d3d8::raster
#endif  // HWY_ONCE
