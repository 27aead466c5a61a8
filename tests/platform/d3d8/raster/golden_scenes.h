// The small whole scenes the golden images are made from: the golden test compares each with
// its reference image, the pixel routine tests draw each with every routine.
#pragma once

#include <span>

#include "tests/platform/d3d8/raster/scene.h"

namespace d3d8::raster::testing {

struct GoldenScene {
  const char* name;  // also the reference image's file name, without ".png"
  int width, height;
  D3DFORMAT format;
  int samples;
  void (*draw)(Scene& scene);  // clears, sets the state and draws
};

std::span<const GoldenScene> GoldenScenes();

}  // namespace d3d8::raster::testing
