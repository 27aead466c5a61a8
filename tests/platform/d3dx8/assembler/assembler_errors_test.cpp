// Sources that must not assemble: each gives D3DXERR_INVALIDDATA, no function, and error text
// whose first line names the line at fault.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/d3dx8/assembler/assembler_support.h"

namespace assembler_test {
namespace {

// Feeds faulty vertex shader sources to the assembler and checks the result code, the outputs and
// the error text. A table drives the broad test: one loop assembles each entry's source and
// compares the line expected for it with the number parsed from the start of the error text. The
// tests after the table build their sources in code, to check the exact text of two errors and the
// limits on error count, macro expansion and source size. They use no fixture, and none needs
// another to have run first.
struct ErrorCase {
  const char* name;
  // A std::string and not a char pointer, because the "binary garbage" source has a NUL inside it:
  // its length of 11 is given by hand, and a plain C string would end after three bytes.
  std::string source;
  int line;
};

// "memory(7): ..." -> 7.
int FirstErrorLine(const std::string& errors) {
  // The text must begin with this prefix. An empty or differently worded text gives -1, which
  // matches no case since lines start at 1.
  const std::string prefix = "memory(";
  if (errors.compare(0, prefix.size(), prefix) != 0) return -1;
  // atoi stops at the first character that is not a digit, here the closing parenthesis.
  return std::atoi(errors.c_str() + prefix.size());
}

// Only the first error's line is compared, so the fault under test has to be the first one
// reported. That is why sources write oPos even where it is not the point: a shader that never
// writes it is an error itself, as "oPos never written" shows, and a new case without that line
// could be refused for the wrong reason.
TEST(AssemblerErrors, EachFailureNamesItsLine) {
  const ErrorCase cases[] = {
      {"co-issue", "vs.1.1\nmov oPos, v0\n+mov r0, v0", 3},
      {"predicate", "vs.1.1\nmov oPos, v0\n(p0) mov r0, v0", 3},
      {"predicate register", "vs.1.1\nmov oPos, v0\nmov r0, p0", 3},
      {"sampler", "vs.1.1\nmov oPos, v0\nmov r0, s0", 3},
      {"texture register", "vs.1.1\nmov oPos, v0\nmov r0, t0", 3},
      {"_x2 source", "vs.1.1\nmov oPos, v0\nmov r0, v0_x2", 3},
      {"_bx2 source", "vs.1.1\nmov oPos, v0\nmov r0, v0_bx2", 3},
      {"_abs source", "vs.1.1\nmov oPos, v0\nmov r0, r1_abs", 3},
      {"modifier after a swizzle", "vs.1.1\nmov oPos, v0\nmov r0, r1.x_abs", 3},
      {"complement", "vs.1.1\nmov oPos, v0\nmov r0, 1-v0", 3},
      {"saturate", "vs.1.1\nmov oPos, v0\nmov_sat r0, v0", 3},
      {"_x2 instruction", "vs.1.1\nmov oPos, v0\nmul_x2 r0, v0, c0", 3},
      {"missing version", "mov oPos, v0", 1},
      {"missing version after comments", "; nothing here\n\nmov oPos, v0", 3},
      {"empty source", "", 1},
      {"vs.2.0", "vs.2.0\nmov oPos, v0", 1},
      {"vs.1.2", "vs.1.2\nmov oPos, v0", 1},
      {"pixel shader", "ps.1.1\nmov r0, v0", 1},
      {"version twice", "vs.1.1\nvs.1.1\nmov oPos, v0", 2},
      {"instruction after the version", "\nvs.1.1 mov oPos, v0", 2},
      {"a0 in vs.1.0", "vs.1.0\nmov oPos, v0\nmov a0.x, v0.x", 3},
      {"relative read in vs.1.0", "vs.1.0\nmov oPos, v0\nmov r0, c[a0.x]", 3},
      {"r12", "vs.1.1\nmov oPos, v0\nmov r12, v0", 3},
      {"v16", "vs.1.1\nmov oPos, v16", 2},
      {"c96", "vs.1.1\nmov oPos, v0\nmov r0, c96", 3},
      {"oT8", "vs.1.1\nmov oPos, v0\nmov oT8, v0", 3},
      {"oD2", "vs.1.1\nmov oPos, v0\nmov oD2, v0", 3},
      {"a1", "vs.1.1\nmov oPos, v0\nmov a1.x, v0", 3},
      {"relative past c95", "vs.1.1\nmov oPos, v0\nmov a0.x, v0\nmov r0, c[a0.x + 96]", 4},
      {"indexed past c95", "vs.1.1\nmov oPos, v0\nmov r0, c90[6]", 3},
      {"a0 without .x", "vs.1.1\nmov oPos, v0\nmov a0.x, v0\nmov r0, c[a0]", 4},
      {"a0.y", "vs.1.1\nmov oPos, v0\nmov a0.x, v0\nmov r0, c[a0.y + 1]", 4},
      {"a0 written whole", "vs.1.1\nmov oPos, v0\nmov a0, v0", 3},
      {"a0 by add", "vs.1.1\nmov oPos, v0\nadd a0.x, v0, v0", 3},
      {"a0 read directly", "vs.1.1\nmov oPos, v0\nmov a0.x, v0\nmov r0, a0.x", 4},
      {"a0 added twice", "vs.1.1\nmov oPos, v0\nmov a0.x, v0\nmov r0, c[a0.x + a0.x]", 4},
      {"relative temporary", "vs.1.1\nmov oPos, v0\nmov a0.x, v0\nmov r0, r1[a0.x]", 4},
      {"relative destination", "vs.1.1\nmov oPos, v0\nmov a0.x, v0\nmov r0[a0.x], v0", 4},
      {"extra operand", "vs.1.1\nmov oPos, v0\nmov r0, v0, v1", 3},
      {"missing operand", "vs.1.1\nmov oPos, v0\nadd r0, v0", 3},
      {"operand for nop", "vs.1.1\nmov oPos, v0\nnop r0", 3},
      {"empty operand", "vs.1.1\nmov oPos, v0\nadd r0, , v0", 3},
      {"unknown instruction", "vs.1.1\nmov oPos, v0\nfoo r0, v0", 3},
      {"texld", "vs.1.1\nmov oPos, v0\ntexld r0, t0", 3},
      {"lrp", "vs.1.1\nmov oPos, v0\nlrp r0, v0, r1, r2", 3},
      {"dcl", "vs.1.1\ndcl_position v0\nmov oPos, v0", 2},
      {"immediate operand", "vs.1.1\nmov oPos, v0\nmov r0, 1.0", 3},
      {"write an input", "vs.1.1\nmov oPos, v0\nmov v0, r0", 3},
      {"write a constant", "vs.1.1\nmov oPos, v0\nmov c0, r0", 3},
      {"read an output", "vs.1.1\nmov oPos, v0\nmov r0, oPos", 3},
      {"negated destination", "vs.1.1\nmov oPos, v0\nmov -r0, v0", 3},
      {"mask out of order", "vs.1.1\nmov oPos, v0\nmov r0.yx, v0", 3},
      {"mask letter twice", "vs.1.1\nmov oPos, v0\nmov r0.xx, v0", 3},
      {"mixed swizzle sets", "vs.1.1\nmov oPos, v0\nmov r0, v0.xg", 3},
      {"five swizzle letters", "vs.1.1\nmov oPos, v0\nmov r0, v0.xyzwx", 3},
      {"unknown register", "vs.1.1\nmov oPos, v0\nmov r0, q0", 3},
      {"register without number", "vs.1.1\nmov oPos, v0\nmov r, v0", 3},
      {"stray character", "vs.1.1\nmov oPos, v0\nmov r0, v0 @", 3},
      {"binary garbage", "vs.1.1\nmov oPos, v0\n" + std::string("\x01\x02\xff\0garbage", 11), 3},
      {"def after an instruction", "vs.1.1\nmov oPos, v0\ndef c0, 1, 2, 3, 4", 3},
      {"def with three numbers", "vs.1.1\ndef c0, 1, 2, 3\nmov oPos, v0", 2},
      {"def of a temporary", "vs.1.1\ndef r0, 1, 2, 3, 4\nmov oPos, v0", 2},
      {"def twice", "vs.1.1\ndef c1, 1, 2, 3, 4\ndef c1, 1, 2, 3, 4\nmov oPos, v0", 3},
      {"def with a register", "vs.1.1\ndef c1, 1, 2, 3, r0\nmov oPos, v0", 2},
      // The device's own checks, reported at the instruction.
      {"oPos never written", "vs.1.1\nmov r0, v0\nmov oD0, r0", 3},
      {"two constant registers", "vs.1.1\nmov oPos, v0\nadd r0, c0, c1", 3},
      {"two input registers", "vs.1.1\nmov oPos, v0\nadd r0, v0, v1", 3},
      {"relative read before a0 is loaded", "vs.1.1\nmov oPos, v0\nmov r0, c[a0.x + 1]\nmov a0.x, v0", 3},
      {"swizzled matrix", "vs.1.1\nmov oPos, v0\nm4x4 r0, v0, c0.x", 3},
      {"matrix overwrites its vector", "vs.1.1\nmov oPos, v0\nm3x3 r1.xyz, r1, c0", 3},
      {"m3x2 writing .xyz", "vs.1.1\nmov oPos, v0\nm3x2 r0.xyz, v0, c0", 3},
      {"frc writing .z", "vs.1.1\nmov oPos, v0\nfrc r0.z, v0", 3},
      // The preprocessor.
      {"missing include", "vs.1.1\n#include \"no such file.vsh\"\nmov oPos, v0", 2},
      {"include without quotes", "vs.1.1\n#include file\nmov oPos, v0", 2},
      {"unknown directive", "vs.1.1\n#pragmatic\nmov oPos, v0", 2},
      {"#endif alone", "vs.1.1\n#endif\nmov oPos, v0", 2},
      {"#else twice", "vs.1.1\n#ifdef A\n#else\n#else\n#endif\nmov oPos, v0", 4},
      {"missing #endif", "vs.1.1\nmov oPos, v0\n#ifdef A\nnop", 4},
      {"unterminated block comment", "vs.1.1\nmov oPos, v0\n/* open\nstill open", 4},
      {"#error", "vs.1.1\n#error stop here\nmov oPos, v0", 2},
      {"wrong macro argument count", "vs.1.1\n#define F(a, b) add r0, a, b\nF(v0)\nmov oPos, v0", 3},
      {"unclosed macro arguments", "vs.1.1\n#define F(a) a\nmov oPos, F(v0", 3},
      {"bad #if", "vs.1.1\n#if 1 +\n#endif\nmov oPos, v0", 2},
      {"line numbers after a block comment", "vs.1.1\n/* one\ntwo\n*/\nbogus\nmov oPos, v0", 5},
      {"line numbers after a continuation", "vs.1.1\n#define A mov \\\n r0, v0\nbogus\nmov oPos, v0", 4},
      {"#line", "vs.1.1\n#line 100\nbogus\nmov oPos, v0", 100},
      {"CR LF lines", "vs.1.1\r\nmov oPos, v0\r\n\r\nbogus\r\n", 4},
  };
  // The checks are EXPECTs that print the case's name, so one failing entry does not hide the ones
  // after it.
  for (const ErrorCase& c : cases) {
    const Result result = Assemble(c.source);
    EXPECT_EQ(result.hr, D3DXERR_INVALIDDATA) << c.name;
    EXPECT_FALSE(result.hadFunction) << c.name;
    EXPECT_FALSE(result.hadConstants) << c.name;
    EXPECT_TRUE(result.errorTerminated) << c.name;
    EXPECT_EQ(FirstErrorLine(result.errors), c.line) << c.name << ": " << result.errors;
  }
}

TEST(AssemblerErrors, TextIsOneLinePerError) {
  const Result result = Assemble("vs.1.1\nfoo r0\nmov oPos, v0\nmov r99, v0\n");
  ASSERT_EQ(result.hr, D3DXERR_INVALIDDATA);
  EXPECT_EQ(result.errors,
            "memory(2): unknown instruction 'foo'\n"
            "memory(4): register r99 out of range (r0-r11)\n");
  // The byte count includes one byte past the text for the terminator: the two messages are 37 and
  // 46 characters with their newlines, so 84 is expected.
  EXPECT_EQ(result.errorBytes, result.errors.size() + 1);
}

TEST(AssemblerErrors, ManyErrorsAreCapped) {
  std::string source = "vs.1.1\n";
  // Some 60 KB of source, well below the size limit tested at the end, so the cap on errors is
  // what gets exercised.
  for (int i = 0; i < 10000; ++i) source += "bogus\n";
  const Result result = Assemble(source);
  ASSERT_EQ(result.hr, D3DXERR_INVALIDDATA);
  // One message for a bogus line takes about 40 characters, so all 10000 would come to some 400
  // KB; this bound leaves room for roughly 200.
  EXPECT_LT(result.errors.size(), 8000u);
  EXPECT_NE(result.errors.find("too many errors"), std::string::npos);
}

TEST(AssemblerErrors, MacroBombsStopWithAnError) {
  std::string source = "vs.1.1\n#define M0 nop\n";
  // Each macro names the one before it twice, so M39 stands for 2^39 nops, about 550 billion, from
  // a source of only 43 lines. Expanding it in full would exhaust time and memory.
  for (int i = 1; i < 40; ++i) {
    source += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " M" + std::to_string(i - 1) + "\n";
  }
  source += "M39\nmov oPos, v0\n";
  const Result result = Assemble(source);
  EXPECT_EQ(result.hr, D3DXERR_INVALIDDATA);
  EXPECT_EQ(FirstErrorLine(result.errors), 42) << result.errors;
}

// Unlike the doubling macros above, no single use is huge here; the limit has to count the text of
// all expansions together.
TEST(AssemblerErrors, ExpansionIsBoundedInAll) {
  // Each use of B expands to about 60 KB; 400 uses would be 24 MB of text.
  std::string source = "vs.1.1\n#define A " + std::string(1000, 'x') + "\n#define B";
  // No newline until the loop is done, so all 60 uses of A belong to B's one definition.
  for (int i = 0; i < 60; ++i) source += " A";
  source += "\n";
  for (int i = 0; i < 400; ++i) source += "B\n";
  const Result result = Assemble(source);
  EXPECT_EQ(result.hr, D3DXERR_INVALIDDATA);
  // Searches the whole text and not just its start, so other messages may come first; a failure
  // prints no more than 200 characters of it.
  EXPECT_NE(result.errors.find("expanded source too large"), std::string::npos) << result.errors.substr(0, 200);
}

TEST(AssemblerErrors, SourceOverOneMegabyteIsRefused) {
  std::string source = "vs.1.1\nmov oPos, v0\n";
  // Pads a valid program with spaces to 1,048,577 bytes, one more than 2^20, so size is the only
  // reason to refuse it.
  source.resize((1u << 20) + 1, ' ');
  const Result result = Assemble(source);
  EXPECT_EQ(result.hr, D3DXERR_INVALIDDATA);
  EXPECT_NE(result.errors.find("too large"), std::string::npos) << result.errors;
}

}  // namespace
}  // namespace assembler_test
