// Where a pixel's samples lie, per sample count.
#pragma once

#include <cstdint>

namespace d3d8::raster {

constexpr int kMaxSamples = 16;

// Bit k for each sample k of a pixel: a whole pixel's coverage.
inline uint32_t AllSamples(int samples) { return samples >= 32 ? ~0u : (1u << samples) - 1; }
constexpr int kSubPixelBits = 8;              // fixed-point setup: 1/256 of a pixel
constexpr int kSubPixelOne = 1 << kSubPixelBits;

// Sample offsets from the pixel centre, in 1/256 pixel, for 1..16 samples.
struct SamplePattern {
  int count;
  int dx[kMaxSamples];
  int dy[kMaxSamples];
  int minDx, maxDx, minDy, maxDy;  // the extremes of dx and dy over the samples
};

const SamplePattern& SamplePatternFor(int samples);

}  // namespace d3d8::raster
