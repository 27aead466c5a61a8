// The texture stage combiners: each enabled stage mixes its arguments into the current colour.
#pragma once

#include "platform/d3d8/pipeline/color.h"
#include "platform/d3d8/pipeline/draw_state.h"

namespace d3d8::pipeline {

// The registers a stage's arguments select (indexed by D3DTA_DIFFUSE .. D3DTA_TEMP).
struct StageRegisters {
  Color reg[6];
};

// Runs stage `i` with its texture colour already sampled; updates CURRENT (or TEMP).
void RunTextureStage(const StageState& stage, Color texture, StageRegisters* r);

}  // namespace d3d8::pipeline
