// The pixel routines and the resolve kernels compiled once per CPU target (Highway's dynamic
// dispatch): each target's instance is an entry of its own, so that the lists hold those this
// CPU runs, best first, and tests can force each target in turn.
#pragma once

#include <vector>

#include "platform/d3d8/raster/pixel_routine.h"
#include "platform/d3d8/raster/resolve.h"

namespace d3d8::raster {

// The select/modulate routine (the draws SelectModulateTakes takes) on SIMD registers, one
// entry per compiled target the CPU supports, best first; empty where it supports none.
std::vector<PixelRoutineEntry> SimdPixelRoutines();

// The resolve of a multisampled span on SIMD registers, the scalar kernel's words exactly.
struct ResolveKernel {
  const char* name;
  ResolveSpanFn span;
};
std::vector<ResolveKernel> SimdResolveKernels();

}  // namespace d3d8::raster
