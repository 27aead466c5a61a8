// Where a pixel's samples lie, per sample count.
#pragma once

namespace d3d8::raster {

constexpr int kMaxSamples = 16;
constexpr int kSubPixelBits = 8;              // fixed-point setup: 1/256 of a pixel
constexpr int kSubPixelOne = 1 << kSubPixelBits;

// Sample offsets from the pixel centre, in 1/256 pixel, for 1..16 samples.
struct SamplePattern {
  int count;
  int dx[kMaxSamples];
  int dy[kMaxSamples];
};

const SamplePattern& SamplePatternFor(int samples);

}  // namespace d3d8::raster
