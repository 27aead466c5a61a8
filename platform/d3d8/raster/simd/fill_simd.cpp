// The fills of simd_fill.h, compiled once per CPU target (Highway's foreach_target includes this
// file once for each). A tile's rows are short (64 pixels) and start anywhere in a cache line:
// one unaligned store covers the start, aligned stores the body and one more unaligned store the
// end, overlapping where they meet, so that no store but those two splits a cache line.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/d3d8/raster/simd/fill_simd.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cstdint>

#include "platform/d3d8/raster/simd/simd_fill.h"

HWY_BEFORE_NAMESPACE();
namespace d3d8::raster::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

template <typename T>
HWY_INLINE void Fill(T* p, size_t count, T value) {
  const hn::ScalableTag<T> d;
  const size_t lanes = hn::Lanes(d);
  if (count < lanes) {
    std::fill(p, p + count, value);
    return;
  }
  const auto v = hn::Set(d, value);
  hn::StoreU(v, d, p);
  // p is aligned to T, so whole lanes reach the next vector boundary.
  const size_t bytes = lanes * sizeof(T);
  size_t i = (bytes - reinterpret_cast<uintptr_t>(p) % bytes) % bytes / sizeof(T);
  for (; i + lanes <= count; i += lanes) hn::Store(v, d, p + i);
  hn::StoreU(v, d, p + count - lanes);
}

void FillWordsTarget(uint32_t* p, size_t count, uint32_t value) { Fill(p, count, value); }
void FillHalfWordsTarget(uint16_t* p, size_t count, uint16_t value) { Fill(p, count, value); }
void FillBytesTarget(uint8_t* p, size_t count, uint8_t value) { Fill(p, count, value); }

}  // namespace d3d8::raster::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace d3d8::raster {

HWY_EXPORT(FillWordsTarget);
HWY_EXPORT(FillHalfWordsTarget);
HWY_EXPORT(FillBytesTarget);

void FillWords(uint32_t* p, size_t count, uint32_t value) { HWY_DYNAMIC_DISPATCH(FillWordsTarget)(p, count, value); }
void FillHalfWords(uint16_t* p, size_t count, uint16_t value) {
  HWY_DYNAMIC_DISPATCH(FillHalfWordsTarget)(p, count, value);
}
void FillBytes(uint8_t* p, size_t count, uint8_t value) { HWY_DYNAMIC_DISPATCH(FillBytesTarget)(p, count, value); }

}  // namespace d3d8::raster
#endif
