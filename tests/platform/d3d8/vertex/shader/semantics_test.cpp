// Instruction semantics through CreateProgram and RunProgram: a table of one-line programs, each
// writing the register it checks, over fixed constants and inputs; then batching and defaults.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/vertex/shader/vertex_shader.h"
#include "platform/d3dx8/d3dx8.h"

namespace d3d8::shader {
namespace {

// Assembles short vs.1.1 bodies, turns them into programs and runs them on the CPU without a
// device, comparing output registers with values worked out by hand. Build adds the version and a
// mov to oPos in front of each body, and RunOne shades a single vertex with the constants and
// inputs held by Machine. Most instructions are covered by a table whose rows give a body, the
// expected components, a tolerance and the output to read. The remaining tests check defaults for
// unwritten outputs and the separation of vertices within a batch.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Constants and inputs for one vertex. Registers the constructor does not fill stay zero through
// the member initialisers.
struct Machine {
  float constants[kConstantRegisters][4] = {};
  float inputs[kInputRegisters][4] = {};

  Machine() {
    // Values are picked for particular rows of the instruction table, so a change here shifts
    // expected results there. The 9s in c6 and c7 sit in components that dst must ignore: it takes
    // y from both sources, z from the first and w from the second. c9 supplies a0 with a fraction,
    // a negative, an index far out of range and a NaN. c10 to c13 serve as matrix rows.
    const float table[][4] = {
        {0.25f, 0.5f, 1.0f, 2.0f},    // c0
        {-1.5f, 2.5f, -0.5f, 4.0f},   // c1
        {0.0f, 0.0f, 0.0f, 0.0f},     // c2
        {1.0f, 1.0f, 1.0f, 1.0f},     // c3
        {6.0f, 0.5f, 0.0f, 2.0f},     // c4
        {1.0f, 2.0f, 0.0f, 200.0f},   // c5
        {9.0f, 4.0f, 16.0f, 9.0f},    // c6
        {9.0f, 0.5f, 9.0f, 0.5f},     // c7
        {1.25f, -1.25f, 0.0f, 0.0f},  // c8
        {2.7f, -1.5f, 1000.0f, kNaN}, // c9
        {1.0f, 0.0f, 0.0f, 0.0f},     // c10
        {0.0f, 1.0f, 0.0f, 1.0f},     // c11
        {1.0f, 1.0f, 1.0f, 1.0f},     // c12
        {0.0f, 0.0f, 0.0f, 0.5f},     // c13
    };
    for (size_t r = 0; r < std::size(table); ++r) {
      for (int c = 0; c < 4; ++c) constants[r][c] = table[r][c];
    }
    // Non-zero, so that a relative read of the last constant can be told apart from an
    // out-of-range read, which gives zeros.
    for (int c = 0; c < 4; ++c) constants[95][c] = 7.0f;
    const float v0[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const float v1[4] = {0.5f, -2.0f, 8.0f, -0.25f};
    for (int c = 0; c < 4; ++c) {
      inputs[0][c] = v0[c];
      inputs[1][c] = v1[c];
    }
  }
};

Declaration FourFloatInputs() {
  // RunProgram receives its inputs as floats already, so this declaration only serves to make v0
  // and v1 legal for the function to read.
  const DWORD tokens[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT4), D3DVSD_REG(1, D3DVSDT_FLOAT4),
                          D3DVSD_END()};
  Declaration declaration;
  EXPECT_EQ(ParseDeclaration(tokens, &declaration), D3D_OK);
  return declaration;
}

// Assembles "vs.1.1 / mov oPos, v0 / <body>" and creates its program.
ProgramPtr Build(const std::string& body) {
  const std::string source = "vs.1.1\nmov oPos, v0\n" + body + "\n";
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  HRESULT hr = D3DXAssembleShader(source.data(), static_cast<UINT>(source.size()), 0, nullptr, &code, &errors);
  if (FAILED(hr)) {
    // The assembler may fail without giving an error buffer, hence the null test. Callers must
    // check for a null program, since the failure is recorded here without ending the test.
    ADD_FAILURE() << body << ": " << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "no text");
    if (errors) errors->Release();
    return nullptr;
  }
  ProgramPtr program;
  hr = CreateProgram(static_cast<const DWORD*>(code->GetBufferPointer()), FourFloatInputs(), &program);
  // Released before the program is ever run, so a Program must not keep pointing at the caller's
  // tokens.
  code->Release();
  EXPECT_EQ(hr, D3D_OK) << body;
  return program;
}

raster::ShadedVertex RunOne(const Program& program, const Machine& machine) {
  // Zeroed first, so that non-zero defaults such as a white oD0 can only come from RunProgram.
  raster::ShadedVertex out{};
  // The address of inputs is a pointer to one vertex's whole register set, which matches the
  // vertex count of 1.
  RunProgram(program, machine.constants, &machine.inputs, &out, 1);
  return out;
}

struct Semantics {
  const char* body;      // writes oT0 (or the output named by `reads`)
  float expected[4];
  float tolerance = 0;   // relative; 0 means exact
  const char* reads = "oT0";
};

// Any name other than these three must be a texture coordinate; the digit at index 2 picks the
// set, so oT3 returns texcoord[3]. Fog and point size are scalars and are read directly by their
// test.
const float* Output(const raster::ShadedVertex& v, const std::string& name) {
  if (name == "oD0") return v.diffuse;
  if (name == "oD1") return v.specular;
  if (name == "oPos") return v.position;
  return v.texcoord[name[2] - '0'];
}

// Infinity is compared with ==, because inf - inf is NaN and would fail at every tolerance.
// Otherwise the tolerance grows with the expected value but never drops below its face value:
// 5.656854 at 1/2048 allows about 0.0028, and an expected 0 still allows 1/2048. A NaN result
// never matches.
bool Matches(float actual, float expected, float tolerance) {
  if (std::isinf(expected)) return actual == expected;
  if (tolerance == 0) return actual == expected;
  return std::fabs(actual - expected) <= tolerance * std::max(1.0f, std::fabs(expected));
}

TEST(Semantics, EveryInstruction) {
  // An instruction may read one input register and one constant register, so bodies that need two
  // of a kind copy one to r0 first. Worked rows: dp3 of v0 and c0 is 0.25 + 1 + 3 = 4.25, and dp4
  // adds 4 * 2 for 12.25. The m4x4 multiplies v0 by c10 to c13 to give 1, 2 + 4 = 6, 1 + 2 + 3 + 4
  // = 10 and 4 * 0.5 = 2. For expp, 2.5 splits into 2^2 = 4 and the fraction 0.5.
  const Semantics cases[] = {
      {"mov oT0, c0", {0.25f, 0.5f, 1, 2}},
      {"mov oT0, -c0.wzyx", {-2, -1, -0.5f, -0.25f}},
      {"mov oT0, c0.y", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"mov oT0, c0.xy", {0.25f, 0.5f, 0.5f, 0.5f}},          // a short swizzle repeats its last letter
      {"mov oT0.xz, c0", {0.25f, 0, 1, 1}},                   // unwritten components read (0, 0, 0, 1)
      {"mov oT3, v1", {0.5f, -2, 8, -0.25f}, 0, "oT3"},
      {"add oT0, c0, v0", {1.25f, 2.5f, 4, 6}},
      {"sub oT0, v0, c0", {0.75f, 1.5f, 2, 2}},
      {"mul oT0, c0, v0", {0.25f, 1, 3, 8}},
      {"mov r0, v1\nmad oT0, v0, c0, r0", {0.75f, -1, 11, 7.75f}},
      {"mad oT0, v0, -c0, c0", {0, -0.5f, -2, -6}},
      {"dp3 oT0, v0, c0", {4.25f, 4.25f, 4.25f, 4.25f}},
      {"dp4 oT0, v0, c0", {12.25f, 12.25f, 12.25f, 12.25f}},
      {"dp4 oT0.yw, v0, -c0", {0, -12.25f, 0, -12.25f}},
      {"min oT0, v0, c1", {-1.5f, 2, -0.5f, 4}},
      {"max oT0, v0, c1", {1, 2.5f, 3, 4}},
      {"slt oT0, v0, c1", {0, 1, 0, 0}},
      {"sge oT0, v0, c1", {1, 0, 1, 1}},
      // Scalar sources without a swizzle read w.
      {"rcp oT0, c0", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"rcp oT0, c3.x", {1, 1, 1, 1}},
      {"rcp oT0, c2.x", {kInf, kInf, kInf, kInf}},
      {"rcp oT0, -c2.x", {kInf, kInf, kInf, kInf}},           // -0 counts as 0
      {"rsq oT0, c0", {0.70710677f, 0.70710677f, 0.70710677f, 0.70710677f}, 1e-7f},
      {"rsq oT0, -c1.w", {0.5f, 0.5f, 0.5f, 0.5f}},           // of the absolute value
      {"rsq oT0, c3.y", {1, 1, 1, 1}},
      {"rsq oT0, c2.z", {kInf, kInf, kInf, kInf}},
      {"exp oT0, c0.w", {4, 4, 4, 4}},
      {"exp oT0, -c0.z", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"log oT0, c1.w", {2, 2, 2, 2}},
      {"log oT0, -c1", {2, 2, 2, 2}},
      {"log oT0, c2.x", {-kInf, -kInf, -kInf, -kInf}},
      {"expp oT0, c1.y", {4, 0.5f, 5.656854f, 1}, 1.0f / 2048},  // 2^2.5, reduced precision
      {"logp oT0, c4.x", {2, 1.5f, 2.5849626f, 1}, 1.0f / 2048}, // 6 = 1.5 * 2^2
      {"logp oT0, -c4.x", {2, 1.5f, 2.5849626f, 1}, 1.0f / 2048},
      {"logp oT0, c2.x", {-FLT_MAX, 1, -FLT_MAX, 1}},
      {"lit oT0, c4", {1, 6, 0.25f, 1}, 1e-6f},                 // 0.5 ^ 2
      {"lit oT0, -c4", {1, 0, 0, 1}},                           // x <= 0
      {"lit oT0, c1.wxzy", {1, 4, 0, 1}},                       // x > 0, y <= 0
      {"lit oT0, c5", {1, 1, 3.3936e38f, 1}, 1e-3f},            // power clamped to 127.9961
      {"lit oT0.y, c4", {0, 6, 0, 1}},
      {"mov r0, c7\ndst oT0, c6, r0", {1, 2, 16, 0.5f}},
      {"frc oT0.xy, c8", {0.25f, 0.75f, 0, 1}},
      {"frc oT0.y, c9", {0, 0.5f, 0, 1}},
      {"m4x4 oT0, v0, c10", {1, 6, 10, 2}},
      {"m4x3 oT0.xyz, v0, c10", {1, 6, 10, 1}},
      {"m3x4 oT0, v0, c10", {1, 2, 6, 0}},
      {"m3x3 oT0.xyz, v0, c10", {1, 2, 6, 1}},
      {"m3x2 oT0.xy, v0, c10", {1, 2, 0, 1}},
      {"nop\nmov oT0, c3", {1, 1, 1, 1}},
      // a0.x is floor(x); relative reads outside c0-c95 give (0, 0, 0, 0).
      {"mov a0.x, c9.x\nmov oT0, c[a0.x + 8]", {1, 0, 0, 0}},   // floor(2.7) + 8 = c10
      {"mov a0.x, c9.y\nmov oT0, c12[a0.x]", {1, 0, 0, 0}},     // floor(-1.5) + 12 = c10
      {"mov a0.x, c9.x\nmov oT0, -c[6 + a0.x].wzyx", {0, 0, 1.25f, -1.25f}},  // c8 reversed, negated
      {"mov a0.x, c9.x\nmov oT0, c[a0.x + 93]", {7, 7, 7, 7}},  // c95, the last one
      {"mov a0.x, c9.x\nmov oT0, c90[a0.x + 4]", {0, 0, 0, 0}}, // c96
      {"mov a0.x, c9.y\nmov oT0, c[a0.x + 1]", {0, 0, 0, 0}},   // c-1
      {"mov a0.x, c9.z\nmov oT0, c[a0.x]", {0, 0, 0, 0}},       // c1000
      {"mov a0.x, c9.w\nmov oT0, c[a0.x]", {0, 0, 0, 0}},       // NaN index
      {"mov a0.x, -c9.x\nmov oT0, c[a0.x + 3]", {0.25f, 0.5f, 1, 2}},  // floor(-2.7) = -3
      {"mov a0.x, c9.x\nm4x4 oT0, v0, c[a0.x + 8]", {1, 6, 10, 2}},    // relative matrix rows
      // Colours are clamped to [0, 1] on the way out.
      {"mov oD0, c1", {0, 1, 0, 1}, 0, "oD0"},
      {"mov oD1, -c1", {1, 0, 0.5f, 0}, 0, "oD1"},
      {"mov oD1.y, c0", {0, 0.5f, 0, 1}, 0, "oD1"},
      {"mov oD0.y, c0", {1, 0.5f, 1, 1}, 0, "oD0"},  // oD0's unwritten components are white's
      // A destination that is also a source, in every order of components.
      {"mov r0, c0\nadd r0.xy, r0.yx, c2\nmov oT0, r0", {0.5f, 0.25f, 1, 2}},
      {"mov r0, c0\nmul r0.xyz, r0, r0.w\nmov oT0, r0", {0.5f, 1, 2, 2}},
      {"mov r0, c0\nmov r0, r0.wzyx\nmov oT0, r0", {2, 1, 0.5f, 0.25f}},
      {"mov r0, c0\ndp4 r0.xw, r0, r0\nmov oT0, r0", {5.3125f, 0.5f, 1, 5.3125f}},
      {"mov r0, c4\nlit r0, r0\nmov oT0, r0", {1, 6, 0.25f, 1}, 1e-6f},
      // A temporary read before it is written reads 0.
      {"mov oT0, r7", {0, 0, 0, 0}},
  };
  Machine machine;
  for (const Semantics& c : cases) {
    ProgramPtr program = Build(c.body);
    // Build has already recorded the failure, so the loop moves on and the other rows still run.
    if (!program) continue;
    const raster::ShadedVertex out = RunOne(*program, machine);
    const float* actual = Output(out, c.reads);
    for (int k = 0; k < 4; ++k) {
      EXPECT_TRUE(Matches(actual[k], c.expected[k], c.tolerance))
          << c.body << " component " << k << ": " << actual[k] << " expected " << c.expected[k];
    }
  }
}

TEST(Semantics, UnwrittenOutputsTakeTheirDefaults) {
  ProgramPtr program = Build("mov oFog, c0.y\nmov oPts, c0.w");
  ASSERT_NE(program, nullptr);
  Machine machine;
  raster::ShadedVertex out = RunOne(*program, machine);
  EXPECT_EQ(out.fog, 0.5f);
  EXPECT_EQ(out.pointSize, 2.0f);
  for (int k = 0; k < 4; ++k) {
    const float expected = k == 3 ? 1.0f : 0.0f;
    EXPECT_EQ(out.diffuse[k], 1.0f);  // an unwritten oD0 is white
    EXPECT_EQ(out.specular[k], expected);
    for (int t = 0; t < raster::kMaxTexCoordSets; ++t) EXPECT_EQ(out.texcoord[t][k], expected);
  }
  // An empty body leaves only the mov to oPos, so fog and point size fall back to 1, and position
  // z is 3 from v0.
  program = Build("");
  ASSERT_NE(program, nullptr);
  out = RunOne(*program, machine);
  EXPECT_EQ(out.fog, 1.0f);
  EXPECT_EQ(out.pointSize, 1.0f);
  EXPECT_EQ(out.position[2], 3.0f);
}

// Every vertex of a batch gets its own result, across batch boundaries and for odd counts.
TEST(Semantics, BatchesKeepVerticesApart) {
  // a0 and r1 depend on v1.x, so each vertex picks its own constant row, and a value leaking
  // between vertices changes oT1. v1.y goes through r2 because slt cannot read v0 and v1 together.
  ProgramPtr program = Build(
      "mov a0.x, v1.x\n"
      "mov r1, c[a0.x]\n"
      "mad r0, v0, c0.x, r1\n"
      "rsq oT0.x, v0.x\n"
      "mov oT1, r0\n"
      "mov r2, v1.y\n"
      "slt oT2, v0, r2");
  ASSERT_NE(program, nullptr);
  Machine machine;
  // 63, 64 and 65 lie on both sides of 64, and 200 is 3 * 64 + 8, which ends on a partial group.
  for (size_t count : {1u, 63u, 64u, 65u, 200u}) {
    // make_unique value-initialises the array, so the inputs not set below are zero.
    auto inputs = std::make_unique<float[][kInputRegisters][4]>(count);
    for (size_t i = 0; i < count; ++i) {
      // v0.x is i + 1 and so never 0, which keeps the rsq result finite.
      for (int c = 0; c < 4; ++c) inputs[i][0][c] = static_cast<float>(i + 1) + c;
      inputs[i][1][0] = static_cast<float>(i % 9);  // rows c0-c8, no NaN
      inputs[i][1][1] = static_cast<float>(i % 3);
    }
    // The extra vertex is a guard: a run that rounds the count up to a full group would overwrite
    // its fog.
    std::vector<raster::ShadedVertex> out(count + 1);
    out[count].fog = -7.0f;  // must stay untouched
    RunProgram(*program, machine.constants, inputs.get(), out.data(), count);
    for (size_t i = 0; i < count; ++i) {
      const float* row = machine.constants[i % 9];
      EXPECT_FLOAT_EQ(out[i].texcoord[0][0], 1.0f / std::sqrt(static_cast<float>(i + 1))) << i;
      for (int c = 0; c < 4; ++c) {
        // Exact comparison works because these values are small multiples of 0.25 and lose nothing
        // to rounding. For i = 10 the row is c1, and x is 11 * 0.25 - 1.5 = 1.25.
        EXPECT_EQ(out[i].texcoord[1][c], (static_cast<float>(i + 1) + c) * 0.25f + row[c]) << count << " " << i;
        EXPECT_EQ(out[i].texcoord[2][c], (static_cast<float>(i + 1) + c) < static_cast<float>(i % 3) ? 1.0f : 0.0f);
      }
      EXPECT_EQ(out[i].position[0], static_cast<float>(i + 1));
    }
    EXPECT_EQ(out[count].fog, -7.0f);
  }
}

}  // namespace
}  // namespace d3d8::shader
