// The table of pixel routines and the choice of a draw's routine; what every pixel of a
// triangle shares.
#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/setup.h"
#include "platform/d3d8/raster/simd/simd_routines.h"

namespace d3d8::raster {

namespace {

// Most specialised first: a draw takes the first entry whose predicate accepts its key. The SIMD
// routines this CPU runs go before these.
constexpr PixelRoutineEntry kRoutines[] = {
    {"select_modulate", SelectModulateTakes, SelectModulatePrepare},
    {"stagewise", StagewiseTakes, StagewisePrepare},
};

// needsLod rules out Point whatever magFilter says; only without it does a point magFilter mean
// that the top level alone is read.
TextureRead TextureReadOf(const StageState& st) {
  if (!st.texture) return TextureRead::None;
  return st.needsLod || st.magFilter != D3DTEXF_POINT ? TextureRead::Filtered : TextureRead::Point;
}

// Compare functions outside the enumeration compare as ALWAYS (see Compare).
uint8_t ValidCompare(uint8_t func) {
  // D3DCMP_NEVER is 1 and D3DCMP_ALWAYS is 8, so 0 or 9 becomes 8. The result is never 0, the
  // value ForDepthFunc passes on for draws without a depth test.
  return func >= D3DCMP_NEVER && func <= D3DCMP_ALWAYS ? func : static_cast<uint8_t>(D3DCMP_ALWAYS);
}

}  // namespace

PixelRoutines PixelRoutineTable() {
  // Built on the first call and not changed afterwards, so the returned span, which points into
  // the vector's storage, stays valid for later callers.
  static const std::vector<PixelRoutineEntry> table = [] {
    std::vector<PixelRoutineEntry> t = SimdPixelRoutines();
    t.insert(t.end(), std::begin(kRoutines), std::end(kRoutines));
    return t;
  }();
  return table;
}

PixelKey PixelKeyFor(const DrawState& s) {
  PixelKey k;
  k.layout = s.samples > 1 ? TargetLayout::Samples
                           : (s.targetFormat == D3DFMT_R5G6B5 ? TargetLayout::Rows565 : TargetLayout::Rows32);
  k.samples = s.samples;
  k.depthTest = s.depth.test;
  // Without a depth test the compare becomes ALWAYS and depthWrite false, so leftover depth state
  // cannot make two otherwise equal keys differ.
  k.depthFunc = s.depth.test ? ValidCompare(s.depth.func) : static_cast<uint8_t>(D3DCMP_ALWAYS);
  k.depthWrite = s.depth.test && s.depth.write;
  k.stencil = s.stencil.enable;
  k.alphaTest = s.alphaTest;
  k.specular = s.usesSpecular;
  k.blend = s.blend.enable;
  k.maskedWrite = s.writeMask != 0xFFFFFFFFu;
  k.fog = s.fog.enable;
  k.stageCount = s.stageCount;
  // Entries past stageCount keep their defaults, as operator== compares the whole array.
  for (int i = 0; i < s.stageCount; ++i) {
    const StageState& st = s.stages[i];
    k.stages[i] = StageKey{st.colorOp,  st.colorArg0, st.colorArg1, st.colorArg2, st.alphaOp,
                           st.alphaArg0, st.alphaArg1, st.alphaArg2, st.resultArg, TextureReadOf(st)};
  }
  return k;
}

PixelRoutine ChoosePixelRoutine(const DrawState& s, PixelRoutines routines) {
  const PixelKey key = PixelKeyFor(s);
  PixelRoutine routine;
  // Table order decides between entries that accept the same key. prepare has to set run, since
  // nothing else does on this path.
  for (const PixelRoutineEntry& entry : routines) {
    if (!entry.takes(key)) continue;
    routine.name = entry.name;
    entry.prepare(s, key, &routine);
    return routine;
  }
  routine.name = kGeneralRoutineName;
  routine.run = GeneralRun;
  return routine;
}

const SamplePattern& CentrePattern() {
  static const SamplePattern kCentre{kMaxSamples, {0}, {0}, 0, 0, 0, 0};
  return kCentre;
}

const SamplePattern& CoveragePattern(const DrawState& s) {
  return s.perSampleCoverage ? SamplePatternFor(s.samples) : CentrePattern();
}

TriangleContext MakeTriangleContext(const DrawState& state, const Triangle& tri, const SamplePattern& pattern) {
  TriangleContext ctx{&state, &tri, &pattern, {}};
  // The pattern's dx and dy are in sub-pixel units; divided by kSubPixelOne they are fractions of
  // a pixel. With ddx 0.5, ddy 0 and dx a quarter of kSubPixelOne, the offset is 0.125. Entries
  // from state.samples on stay 0.
  for (int i = 0; i < state.samples; ++i) {
    ctx.zOffset[i] = tri.z.ddx * (static_cast<float>(pattern.dx[i]) / kSubPixelOne) +
                     tri.z.ddy * (static_cast<float>(pattern.dy[i]) / kSubPixelOne);
  }
  return ctx;
}

}  // namespace d3d8::raster
