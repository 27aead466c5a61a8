// The pixel routines: what the rasteriser hands over (a run of covered pixels of one triangle),
// and how a draw's routine is chosen. DeriveDrawState picks the routine once per draw from a
// table: each entry says which draws it takes (a predicate on the draw's PixelKey) and which of
// its compiled instances fits the key; a draw no entry takes gets the general routine, which
// does every state one pixel at a time and is the reference the others must match bit for bit.
//
// A routine gets its draw's state and plan through TriangleContext::state and must give the
// general routine's image exactly: the same arithmetic in the same order, the same tests, and
// the colours and depths written through the output merger's shared write-out.
//
// Adding a routine: `XTakes` and `XPrepare` (the two functions of an entry) in a pixel_x.cpp of
// its own, an entry in PixelRoutineTable (pixel_routines.cpp) before the entries it is faster
// than, and draws of its domain in the forcing tests (tests/platform/d3d8/raster/
// pixel_routines_test.cpp), which compare every entry with the general routine.
//
// A routine compiled once per CPU target (SIMD) gives one entry per target, named after it: an
// entry is two plain functions and the key says nothing about the CPU, so each target's
// translation unit supplies its own pair, and the table lists the targets the CPU runs, best
// first, decided once at start. The tests force every entry, so every target the machine has.
#pragma once

#include <cstdint>
#include <span>

#include "platform/d3d8/raster/color.h"
#include "platform/d3d8/raster/device_state.h"
#include "platform/d3d8/raster/sample_pattern.h"
#include "platform/d3d8/raster/target_storage.h"

namespace d3d8::raster {

struct DrawState;
struct StageState;
struct Triangle;

struct RasterTarget {
  ColorBuffer::Impl* color;
  DepthBuffer::Impl* depth;  // null without a depth buffer, or when the draw neither tests nor
                             // keeps stencil
};

// What every pixel of a triangle shares.
struct TriangleContext {
  const DrawState* state;
  const Triangle* tri;
  const SamplePattern* pattern;  // the target's sample positions (all at the centre when
                                 // multisampling is switched off)
  float zOffset[kMaxSamples];    // depth at each sample minus depth at the pixel centre
};

TriangleContext MakeTriangleContext(const DrawState& state, const Triangle& tri, const SamplePattern& pattern);

// The pattern a draw's coverage uses: the target's, or the centre for every sample when
// multisampling is off.
const SamplePattern& CoveragePattern(const DrawState& s);
// Every sample at the centre: the pattern of points and lines, which cover whole pixels.
const SamplePattern& CentrePattern();

// Covered pixels of one triangle in the order the rasteriser found them: pixel i is (x[i], y[i])
// with the samples of coverage[i] (bit k = sample k) inside the triangle.
constexpr int kMaxRunPixels = 128;
struct PixelRun {
  int count = 0;
  int x[kMaxRunPixels], y[kMaxRunPixels];
  uint32_t coverage[kMaxRunPixels];
};

using PixelRunFn = void (*)(const TriangleContext& ctx, const RasterTarget& target, const PixelRun& run);

// How a stage's texture is read, as far as choosing a routine goes.
enum class TextureRead : uint8_t {
  None,      // no texture bound: the stage reads (0, 0, 0, 1)
  Point,     // the top level, point-sampled
  Filtered,  // linear filtering, or a level chosen per pixel
};

struct StageKey {
  uint8_t colorOp, colorArg0, colorArg1, colorArg2;
  uint8_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
  uint8_t resultArg;
  TextureRead texture;
  bool operator==(const StageKey&) const = default;
};

// What chooses a draw's routine and its compiled instance: the draw state without its per-draw
// values (viewport, textures' contents, reference values, the factor).
struct PixelKey {
  TargetLayout layout = TargetLayout::Rows32;
  int samples = 1;
  bool depthTest = false;
  uint8_t depthFunc = D3DCMP_ALWAYS;  // a valid D3DCMPFUNC (unknown values compare as ALWAYS)
  bool depthWrite = false;
  bool stencil = false;
  bool alphaTest = false;
  bool specular = false;     // a stage reads the specular colour, or it is added at the end
  bool blend = false;
  bool maskedWrite = false;  // COLORWRITEENABLE leaves some channel alone
  bool fog = false;
  int stageCount = 0;
  StageKey stages[kMaxTextureStages] = {};
  bool operator==(const PixelKey&) const = default;
};

PixelKey PixelKeyFor(const DrawState& s);

// Point sampling of a 32-bit texture's top level under CLAMP, or WRAP over a power-of-two size,
// and of one-row textures under any mode but BORDER (every row index is row 0): what SamplePoint
// gives for them, with the addressing decided once per draw.
struct WordSampler {
  bool usable = false;
  bool wrapU = false, wrapV = false, oneRow = false;
  int width = 0, height = 0, pitch = 0;
  float fw = 0, fh = 0;
  const uint8_t* bits = nullptr;
  uint32_t alpha = 0;  // ORed into every texel: 0xFF000000 for X8R8G8B8
};

// A stage that only selects or modulates as one product of two registers, the colour channels
// from one pair and alpha from another. The registers are D3DTA_DIFFUSE .. D3DTA_TFACTOR, and
// kWhiteRegister: with white as the other factor a product selects (Mul255(x, 255) is x).
constexpr uint8_t kWhiteRegister = 4;
struct StageProduct {
  uint8_t color1, color2, alpha1, alpha2;
};

// What a stage needs per pixel, resolved once per draw for the routines that read it.
struct StagePlan {
  bool readsTexture = false;            // an argument is D3DTA_TEXTURE
  const TextureLevel* level = nullptr;  // the top level, where the texture is read and bound
  WordSampler words;
  StageProduct product{};               // what the stage computes when it only selects or modulates
};

// A draw's routine: the function the rasteriser calls for every run, and its stage plan.
struct PixelRoutine {
  const char* name = nullptr;
  PixelRunFn run = nullptr;
  StagePlan stages[kMaxTextureStages];
};

// prepare is only called for draws the entry takes: it picks the compiled instance that fits
// the key and fills the stage plan that instance reads.
struct PixelRoutineEntry {
  const char* name;
  bool (*takes)(const PixelKey& key);
  void (*prepare)(const DrawState& s, const PixelKey& key, PixelRoutine* routine);
};
using PixelRoutines = std::span<const PixelRoutineEntry>;

// A routine's compiled instance for the key's depth compare: pick.template operator()<kFunc>()
// with the compare as a constant, 0 without a depth test.
template <class Pick>
PixelRunFn ForDepthFunc(const PixelKey& key, Pick pick) {
  if (!key.depthTest) return pick.template operator()<0>();
  switch (key.depthFunc) {
    case D3DCMP_NEVER: return pick.template operator()<D3DCMP_NEVER>();
    case D3DCMP_LESS: return pick.template operator()<D3DCMP_LESS>();
    case D3DCMP_EQUAL: return pick.template operator()<D3DCMP_EQUAL>();
    case D3DCMP_LESSEQUAL: return pick.template operator()<D3DCMP_LESSEQUAL>();
    case D3DCMP_GREATER: return pick.template operator()<D3DCMP_GREATER>();
    case D3DCMP_NOTEQUAL: return pick.template operator()<D3DCMP_NOTEQUAL>();
    case D3DCMP_GREATEREQUAL: return pick.template operator()<D3DCMP_GREATEREQUAL>();
    default: return pick.template operator()<D3DCMP_ALWAYS>();
  }
}

// The routines of this build for the CPU it runs on, most specialised first.
PixelRoutines PixelRoutineTable();

// The first entry of `routines` that takes the draw, or the general routine.
PixelRoutine ChoosePixelRoutine(const DrawState& s, PixelRoutines routines);

// ---- The general routine: every state, one pixel at a time through every step ----------------

constexpr const char* kGeneralRoutineName = "general";
void GeneralRun(const TriangleContext& ctx, const RasterTarget& target, const PixelRun& run);

// Pixel (x, y) whose samples in `coverage` lie inside the triangle: interpolation at the pixel
// centre, the texture stages, fog, the alpha test, the depth and stencil tests per sample, and the
// write-out.
void ProcessPixel(const TriangleContext& ctx, const RasterTarget& target, int x, int y, uint32_t coverage);

// log2 of texels per pixel step at a pixel, for stages whose filter or mip level depends on it.
float LevelOfDetail(const Triangle& t, const StageState& st, float u, float v, float w);

// ---- The specialised routines (one file each) -------------------------------------------------

// Opaque draws without stencil, alpha test, specular or fog whose stages only select or modulate the
// diffuse colour, the factor and point-sampled textures: each pixel through every step at once
// on packed 16-bit channels (pixel_select_modulate.cpp).
bool SelectModulateTakes(const PixelKey& key);
void SelectModulatePrepare(const DrawState& s, const PixelKey& key, PixelRoutine* routine);

// Every draw without stencil or fog: each step over the whole run, so that state is looked at once per
// run and the loops stay simple enough for the compiler to vectorise (pixel_stagewise.cpp).
bool StagewiseTakes(const PixelKey& key);
void StagewisePrepare(const DrawState& s, const PixelKey& key, PixelRoutine* routine);

}  // namespace d3d8::raster
