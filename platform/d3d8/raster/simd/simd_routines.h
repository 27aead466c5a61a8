// The pixel routines compiled once per CPU target (Highway's dynamic dispatch): each target's
// instance is an entry of its own, so that the table lists those this CPU runs, best first, and
// tests can force each target like any other routine.
#pragma once

#include <vector>

#include "platform/d3d8/raster/pixel_routine.h"

namespace d3d8::raster {

// The select/modulate routine (the draws SelectModulateTakes takes) on SIMD registers, one
// entry per compiled target the CPU supports, best first; empty where it supports none.
std::vector<PixelRoutineEntry> SimdPixelRoutines();

}  // namespace d3d8::raster
