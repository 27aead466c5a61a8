// Every pixel routine of the table, forced one at a time, gives the general routine's image bit
// for bit: on the golden scenes, on draws whose state is chosen at random, and on hand-picked
// states at the edges of the select/modulate routine's domain, at every multisample level and
// for 1, 2 and 8 workers. Which routine each draw took is checked too, so that no comparison is
// between two runs of the general routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/simd/simd_routines.h"
#include "platform/d3d8/raster/target_storage.h"
#include "tests/platform/d3d8/raster/golden_scenes.h"
#include "tests/platform/d3d8/raster/scene.h"

namespace d3d8::raster::testing {
namespace {

// A routine under test: one entry of the table alone (the draws it does not take fall back to
// the general routine), or the general routine itself (an empty table).
struct Forced {
  std::string name;
  std::vector<PixelRoutineEntry> table;
};

const std::vector<Forced>& ForcedRoutines() {
  static const std::vector<Forced> forced = [] {
    std::vector<Forced> f{{kGeneralRoutineName, {}}};
    for (const PixelRoutineEntry& entry : PixelRoutineTable()) f.push_back({entry.name, {entry}});
    return f;
  }();
  return forced;
}

struct Target {
  D3DFORMAT format;
  int samples;
  D3DFORMAT depthFormat = D3DFMT_D24S8;
};

// Every multisample level of the format, then the other formats at a few.
std::vector<Target> EveryLevel(D3DFORMAT format) {
  std::vector<Target> targets;
  for (int samples = 1; samples <= kMaxSamples; ++samples) targets.push_back({format, samples});
  return targets;
}

std::vector<Target> Targets() {
  std::vector<Target> targets = EveryLevel(D3DFMT_X8R8G8B8);
  targets.insert(targets.end(), {{D3DFMT_A8R8G8B8, 1}, {D3DFMT_A8R8G8B8, 4}, {D3DFMT_R5G6B5, 1}, {D3DFMT_R5G6B5, 2},
                                 {D3DFMT_R5G6B5, 4}, {D3DFMT_X8R8G8B8, 1, D3DFMT_D32},
                                 {D3DFMT_X8R8G8B8, 4, D3DFMT_D16}});
  return targets;
}

constexpr int kWorkers[] = {1, 2, 8};

// The routine the whole table gives select/modulate draws: this CPU's best SIMD target's, or
// the scalar one where the CPU runs none.
std::string SelectModulateRoutine() {
  const std::vector<PixelRoutineEntry> simd = SimdPixelRoutines();
  return simd.empty() ? "select_modulate" : simd.front().name;
}

bool IsSelectModulate(const PixelRoutineEntry& e) { return std::string(e.name).starts_with("select_modulate"); }

struct Drawn {
  std::vector<uint32_t> image;
  std::vector<std::string> routines;  // the routine each draw took
};

using DrawFn = std::function<void(Scene&)>;

// Equal images, or the first pixel that differs and how many do.
::testing::AssertionResult SameImage(const std::vector<uint32_t>& expected, const std::vector<uint32_t>& actual,
                                     int width) {
  if (expected == actual) return ::testing::AssertionSuccess();
  if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "the images differ in size";
  size_t first = expected.size(), count = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == actual[i]) continue;
    first = std::min(first, i);
    ++count;
  }
  char pixels[64];
  std::snprintf(pixels, sizeof pixels, "0x%08X instead of 0x%08X", actual[first], expected[first]);
  return ::testing::AssertionFailure() << count << " pixels differ, the first at (" << first % width << ", "
                                       << first / width << "): " << pixels;
}

Drawn DrawWith(int width, int height, const Target& target, PixelRoutines table, int workers, const DrawFn& draw) {
  Scene scene(width, height, target.format, target.samples, target.depthFormat, workers, table);
  draw(scene);
  return {scene.Resolve(), scene.routinesDrawn};
}

// Each forced routine at each worker count against the general routine at one worker, on every
// target; adds to `taken` how many draws each routine took.
void ExpectSameAsTheGeneralRoutine(const std::string& what, int width, int height, const std::vector<Target>& targets,
                                   const DrawFn& draw, std::map<std::string, int>* taken) {
  for (const Target& target : targets) {
    const Drawn reference = DrawWith(width, height, target, {}, 1, draw);
    for (const Forced& forced : ForcedRoutines()) {
      for (int workers : kWorkers) {
        const Drawn drawn = DrawWith(width, height, target, forced.table, workers, draw);
        EXPECT_TRUE(SameImage(reference.image, drawn.image, width))
            << what << " with " << forced.name << ", format " << target.format << " x" << target.samples
            << ", depth format " << target.depthFormat << ", " << workers << " workers";
        (*taken)[forced.name] += static_cast<int>(std::ranges::count(drawn.routines, forced.name));
      }
    }
  }
}

void ExpectEveryRoutineTookDraws(const std::map<std::string, int>& taken) {
  for (const Forced& forced : ForcedRoutines()) {
    const auto it = taken.find(forced.name);
    EXPECT_TRUE(it != taken.end() && it->second > 0) << forced.name << " took none of the draws";
  }
}

TEST(PixelRoutines, GoldenScenesAreTheGeneralRoutinesAtEveryLevel) {
  std::map<std::string, int> taken;
  for (const GoldenScene& g : GoldenScenes()) {
    ExpectSameAsTheGeneralRoutine(g.name, g.width, g.height, EveryLevel(g.format), g.draw, &taken);
  }
  ExpectEveryRoutineTookDraws(taken);
}

// ---- Random states ----------------------------------------------------------------------------

// Textures the random draws choose from: 32-bit with alpha, one row without, 5-6-5 of an odd
// size, and two mip levels.
struct RandomTextures {
  explicit RandomTextures(std::mt19937& rng) {
    for (Texture* t : {&argb, &ramp, &odd, &mips, &mipLevel}) {
      for (uint32_t& texel : t->texels) texel = rng();
    }
    mips.view.levelCount = 2;
    mips.view.levels[1] = mipLevel.view.levels[0];
  }
  Texture argb{8, 8, D3DFMT_A8R8G8B8}, ramp{16, 1, D3DFMT_X8R8G8B8}, odd{5, 3, D3DFMT_R5G6B5}, mips{8, 8},
      mipLevel{4, 4};
  const TextureView* Pick(std::mt19937& rng) const {
    const TextureView* views[] = {&argb.view, &ramp.view, &odd.view, &mips.view, nullptr};
    return views[rng() % 5];
  }
};

// Which states a random draw may have: only those the select/modulate routine takes, any
// without stencil, or any at all.
enum class Domain { SelectModulate, NoStencil, Any };

void RandomState(std::mt19937& rng, Domain domain, const RandomTextures& textures, DeviceState* state) {
  auto pick = [&](int n) { return static_cast<DWORD>(rng() % n); };
  auto chance = [&](int percent) { return pick(100) < static_cast<DWORD>(percent); };
  const bool any = domain != Domain::SelectModulate;
  DWORD* rs = state->renderState;
  rs[D3DRS_ZENABLE] = chance(80) ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_ZFUNC] = chance(5) ? 0 : 1 + pick(8);  // 0 is no compare function: it compares as ALWAYS
  rs[D3DRS_ZWRITEENABLE] = chance(70);
  rs[D3DRS_SHADEMODE] = chance(20) ? D3DSHADE_FLAT : D3DSHADE_GOURAUD;
  rs[D3DRS_TEXTUREFACTOR] = rng();
  rs[D3DRS_MULTISAMPLEANTIALIAS] = !chance(15);
  rs[D3DRS_MULTISAMPLEMASK] = chance(20) ? rng() : 0xFFFFFFFFu;
  if (any) {
    rs[D3DRS_ALPHABLENDENABLE] = chance(40);
    rs[D3DRS_SRCBLEND] = 1 + pick(13);
    rs[D3DRS_DESTBLEND] = 1 + pick(13);
    rs[D3DRS_BLENDOP] = 1 + pick(5);
    rs[D3DRS_ALPHATESTENABLE] = chance(25);
    rs[D3DRS_ALPHAFUNC] = 1 + pick(8);
    rs[D3DRS_ALPHAREF] = pick(256);
    rs[D3DRS_SPECULARENABLE] = chance(25);
    rs[D3DRS_COLORWRITEENABLE] = chance(20) ? pick(16) : 15;
  }
  if (domain == Domain::Any) {
    rs[D3DRS_STENCILENABLE] = chance(70);
    rs[D3DRS_STENCILFUNC] = 1 + pick(8);
    rs[D3DRS_STENCILFAIL] = 1 + pick(8);
    rs[D3DRS_STENCILZFAIL] = 1 + pick(8);
    rs[D3DRS_STENCILPASS] = 1 + pick(8);
    rs[D3DRS_STENCILREF] = pick(4);
    rs[D3DRS_STENCILMASK] = chance(50) ? 0xFF : pick(256);
    rs[D3DRS_STENCILWRITEMASK] = chance(50) ? 0xFF : pick(256);
  }
  constexpr DWORD kSimpleOps[] = {D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, D3DTOP_MODULATE};
  constexpr DWORD kSimpleArgs[] = {D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_TFACTOR};
  auto op = [&] { return any ? D3DTOP_SELECTARG1 + pick(D3DTOP_LERP) : kSimpleOps[pick(3)]; };
  auto arg = [&] {
    if (!any) return kSimpleArgs[pick(4)];
    return pick(6) | (chance(15) ? D3DTA_COMPLEMENT : 0) | (chance(15) ? D3DTA_ALPHAREPLICATE : 0);
  };
  const int stages = static_cast<int>(pick(4));
  for (int k = 0; k < stages; ++k) {
    DWORD* t = state->stageState[k];
    t[D3DTSS_COLOROP] = op();
    t[D3DTSS_COLORARG0] = arg();
    t[D3DTSS_COLORARG1] = arg();
    t[D3DTSS_COLORARG2] = arg();
    t[D3DTSS_ALPHAOP] = chance(30) ? D3DTOP_DISABLE : op();
    t[D3DTSS_ALPHAARG0] = arg();
    t[D3DTSS_ALPHAARG1] = arg();
    t[D3DTSS_ALPHAARG2] = arg();
    t[D3DTSS_RESULTARG] = any && chance(20) ? D3DTA_TEMP : D3DTA_CURRENT;
    t[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP + pick(5);
    t[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP + pick(5);
    t[D3DTSS_BORDERCOLOR] = rng();
    t[D3DTSS_MAGFILTER] = any ? pick(4) : D3DTEXF_POINT;
    t[D3DTSS_MINFILTER] = any ? pick(4) : D3DTEXF_POINT;
    t[D3DTSS_MIPFILTER] = any ? pick(3) : D3DTEXF_NONE;
    t[D3DTSS_TEXCOORDINDEX] = pick(2);
    state->textures[k] = textures.Pick(rng);
  }
  state->stageState[stages][D3DTSS_COLOROP] = D3DTOP_DISABLE;
}

// Triangles over and past a width x height screen, in perspective, with both colours and two
// coordinate sets.
std::vector<ShadedVertex> RandomTriangles(std::mt19937& rng, int width, int height, int count) {
  std::uniform_real_distribution<float> px(-0.25f * width, 1.25f * width), py(-0.25f * height, 1.25f * height),
      unit(0.0f, 1.0f), tc(-1.5f, 2.5f);
  std::vector<ShadedVertex> v;
  for (int i = 0; i < 3 * count; ++i) {
    ShadedVertex s = ScreenVertex(px(rng), py(rng), unit(rng), 0.2f + 2.0f * unit(rng), rng(), tc(rng), tc(rng));
    for (float& c : s.specular) c = unit(rng);
    s.texcoord[1][0] = tc(rng);
    s.texcoord[1][1] = tc(rng);
    v.push_back(s);
  }
  return v;
}

TEST(PixelRoutines, RandomStatesAreTheGeneralRoutinesAtEveryLevel) {
  constexpr int kWidth = 64, kHeight = 48;
  std::map<std::string, int> taken;
  for (uint32_t seed : {1u, 2u, 3u}) {
    const DrawFn draw = [seed](Scene& scene) {
      std::mt19937 rng(seed);
      const RandomTextures textures(rng);
      scene.Clear(0xFF336699u, 0.8f, 1);
      for (int d = 0; d < 9; ++d) {
        scene.ResetState();
        RandomState(rng, static_cast<Domain>(d % 3), textures, &scene.state);
        scene.Draw(RandomTriangles(rng, kWidth, kHeight, 10));
      }
      scene.Finish();
    };
    ExpectSameAsTheGeneralRoutine("random states, seed " + std::to_string(seed), kWidth, kHeight, Targets(), draw,
                                  &taken);
  }
  ExpectEveryRoutineTookDraws(taken);
}

// ---- The edges of the select/modulate routine's domain ------------------------------------------

struct StageSetup {
  DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
};

struct Case {
  const char* name;
  int stageCount;
  StageSetup stages[3];
  int textureWidth, textureHeight;
  D3DFORMAT textureFormat;
  DWORD addressU, addressV;
  bool bindTexture;
  DWORD zFunc;  // 0: depth test off
  bool flat;
};

constexpr DWORD kT = D3DTA_TEXTURE, kD = D3DTA_DIFFUSE, kC = D3DTA_CURRENT, kF = D3DTA_TFACTOR;
constexpr DWORD kMod = D3DTOP_MODULATE, kSel1 = D3DTOP_SELECTARG1, kSel2 = D3DTOP_SELECTARG2, kOff = D3DTOP_DISABLE;

const Case kCases[] = {
    {"two modulated ramps", 2, {{kMod, kT, kD, kSel1, kT, kD}, {kMod, kT, kC, kOff, kC, kC}}, 16, 1,
     D3DFMT_A8R8G8B8, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, true, D3DCMP_LESSEQUAL, false},
    {"factor and second argument", 2, {{kSel2, kT, kF, kMod, kT, kD}, {kMod, kC, kT, kSel2, kT, kF}}, 8, 8,
     D3DFMT_X8R8G8B8, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, true, D3DCMP_LESSEQUAL, false},
    {"one stage, odd size wrapped and mirrored", 1, {{kMod, kD, kT, kSel1, kD, kT}}, 5, 3, D3DFMT_A8R8G8B8,
     D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, true, D3DCMP_LESSEQUAL, false},
    {"three stages, one-row texture with a border", 3,
     {{kMod, kT, kD, kMod, kT, kD}, {kSel1, kC, kT, kOff, kC, kC}, {kMod, kC, kT, kSel2, kC, kT}}, 8, 1,
     D3DFMT_A8R8G8B8, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER, true, D3DCMP_LESSEQUAL, false},
    {"texture read with none bound, flat, GREATER", 2, {{kMod, kT, kD, kMod, kT, kD}, {kSel1, kC, kC, kOff, kC, kC}},
     4, 4, D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, false, D3DCMP_GREATER, true},
    {"diffuse only, no depth test", 2, {{kSel1, kD, kC, kSel1, kD, kC}, {kSel1, kC, kC, kOff, kC, kC}}, 4, 4,
     D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, false, 0, false},
    {"two stages under LESS", 2, {{kMod, kT, kD, kSel1, kT, kD}, {kMod, kT, kC, kMod, kC, kT}}, 4, 2, D3DFMT_A8R8G8B8,
     D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, true, D3DCMP_LESS, false},
    // One-row textures of each size a SIMD target looks up in one register, in two, or gathers.
    {"8-texel ramp", 2, {{kMod, kT, kD, kSel1, kT, kD}, {kMod, kT, kC, kOff, kC, kC}}, 8, 1, D3DFMT_A8R8G8B8,
     D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, true, D3DCMP_LESSEQUAL, false},
    {"4-texel ramp, wrapped", 1, {{kMod, kT, kD, kMod, kT, kD}}, 4, 1, D3DFMT_X8R8G8B8, D3DTADDRESS_WRAP,
     D3DTADDRESS_CLAMP, true, D3DCMP_LESSEQUAL, false},
    {"32-texel ramp under GREATEREQUAL", 1, {{kMod, kT, kD, kSel1, kT, kD}}, 32, 1, D3DFMT_A8R8G8B8,
     D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, true, D3DCMP_GREATEREQUAL, false},
};

void ApplyCase(const Case& c, const TextureView* texture, DeviceState* state) {
  state->renderState[D3DRS_ZENABLE] = c.zFunc ? D3DZB_TRUE : D3DZB_FALSE;
  if (c.zFunc) state->renderState[D3DRS_ZFUNC] = c.zFunc;
  state->renderState[D3DRS_SHADEMODE] = c.flat ? D3DSHADE_FLAT : D3DSHADE_GOURAUD;
  state->renderState[D3DRS_TEXTUREFACTOR] = 0xC0306090u;
  for (int k = 0; k < c.stageCount; ++k) {
    const StageSetup& s = c.stages[k];
    DWORD* st = state->stageState[k];
    st[D3DTSS_COLOROP] = s.colorOp;
    st[D3DTSS_COLORARG1] = s.colorArg1;
    st[D3DTSS_COLORARG2] = s.colorArg2;
    st[D3DTSS_ALPHAOP] = s.alphaOp;
    st[D3DTSS_ALPHAARG1] = s.alphaArg1;
    st[D3DTSS_ALPHAARG2] = s.alphaArg2;
    st[D3DTSS_ADDRESSU] = c.addressU;
    st[D3DTSS_ADDRESSV] = c.addressV;
    st[D3DTSS_BORDERCOLOR] = 0x80FF00FFu;
    st[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    st[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    st[D3DTSS_TEXCOORDINDEX] = 0;
    state->textures[k] = c.bindTexture ? texture : nullptr;
  }
  state->stageState[c.stageCount][D3DTSS_COLOROP] = D3DTOP_DISABLE;
}

TEST(PixelRoutines, SelectModulateDomainEdgesAreTheGeneralRoutinesAtEveryLevel) {
  constexpr int kWidth = 80, kHeight = 60;
  for (const Case& c : kCases) {
    const DrawFn draw = [&c](Scene& scene) {
      Texture texture(c.textureWidth, c.textureHeight, c.textureFormat);
      std::mt19937 rng(7);
      for (uint32_t& texel : texture.texels) texel = rng();
      scene.Clear(0xFF204060u, 0.6f);
      ApplyCase(c, &texture.view, &scene.state);
      scene.Draw(RandomTriangles(rng, kWidth, kHeight, 30));
      scene.Finish();
    };
    // The cases are chosen to take the routine, and to draw over much of the screen.
    Scene scene(kWidth, kHeight);
    draw(scene);
    EXPECT_EQ(scene.routinesDrawn, std::vector<std::string>{SelectModulateRoutine()}) << c.name;
    int background = 0;
    for (uint32_t p : scene.Resolve()) background += p == 0xFF204060u;
    EXPECT_LT(background, kWidth * kHeight / 2) << c.name;

    std::map<std::string, int> taken;
    ExpectSameAsTheGeneralRoutine(c.name, kWidth, kHeight, Targets(), draw, &taken);
  }
}

// Texture coordinates whose texel positions lie far past int32_t's range, and ones that are not
// numbers: the routines pin them before truncating, so that no lane's conversion overflows.
TEST(PixelRoutines, TextureCoordinatesPastTheIntegersAreTheGeneralRoutinesAtEveryLevel) {
  constexpr int kWidth = 80, kHeight = 60;
  const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
  // One ramp looked up in registers, one texture gathered.
  const Case* cases[] = {&kCases[0], &kCases[1]};
  std::map<std::string, int> taken;
  for (const Case* one : cases) {
    const Case& c = *one;
    const DrawFn draw = [&c, kNaN, kInf](Scene& scene) {
      Texture texture(c.textureWidth, c.textureHeight, c.textureFormat);
      std::mt19937 rng(11);
      for (uint32_t& texel : texture.texels) texel = rng();
      scene.Clear(0xFF204060u, 0.6f);
      ApplyCase(c, &texture.view, &scene.state);
      for (const float scale : {3.0e9f, 1.0e30f, kInf, kNaN}) {
        std::vector<ShadedVertex> v = RandomTriangles(rng, kWidth, kHeight, 8);
        for (ShadedVertex& s : v) {
          for (float& t : s.texcoord[0]) t *= scale;
        }
        scene.Draw(v);
      }
      scene.Finish();
    };
    ExpectSameAsTheGeneralRoutine(std::string("far coordinates, ") + c.name, kWidth, kHeight, Targets(), draw, &taken);
  }
  for (const Forced& forced : ForcedRoutines()) {
    if (forced.name.starts_with("select_modulate")) {
      EXPECT_GT(taken[forced.name], 0) << forced.name;
    }
  }
}

// ---- The choice ---------------------------------------------------------------------------------

// The Scene's state (stage 0 selects the diffuse colour, depth test on) with one change, and
// the routine the table gives it.
TEST(PixelRoutineChoice, EachDrawTakesTheFirstRoutineThatAcceptsIt) {
  Texture texture(4, 4);
  const std::string selectModulate = SelectModulateRoutine();
  struct Change {
    const char* name;
    std::function<void(DeviceState&)> apply;
    const char* routine;
  };
  const Change changes[] = {
      {"none", [](DeviceState&) {}, selectModulate.c_str()},
      {"point-sampled texture modulated",
       [&](DeviceState& s) {
         s.textures[0] = &texture.view;
         s.stageState[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
         s.stageState[0][D3DTSS_COLORARG2] = D3DTA_TEXTURE;
       },
       selectModulate.c_str()},
      {"linear texture bound but not read",
       [&](DeviceState& s) {
         s.textures[0] = &texture.view;
         s.stageState[0][D3DTSS_MAGFILTER] = D3DTEXF_LINEAR;
       },
       selectModulate.c_str()},
      {"linear texture in the argument SELECTARG2 leaves out",
       [&](DeviceState& s) {
         s.textures[0] = &texture.view;
         s.stageState[0][D3DTSS_MAGFILTER] = D3DTEXF_LINEAR;
         s.stageState[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG2;
         s.stageState[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
         s.stageState[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
       },
       selectModulate.c_str()},
      {"linear texture read",
       [&](DeviceState& s) {
         s.textures[0] = &texture.view;
         s.stageState[0][D3DTSS_MAGFILTER] = D3DTEXF_LINEAR;
         s.stageState[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
       },
       "stagewise"},
      {"blending",
       [](DeviceState& s) {
         s.renderState[D3DRS_ALPHABLENDENABLE] = TRUE;
         s.renderState[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
       },
       "stagewise"},
      {"blending that replaces", [](DeviceState& s) { s.renderState[D3DRS_ALPHABLENDENABLE] = TRUE; },
       selectModulate.c_str()},
      {"alpha test", [](DeviceState& s) { s.renderState[D3DRS_ALPHATESTENABLE] = TRUE; }, "stagewise"},
      {"ADD", [](DeviceState& s) { s.stageState[0][D3DTSS_COLOROP] = D3DTOP_ADD; }, "stagewise"},
      {"complemented argument",
       [](DeviceState& s) { s.stageState[0][D3DTSS_COLORARG1] = D3DTA_DIFFUSE | D3DTA_COMPLEMENT; }, "stagewise"},
      {"result into TEMP", [](DeviceState& s) { s.stageState[0][D3DTSS_RESULTARG] = D3DTA_TEMP; }, "stagewise"},
      {"specular", [](DeviceState& s) { s.renderState[D3DRS_SPECULARENABLE] = TRUE; }, "stagewise"},
      {"write mask", [](DeviceState& s) { s.renderState[D3DRS_COLORWRITEENABLE] = D3DCOLORWRITEENABLE_RED; },
       "stagewise"},
      {"stencil", [](DeviceState& s) { s.renderState[D3DRS_STENCILENABLE] = TRUE; }, kGeneralRoutineName},
  };
  for (const Change& c : changes) {
    Scene scene(8, 8);
    c.apply(scene.state);
    EXPECT_STREQ(DeriveDrawState(scene.state, *scene.color, scene.depth.get()).routine.name, c.routine) << c.name;
  }
  // A table without the routines that would take the draw (the select/modulate one on each
  // target) gives the next that does, and the general routine when none does.
  Scene scene(8, 8);
  std::vector<PixelRoutineEntry> table;
  std::ranges::remove_copy_if(PixelRoutineTable(), std::back_inserter(table), IsSelectModulate);
  const auto chosen = [&](PixelRoutines routines) {
    return std::string(DeriveDrawState(scene.state, *scene.color, scene.depth.get(), routines).routine.name);
  };
  EXPECT_EQ(chosen(PixelRoutineTable()), selectModulate);
  EXPECT_EQ(chosen(table), "stagewise");
  EXPECT_EQ(chosen({}), kGeneralRoutineName);
}

}  // namespace
}  // namespace d3d8::raster::testing
