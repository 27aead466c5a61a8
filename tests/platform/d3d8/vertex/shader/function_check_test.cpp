// CreateProgram's checks of a function against the device, on raw tokens: each case changes a
// valid shader in one place and must be refused with D3DERR_INVALIDCALL.
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d8/vertex/shader/vertex_shader.h"

namespace d3d8::shader {
namespace {

// Builds shader functions token by token and gives them to CreateProgram with a declaration that
// supplies v0 and v1. Dst and Src pack parameter tokens, and Shader wraps a body with a version, a
// mov that writes oPos and the end token, so a body can break one rule on its own. Accepted
// functions must produce a program; refused ones must return D3DERR_INVALIDCALL and leave the
// program null. The last test calls ValidateFunction directly, which also takes a token count and
// can report the failing instruction and a message.
constexpr DWORD kVs10 = 0xFFFE0100, kVs11 = 0xFFFE0101, kEnd = 0x0000FFFF;
constexpr DWORD kMov = 0x01, kAdd = 0x02, kMad = 0x04, kDp4 = 0x09, kFrc = 0x13, kM4x4 = 0x14, kM3x3 = 0x17;

// Register types, stored from bit 28 of a parameter token. kRast is split by number: 0 is oPos, 1
// is oFog and 2 is oPts, which is why 3 is refused below.
enum : DWORD { kTemp = 0, kInput = 1, kConst = 2, kAddr = 3, kRast = 4, kAttr = 5, kTex = 6 };

// Bit 31 marks a parameter and tells it apart from an instruction token. The mask has one bit per
// component with x lowest, so 0x7 is .xyz. Dst(kRast, 0) gives 0xC00F0000.
constexpr DWORD Dst(DWORD type, DWORD number, DWORD mask = 0xF) {
  return 0x80000000u | (type << 28) | (mask << 16) | number;
}
// The swizzle holds two bits per component with x lowest: 0xE4 is .xyzw, 0x1B is .wzyx and 0x00 is
// .xxxx. Modifier 1 negates the source; the refusal cases pass 2 and 6.
constexpr DWORD Src(DWORD type, DWORD number, DWORD swizzle = 0xE4, DWORD modifier = 0) {
  return 0x80000000u | (type << 28) | (modifier << 24) | (swizzle << 16) | number;
}
// Set together with the register number, which then acts as the base: 5 | kRelative reads c[a0.x +
// 5].
constexpr DWORD kRelative = 0x2000;

// mov oPos, v0 — the smallest valid body.
std::vector<DWORD> Shader(DWORD version, std::vector<DWORD> body) {
  // This prefix writes all four components of oPos, so a body is never refused for leaving it out.
  // Cases about oPos itself, or about the version, spell out their tokens instead of calling
  // Shader.
  std::vector<DWORD> tokens = {version, kMov, Dst(kRast, 0), Src(kInput, 0)};
  tokens.insert(tokens.end(), body.begin(), body.end());
  tokens.push_back(kEnd);
  return tokens;
}

Declaration TwoInputs() {
  // Stream 0 with FLOAT3 into v0 and v1. Any function that reads v2 is therefore outside the
  // declaration, which one of the refusal cases relies on.
  const DWORD tokens[] = {0x20000000, 0x40020000, 0x40020001, 0xFFFFFFFF};
  Declaration declaration;
  EXPECT_EQ(ParseDeclaration(tokens, &declaration), D3D_OK);
  return declaration;
}

TEST(FunctionCheck, AcceptsValidShaders) {
  // Several entries sit right at a limit. The comment token 0x0002FFFE announces two DWORDs, the
  // second equal to the end token, so a reader that looks inside comments would stop too early;
  // 0x0000FFFE is an empty comment. The m4x4 starting at c92 reads c92 to c95, the last four
  // constants, and r11 and oT7 are the highest registers of their kind.
  const std::vector<DWORD> valid[] = {
      Shader(kVs10, {}),
      Shader(kVs11, {}),
      // Comments anywhere between instructions are skipped.
      {kVs11, 0x0002FFFE, 0x12345678, kEnd, kMov, Dst(kRast, 0), Src(kInput, 1), 0x0000FFFE, kEnd},
      // a0 loaded, then a relative read; the same constant twice in one instruction is one port.
      Shader(kVs11, {kMov, Dst(kAddr, 0, 0x1), Src(kInput, 1, 0x00), kMov, Dst(kTex, 7), Src(kConst, 5 | kRelative),
                     kAdd, Dst(kTemp, 11), Src(kConst, 3, 0x1B), Src(kConst, 3, 0xE4, 1)}),
      Shader(kVs11, {kM4x4, Dst(kAttr, 1), Src(kInput, 1), Src(kConst, 92)}),
      Shader(kVs11, {kFrc, Dst(kTemp, 0, 0x3), Src(kInput, 1), kFrc, Dst(kTemp, 0, 0x2), Src(kInput, 1)}),
      Shader(kVs11, {kMov, Dst(kRast, 1, 0x1), Src(kInput, 0), kMov, Dst(kRast, 2, 0xF), Src(kInput, 0)}),
  };
  const Declaration declaration = TwoInputs();
  for (size_t i = 0; i < std::size(valid); ++i) {
    ProgramPtr program;
    EXPECT_EQ(CreateProgram(valid[i].data(), declaration, &program), D3D_OK) << "case " << i;
    EXPECT_NE(program, nullptr) << "case " << i;
  }
}

TEST(FunctionCheck, RefusesWhatTheDeviceDoesNotRun) {
  struct Case {
    const char* name;
    std::vector<DWORD> tokens;
  };
  std::vector<DWORD> tooLong = {kVs11};
  // Each mov takes one slot, so 129 of them go one over the limit of 128.
  for (int i = 0; i < 129; ++i) tooLong.insert(tooLong.end(), {kMov, Dst(kRast, 0), Src(kInput, 0)});
  tooLong.push_back(kEnd);
  std::vector<DWORD> macrosTooLong = {kVs11, kMov, Dst(kRast, 0), Src(kInput, 0)};
  // A macro is charged for the instructions it expands to, four for m4x4, so these few tokens
  // still go over the limit.
  for (int i = 0; i < 32; ++i) macrosTooLong.insert(macrosTooLong.end(), {kM4x4, Dst(kTemp, 0), Src(kInput, 0), Src(kConst, 0)});
  macrosTooLong.push_back(kEnd);  // 1 + 32 * 4 = 129 slots
  // Setup instructions keep a case down to one fault: the relative temporary case loads a0 first,
  // so it cannot fail for an unwritten a0. Matrix operands stand for consecutive registers. An
  // m4x4 at c93 needs c93 to c96, one too many, and one with rows from r0 reads r0 to r3, so
  // writing r2 would destroy a row still in use. The add of c0 and c1 fails because an instruction
  // may read only one constant register, although it may read that one twice, as the valid list
  // shows.
  const Case cases[] = {
      {"vs.1.2", {0xFFFE0102, kMov, Dst(kRast, 0), Src(kInput, 0), kEnd}},
      {"vs_2_0", {0xFFFE0200, kMov, Dst(kRast, 0), Src(kInput, 0), kEnd}},
      {"pixel shader version", {0xFFFF0101, kMov, Dst(kRast, 0), Src(kInput, 0), kEnd}},
      {"co-issue", Shader(kVs11, {kMov | 0x40000000, Dst(kTemp, 0), Src(kInput, 0)})},
      {"lrp", Shader(kVs11, {0x12, Dst(kTemp, 0), Src(kInput, 0), Src(kTemp, 1), Src(kTemp, 2)})},
      {"dcl", Shader(kVs11, {0x1F, 0x80000000, Dst(kInput, 0)})},
      {"def", Shader(kVs11, {0x51, Dst(kConst, 0), 0, 0, 0, 0})},
      {"unknown opcode", Shader(kVs11, {0x30, Dst(kTemp, 0), Src(kInput, 0)})},
      {"length bits in the instruction", Shader(kVs11, {0x02000001, Dst(kTemp, 0), Src(kInput, 0)})},
      {"parameter where an instruction belongs", Shader(kVs11, {Src(kInput, 0)})},
      {"instruction where a parameter belongs", Shader(kVs11, {kMov, Dst(kTemp, 0), kMov})},
      {"saturate", Shader(kVs11, {kMov, Dst(kTemp, 0) | 0x00100000, Src(kInput, 0)})},
      {"result shift", Shader(kVs11, {kMov, Dst(kTemp, 0) | 0x01000000, Src(kInput, 0)})},
      {"empty write mask", Shader(kVs11, {kMov, Dst(kTemp, 0, 0), Src(kInput, 0)})},
      {"bias source modifier", Shader(kVs11, {kMov, Dst(kTemp, 0), Src(kInput, 0, 0xE4, 2)})},
      {"complement source modifier", Shader(kVs11, {kMov, Dst(kTemp, 0), Src(kInput, 0, 0xE4, 6)})},
      {"r12", Shader(kVs11, {kMov, Dst(kTemp, 12), Src(kInput, 0)})},
      {"read r12", Shader(kVs11, {kMov, Dst(kTemp, 0), Src(kTemp, 12)})},
      {"v16", Shader(kVs11, {kMov, Dst(kTemp, 0), Src(kInput, 16)})},
      {"input not in the declaration", Shader(kVs11, {kMov, Dst(kTemp, 0), Src(kInput, 2)})},
      {"c96", Shader(kVs11, {kMov, Dst(kTemp, 0), Src(kConst, 96)})},
      {"c256", Shader(kVs11, {kMov, Dst(kTemp, 0), Src(kConst, 256)})},
      {"oT8", Shader(kVs11, {kMov, Dst(kTex, 8), Src(kInput, 0)})},
      {"oD2", Shader(kVs11, {kMov, Dst(kAttr, 2), Src(kInput, 0)})},
      {"rasteriser output 3", Shader(kVs11, {kMov, Dst(kRast, 3), Src(kInput, 0)})},
      {"register type 7", Shader(kVs11, {kMov, Dst(7, 0), Src(kInput, 0)})},
      {"write v0", Shader(kVs11, {kMov, Dst(kInput, 0), Src(kInput, 0)})},
      {"write c0", Shader(kVs11, {kMov, Dst(kConst, 0), Src(kInput, 0)})},
      {"read oD0", Shader(kVs11, {kMov, Dst(kTemp, 0), Src(kAttr, 0)})},
      {"read oPos", Shader(kVs11, {kMov, Dst(kTemp, 0), Src(kRast, 0)})},
      {"read a0", Shader(kVs11, {kMov, Dst(kAddr, 0, 0x1), Src(kInput, 0), kMov, Dst(kTemp, 0), Src(kAddr, 0)})},
      {"a0 in vs.1.0", Shader(kVs10, {kMov, Dst(kAddr, 0, 0x1), Src(kInput, 0)})},
      {"a0.xy", Shader(kVs11, {kMov, Dst(kAddr, 0, 0x3), Src(kInput, 0)})},
      {"a0 loaded by add", Shader(kVs11, {kAdd, Dst(kAddr, 0, 0x1), Src(kInput, 0), Src(kInput, 0)})},
      {"relative read before a0 is written", Shader(kVs11, {kMov, Dst(kTemp, 0), Src(kConst, 0 | kRelative)})},
      {"relative read in vs.1.0", Shader(kVs10, {kMov, Dst(kTemp, 0), Src(kConst, 0 | kRelative)})},
      {"relative temporary",
       Shader(kVs11, {kMov, Dst(kAddr, 0, 0x1), Src(kInput, 0), kMov, Dst(kTemp, 0), Src(kTemp, 0 | kRelative)})},
      {"relative destination", Shader(kVs11, {kMov, Dst(kTemp, 0) | kRelative, Src(kInput, 0)})},
      {"two constant registers", Shader(kVs11, {kAdd, Dst(kTemp, 0), Src(kConst, 0), Src(kConst, 1)})},
      {"two input registers", Shader(kVs11, {kAdd, Dst(kTemp, 0), Src(kInput, 0), Src(kInput, 1)})},
      {"absolute and relative constant",
       Shader(kVs11, {kMov, Dst(kAddr, 0, 0x1), Src(kInput, 0), kMad, Dst(kTemp, 0), Src(kConst, 0),
                      Src(kConst, 0 | kRelative), Src(kTemp, 0)})},
      {"matrix rows past c95", Shader(kVs11, {kM4x4, Dst(kTemp, 0), Src(kInput, 0), Src(kConst, 93)})},
      {"matrix swizzled", Shader(kVs11, {kM4x4, Dst(kTemp, 0), Src(kInput, 0), Src(kConst, 0, 0x1B)})},
      {"matrix negated", Shader(kVs11, {kM4x4, Dst(kTemp, 0), Src(kInput, 0), Src(kConst, 0, 0xE4, 1)})},
      {"matrix destination is its vector", Shader(kVs11, {kM4x4, Dst(kTemp, 1), Src(kTemp, 1), Src(kConst, 0)})},
      {"matrix destination is a row", Shader(kVs11, {kM4x4, Dst(kTemp, 2), Src(kInput, 0), Src(kTemp, 0)})},
      {"matrix vector and rows both constants", Shader(kVs11, {kM4x4, Dst(kTemp, 0), Src(kConst, 8), Src(kConst, 0)})},
      {"m3x3 writing w", Shader(kVs11, {kM3x3, Dst(kTemp, 0, 0xF), Src(kInput, 0), Src(kConst, 0)})},
      {"m4x4 writing .xyz", Shader(kVs11, {kM4x4, Dst(kTemp, 0, 0x7), Src(kInput, 0), Src(kConst, 0)})},
      {"frc writing .xyz", Shader(kVs11, {kFrc, Dst(kTemp, 0, 0x7), Src(kInput, 0)})},
      {"frc writing .x", Shader(kVs11, {kFrc, Dst(kTemp, 0, 0x1), Src(kInput, 0)})},
      {"oPos never written", {kVs11, kMov, Dst(kTemp, 0), Src(kInput, 0), kEnd}},
      {"oPos written without w", {kVs11, kMov, Dst(kRast, 0, 0x7), Src(kInput, 0), kEnd}},
      {"129 instruction slots", tooLong},
      {"129 slots of macros", macrosTooLong},
  };
  const Declaration declaration = TwoInputs();
  for (const Case& c : cases) {
    // A new pointer for each case, so the null check below cannot be affected by an earlier one.
    ProgramPtr program;
    EXPECT_EQ(CreateProgram(c.tokens.data(), declaration, &program), D3DERR_INVALIDCALL) << c.name;
    EXPECT_EQ(program, nullptr) << c.name;
  }
}

TEST(FunctionCheck, ValidateFunctionNamesTheInstructionAndStaysInsideTheTokens) {
  // Two instructions are at fault: the dp4 reads v0 and v1, the add reads c0 and c1. Expecting
  // index 1 and a message about inputs checks that the first fault is the one reported. Indices
  // count from 0, and the mov added by Shader is number 0.
  const std::vector<DWORD> tokens = Shader(kVs11, {kDp4, Dst(kTemp, 0), Src(kInput, 0), Src(kInput, 1),
                                                   kAdd, Dst(kTemp, 0), Src(kConst, 0), Src(kConst, 1)});
  // Starts at a value that differs from the expected index, so the check below passes only if the
  // call writes it.
  int instruction = -2;
  const char* message = nullptr;
  EXPECT_EQ(ValidateFunction(tokens.data(), tokens.size(), &instruction, &message), D3DERR_INVALIDCALL);
  EXPECT_EQ(instruction, 1);  // the dp4 after the mov
  ASSERT_NE(message, nullptr);
  // Only one word of the message is checked, so its wording can change as long as it still
  // mentions the input.
  EXPECT_NE(std::string(message).find("input"), std::string::npos) << message;

  // Without its end token within the limit, the reader stops at the limit.
  const std::vector<DWORD> valid = Shader(kVs11, {});
  EXPECT_EQ(ValidateFunction(valid.data(), valid.size(), nullptr, nullptr), D3D_OK);
  // One token less cuts off the end token, which is still in memory just past the count; reading
  // it would wrongly make the function pass.
  EXPECT_EQ(ValidateFunction(valid.data(), valid.size() - 1, &instruction, &message), D3DERR_INVALIDCALL);
  // The length field claims 0x7FFF = 32767 comment DWORDs in an array of three tokens. The length
  // has to be checked against the count before it is skipped.
  const DWORD hugeComment[] = {kVs11, 0x7FFFFFFE, kEnd};
  EXPECT_EQ(ValidateFunction(hugeComment, std::size(hugeComment), nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(ValidateFunction(nullptr, 0, nullptr, nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d8::shader
