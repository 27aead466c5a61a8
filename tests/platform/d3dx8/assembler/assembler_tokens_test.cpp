// Source to tokens: one table over every instruction, register file, write mask, swizzle,
// negation, relative-addressing form, comment style, line ending and preprocessor feature, each
// also round-tripped through the disassembler; then the def constants fragment.
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

#include "tests/platform/d3dx8/assembler/disassembler.h"
#include "tests/platform/d3dx8/assembler/assembler_support.h"

namespace assembler_test {
namespace {

// The low two bytes of a version token are major and minor, so 0xFFFE0101 is 1.1 and 0xFFFE0100 is
// 1.0. kEnd closes each expected function.
constexpr DWORD kVs10 = 0xFFFE0100, kVs11 = 0xFFFE0101, kEnd = 0x0000FFFF;

struct TokenCase {
  const char* source;
  std::vector<DWORD> tokens;  // the whole function, version to end
};

// Formats tokens for failure messages, since gtest would print the vectors in decimal, where masks
// and swizzles cannot be read off.
std::string Hex(const std::vector<DWORD>& tokens) {
  std::ostringstream out;
  // setw applies to the next output only, so it is set again for each token; with the zero fill,
  // 0x01 prints as 00000001 and columns line up between the "got" and "expected" rows.
  for (DWORD t : tokens) out << std::hex << std::setw(8) << std::setfill('0') << t << ' ';
  return out.str();
}

// Encoding only: validation (oPos written, read ports) is covered by the error table.
TEST(AssemblerTokens, SourceToTokens) {
  // Reading a row: in 0x80060000 (r0.yz) the digit 6 is the write mask, with x=1, y=2, z=4, w=8. A
  // source holds its swizzle in bits 16 to 23, two bits per component from the low end with x=0 to
  // w=3, so .xyzw is E4 and .xy, extended to x, y, y, y, is 0+4+16+64 = 0x54. Negation adds
  // 0x01000000 and a0.x addressing adds 0x2000. The register number sits in the low bits: c95 ends
  // in 5F, and c1[a0.x + 2] ends in 2003 because 1 + 2 = 3.
  const TokenCase cases[] = {
      // Instructions, one token each (macros included).
      {"vs.1.1\nnop", {kVs11, 0x00000000, kEnd}},
      {"vs.1.1\nmov r0, v0", {kVs11, 0x01, 0x800F0000, 0x90E40000, kEnd}},
      {"vs.1.1\nadd r1, r2, c3", {kVs11, 0x02, 0x800F0001, 0x80E40002, 0xA0E40003, kEnd}},
      {"vs.1.1\nsub r11, v15, c95", {kVs11, 0x03, 0x800F000B, 0x90E4000F, 0xA0E4005F, kEnd}},
      {"vs.1.1\nmad r0, v0, c0, r1", {kVs11, 0x04, 0x800F0000, 0x90E40000, 0xA0E40000, 0x80E40001, kEnd}},
      {"vs.1.1\nmul r0, r1, r2", {kVs11, 0x05, 0x800F0000, 0x80E40001, 0x80E40002, kEnd}},
      {"vs.1.1\nrcp r0.x, r1.w", {kVs11, 0x06, 0x80010000, 0x80FF0001, kEnd}},
      {"vs.1.1\nrsq r0.y, c0.x", {kVs11, 0x07, 0x80020000, 0xA0000000, kEnd}},
      {"vs.1.1\ndp3 r0.xyz, v0, c0", {kVs11, 0x08, 0x80070000, 0x90E40000, 0xA0E40000, kEnd}},
      {"vs.1.1\ndp4 r0.xw, v0, c0", {kVs11, 0x09, 0x80090000, 0x90E40000, 0xA0E40000, kEnd}},
      {"vs.1.1\nmin r0, r1, c2", {kVs11, 0x0A, 0x800F0000, 0x80E40001, 0xA0E40002, kEnd}},
      {"vs.1.1\nmax r0, r1, c2", {kVs11, 0x0B, 0x800F0000, 0x80E40001, 0xA0E40002, kEnd}},
      {"vs.1.1\nslt r0, r1, c2", {kVs11, 0x0C, 0x800F0000, 0x80E40001, 0xA0E40002, kEnd}},
      {"vs.1.1\nsge r0, r1, c2", {kVs11, 0x0D, 0x800F0000, 0x80E40001, 0xA0E40002, kEnd}},
      {"vs.1.1\nexp r0, c0.z", {kVs11, 0x0E, 0x800F0000, 0xA0AA0000, kEnd}},
      {"vs.1.1\nlog r0, c0.y", {kVs11, 0x0F, 0x800F0000, 0xA0550000, kEnd}},
      {"vs.1.1\nlit r0, v0", {kVs11, 0x10, 0x800F0000, 0x90E40000, kEnd}},
      {"vs.1.1\ndst r0, r1, c2", {kVs11, 0x11, 0x800F0000, 0x80E40001, 0xA0E40002, kEnd}},
      {"vs.1.1\nfrc r0.xy, v0", {kVs11, 0x13, 0x80030000, 0x90E40000, kEnd}},
      {"vs.1.1\nm4x4 oPos, v0, c0", {kVs11, 0x14, 0xC00F0000, 0x90E40000, 0xA0E40000, kEnd}},
      {"vs.1.1\nm4x3 r0.xyz, v0, c4", {kVs11, 0x15, 0x80070000, 0x90E40000, 0xA0E40004, kEnd}},
      {"vs.1.1\nm3x4 r0, v0, c4", {kVs11, 0x16, 0x800F0000, 0x90E40000, 0xA0E40004, kEnd}},
      {"vs.1.1\nm3x3 r0.xyz, v0, c4", {kVs11, 0x17, 0x80070000, 0x90E40000, 0xA0E40004, kEnd}},
      {"vs.1.1\nm3x2 r0.xy, v0, c4", {kVs11, 0x18, 0x80030000, 0x90E40000, 0xA0E40004, kEnd}},
      {"vs.1.1\nexpp r0, c0.w", {kVs11, 0x4E, 0x800F0000, 0xA0FF0000, kEnd}},
      {"vs.1.1\nlogp r0, c0.w", {kVs11, 0x4F, 0x800F0000, 0xA0FF0000, kEnd}},
      // Output registers and a0.
      {"vs.1.1\nmov oPos, v0", {kVs11, 0x01, 0xC00F0000, 0x90E40000, kEnd}},
      {"vs.1.1\nmov oFog, c0.x", {kVs11, 0x01, 0xC00F0001, 0xA0000000, kEnd}},
      {"vs.1.1\nmov oPts.x, c0", {kVs11, 0x01, 0xC0010002, 0xA0E40000, kEnd}},
      {"vs.1.1\nmov oD0.x, c0", {kVs11, 0x01, 0xD0010000, 0xA0E40000, kEnd}},
      {"vs.1.1\nmov oD1, v0", {kVs11, 0x01, 0xD00F0001, 0x90E40000, kEnd}},
      {"vs.1.1\nmov oT0, c0", {kVs11, 0x01, 0xE00F0000, 0xA0E40000, kEnd}},
      {"vs.1.1\nmov oT5, c0", {kVs11, 0x01, 0xE00F0005, 0xA0E40000, kEnd}},
      {"vs.1.1\nmov oT7.zw, c0", {kVs11, 0x01, 0xE00C0007, 0xA0E40000, kEnd}},
      {"vs.1.1\nmov a0.x, r0.x", {kVs11, 0x01, 0xB0010000, 0x80000000, kEnd}},
      // Write masks.
      {"vs.1.1\nmov r0.xyzw, v0", {kVs11, 0x01, 0x800F0000, 0x90E40000, kEnd}},
      {"vs.1.1\nmov r0.yz, v0", {kVs11, 0x01, 0x80060000, 0x90E40000, kEnd}},
      {"vs.1.1\nmov r0.w, v0", {kVs11, 0x01, 0x80080000, 0x90E40000, kEnd}},
      {"vs.1.1\nmov r0.xzw, v0", {kVs11, 0x01, 0x800D0000, 0x90E40000, kEnd}},
      {"vs.1.1\nmov r0.rg, v0", {kVs11, 0x01, 0x80030000, 0x90E40000, kEnd}},
      // Swizzles; a short one repeats its last letter.
      {"vs.1.1\nmov r0, v0.wzyx", {kVs11, 0x01, 0x800F0000, 0x901B0000, kEnd}},
      {"vs.1.1\nmov r0, v0.xxww", {kVs11, 0x01, 0x800F0000, 0x90F00000, kEnd}},
      {"vs.1.1\nmov r0, v0.x", {kVs11, 0x01, 0x800F0000, 0x90000000, kEnd}},
      {"vs.1.1\nmov r0, v0.y", {kVs11, 0x01, 0x800F0000, 0x90550000, kEnd}},
      {"vs.1.1\nmov r0, v0.xy", {kVs11, 0x01, 0x800F0000, 0x90540000, kEnd}},
      {"vs.1.1\nmov r0, v0.xyz", {kVs11, 0x01, 0x800F0000, 0x90A40000, kEnd}},
      {"vs.1.1\nmov r0, v0.yx", {kVs11, 0x01, 0x800F0000, 0x90010000, kEnd}},
      {"vs.1.1\nmov r0, v0.bgra", {kVs11, 0x01, 0x800F0000, 0x90C60000, kEnd}},
      // Negation.
      {"vs.1.1\nmov r0, -v0", {kVs11, 0x01, 0x800F0000, 0x91E40000, kEnd}},
      {"vs.1.1\nadd r0, -c0.x, -r1.wzyx", {kVs11, 0x02, 0x800F0000, 0xA1000000, 0x811B0001, kEnd}},
      // Relative addressing in each written form; literals add up into the register number.
      {"vs.1.1\nmov r0, c[a0.x + 2]", {kVs11, 0x01, 0x800F0000, 0xA0E42002, kEnd}},
      {"vs.1.1\nmov r0, c[5 + a0.x]", {kVs11, 0x01, 0x800F0000, 0xA0E42005, kEnd}},
      {"vs.1.1\nmov r0, c7[a0.x]", {kVs11, 0x01, 0x800F0000, 0xA0E42007, kEnd}},
      {"vs.1.1\nmov r0, c1[a0.x + 2]", {kVs11, 0x01, 0x800F0000, 0xA0E42003, kEnd}},
      {"vs.1.1\nmov r0, c[2 + a0.x + 12]", {kVs11, 0x01, 0x800F0000, 0xA0E4200E, kEnd}},
      {"vs.1.1\nmov r0, c[a0.x]", {kVs11, 0x01, 0x800F0000, 0xA0E42000, kEnd}},
      {"vs.1.1\nmov r0, -c[a0.x + 1].x", {kVs11, 0x01, 0x800F0000, 0xA1002001, kEnd}},
      {"vs.1.1\nmov r0, c3[4]", {kVs11, 0x01, 0x800F0000, 0xA0E40007, kEnd}},
      // Versions and letter case.
      {"vs.1.0\nmov r0, v0", {kVs10, 0x01, 0x800F0000, 0x90E40000, kEnd}},
      {"vs_1_1\nmov r0, v0", {kVs11, 0x01, 0x800F0000, 0x90E40000, kEnd}},
      {"vs_1_0\nmov r0, v0", {kVs10, 0x01, 0x800F0000, 0x90E40000, kEnd}},
      {"VS.1.1\nMOV R0, V0.X\nMov oPOS, C1.W\nM4X4 OT0, v1, C4", {kVs11, 0x01, 0x800F0000, 0x90000000, 0x01,
                                                                  0xC00F0000, 0xA0FF0001, 0x14, 0xE00F0000,
                                                                  0x90E40001, 0xA0E40004, kEnd}},
      // Comments, blank space and line endings.
      {"; first\n  vs.1.1 ; version\n// a line\n\tmov r0, v0 // trailing\n/* a block\nover lines */ mov r1, v1 /* in */\n",
       {kVs11, 0x01, 0x800F0000, 0x90E40000, 0x01, 0x800F0001, 0x90E40001, kEnd}},
      {"vs.1.1\r\nmov r0, v0\r\nmov r1, v1\r\n", {kVs11, 0x01, 0x800F0000, 0x90E40000, 0x01, 0x800F0001, 0x90E40001, kEnd}},
      {"vs.1.1\nmov r0,v0;no space", {kVs11, 0x01, 0x800F0000, 0x90E40000, kEnd}},
      // def leaves the function.
      {"vs.1.1\ndef c3, 1, 2, 3, 4\nmov r0, c3", {kVs11, 0x01, 0x800F0000, 0xA0E40003, kEnd}},
      // The preprocessor.
      {"#define POS oPos\nvs.1.1\nmov POS, v0", {kVs11, 0x01, 0xC00F0000, 0x90E40000, kEnd}},
      {"vs.1.1\n#define TRANSFORM(d, v, m) m4x4 d, v, m\nTRANSFORM(oPos, v0, c0)",
       {kVs11, 0x14, 0xC00F0000, 0x90E40000, 0xA0E40000, kEnd}},
      {"vs.1.1\n#define ADD(a, b) add a, b, c0\n#define TWICE(x) ADD(x, x)\nTWICE(r1)",
       {kVs11, 0x02, 0x800F0001, 0x80E40001, 0xA0E40000, kEnd}},
      {"vs.1.1\n#define BASE 3\n#define AT(n) c[a0.x + n]\nmov r0, AT(BASE)", {kVs11, 0x01, 0x800F0000, 0xA0E42003, kEnd}},
      {"vs.1.1\n#define LONG mov r0, \\\n   v0\nLONG", {kVs11, 0x01, 0x800F0000, 0x90E40000, kEnd}},
      {"vs.1.1\n#define X\n#ifdef X\nmov r0, v0\n#else\nmov r1, v1\n#endif",
       {kVs11, 0x01, 0x800F0000, 0x90E40000, kEnd}},
      {"vs.1.1\n#define X\n#ifndef X\nmov r0, v0\n#else\nmov r1, v1\n#endif",
       {kVs11, 0x01, 0x800F0001, 0x90E40001, kEnd}},
      {"vs.1.1\n#define R r1\n#undef R\n#ifdef R\nmov r0, v0\n#endif\nmov r2, v2",
       {kVs11, 0x01, 0x800F0002, 0x90E40002, kEnd}},
      {"vs.1.1\n#ifdef NO\n#ifdef ALSO\nmov r0, v0\n#else\nmov r1, v1\n#endif\n#else\nmov r2, v2\n#endif",
       {kVs11, 0x01, 0x800F0002, 0x90E40002, kEnd}},
      {"vs.1.1\n#if 0\nmov r0, v0\n#endif\n#define Y 1\n#if defined(Y)\nmov r1, v1\n#endif\n#if !defined Y\nnop\n#endif",
       {kVs11, 0x01, 0x800F0001, 0x90E40001, kEnd}},
      {"vs.1.1\n#ifdef NO\n#bogus directive is skipped\n#endif\nmov r0, v0", {kVs11, 0x01, 0x800F0000, 0x90E40000, kEnd}},
      {"vs.1.1\n#define r0 r0\nmov r0, v0", {kVs11, 0x01, 0x800F0000, 0x90E40000, kEnd}},  // no endless expansion
      {"vs.1.1\n#define F(x) x\nmov r0, F (v0)", {kVs11, 0x01, 0x800F0000, 0x90E40000, kEnd}},
      {"vs.1.1\n/* ; and // inside a block */ mov r0, v0", {kVs11, 0x01, 0x800F0000, 0x90E40000, kEnd}},
  };
  // Each row is checked in two directions: source to the expected tokens, then the expected tokens
  // to text and back to the same tokens.
  for (const TokenCase& c : cases) {
    // Many rows never write oPos and would be refused with validation on, so both assemblies in
    // this loop skip it.
    const Result result = Assemble(c.source, D3DXASM_SKIPVALIDATION);
    // EXPECT rather than ASSERT, so one bad row does not hide the results of the rows after it.
    EXPECT_EQ(result.hr, D3D_OK) << c.source << "\n" << result.errors;
    EXPECT_EQ(result.function, c.tokens) << c.source << "\n got      " << Hex(result.function) << "\n expected "
                                         << Hex(c.tokens);
    std::string text;
    // Works from the expected tokens and not from result, so a wrong encoding above does not also
    // upset the round trip. A false return would leave text half written, and there would be
    // nothing sensible to assemble, so this one ends the test.
    ASSERT_TRUE(DisassembleShader(c.tokens.data(), c.tokens.size(), &text)) << c.source;
    // The text need not match the source, only its tokens. For example c1[a0.x + 2] comes back as
    // c[a0.x + 3], macros come back expanded and comments are gone, yet each must assemble to the
    // same function.
    EXPECT_EQ(Assemble(text, D3DXASM_SKIPVALIDATION).function, c.tokens) << c.source << "\n" << text;
  }
}

TEST(AssemblerTokens, DefConstantsLeaveAsADeclarationFragment) {
  // The literals cover the accepted spellings: an f suffix, no digits after the point, no digits
  // before it, an exponent, an integer and an explicit plus sign. Validation stays on here, so the
  // source has to write oPos.
  const Result result = Assemble(
      "vs.1.1\n"
      "def c3, 1.0f, -0.5, 0., 1e2\n"
      "def c95, -0.9, .5, 2, +3\n"
      "mov oPos, c3\n");
  ASSERT_EQ(result.hr, D3D_OK) << result.errors;
  // Only the mov remains: neither def leaves a token in the function, while c3 is still read by
  // number.
  EXPECT_EQ(result.function, (std::vector<DWORD>{kVs11, 0x01, 0xC00F0000, 0xA0E40003, kEnd}));
  // Each def gives five tokens: a header with the register number in its low bits (3, then 0x5F =
  // 95), followed by x, y, z and w as raw IEEE float bits. 1.0 is 0x3F800000, -0.5 is 0xBF000000
  // and 1e2 is 0x42C80000. The fragments follow each other in source order.
  const std::vector<DWORD> expected = {0x82000003, 0x3F800000, 0xBF000000, 0x00000000, 0x42C80000,
                                       0x8200005F, 0xBF666666, 0x3F000000, 0x40000000, 0x40400000};
  EXPECT_EQ(result.constants, expected) << Hex(result.constants);

  // With no def in the source, a constants buffer is still handed back, with size zero. Callers
  // can therefore read it without a null check after a successful call, and this pins that down.
  const Result none = Assemble("vs.1.1\nmov oPos, v0\n");
  ASSERT_EQ(none.hr, D3D_OK);
  EXPECT_TRUE(none.hadConstants);
  EXPECT_TRUE(none.constants.empty());
  // Collect gives the same empty text for a null error buffer and for one holding just a NUL, so
  // this accepts either.
  EXPECT_TRUE(none.errors.empty());
}

// Compares against a plain build of the same source instead of a fixed token list, so the only
// thing under test is what the flag changes.
TEST(AssemblerTokens, DebugFlagAddsNoCommentTokens) {
  const Result plain = Assemble("vs.1.1\nmov oPos, v0\n");
  const Result debug = Assemble("vs.1.1\nmov oPos, v0\n", D3DXASM_DEBUG);
  // Checked first, because two failed builds would both have empty functions and compare equal.
  ASSERT_EQ(debug.hr, D3D_OK);
  EXPECT_EQ(debug.function, plain.function);
}

// Calls the API directly, since Assemble always passes all three output pointers.
TEST(AssemblerTokens, OutputsMayBeLeftOut) {
  const std::string source = "vs.1.1\nmov oPos, v0\n";
  // With every output null the result code is all the caller gets, which makes the call a plain
  // syntax and validity check.
  EXPECT_EQ(D3DXAssembleShader(source.data(), static_cast<UINT>(source.size()), 0, nullptr, nullptr, nullptr), D3D_OK);
  // Length 3 leaves just "vs.", an incomplete version. The rest of the valid source still lies
  // behind it in memory, so failing here shows that the length argument is obeyed and the text is
  // not read on to its NUL.
  EXPECT_EQ(D3DXAssembleShader(source.data(), 3, 0, nullptr, nullptr, nullptr), D3DXERR_INVALIDDATA);
  // A null source with a non-zero length is refused as a bad call, a different code from the one
  // for text that does not assemble.
  EXPECT_EQ(D3DXAssembleShader(nullptr, 10, 0, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace assembler_test
