// Assembling from files: includes relative to the including file, and the files that must fail
// cleanly: missing, a directory, a FIFO, a device, self-including, mutually including, over 1 MB.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/d3dx8/assembler/assembler_support.h"

namespace assembler_test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own new directory under the system temp path, so files such as main.vsh in
// one test cannot be picked up by another, and TearDown removes the whole tree.
class AssemblerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string, and
    // root is taken from it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "assembler_files_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }

  // Returns the full path, which the tests both assemble and expect at the start of error
  // messages. Parent folders are made on demand, and binary mode keeps "\r\n" exactly as given.
  // The temporary stream closes at the end of its statement, so the file is complete before anyone
  // reads it.
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = root / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  fs::path root;
};

TEST_F(AssemblerFiles, IncludesAreFoundBesideTheIncludingFile) {
  // "common.vsh" exists only in shaders/lib, so a lookup relative to main.vsh in shaders would
  // miss it.
  Write("shaders/lib/transform.vsh", "#include \"common.vsh\"\nm4x4 oPos, v0, BASE\n");
  Write("shaders/lib/common.vsh", "#define BASE c4\n");
  const std::string main = Write("shaders/main.vsh", "vs.1.1\r\n#include \"lib/transform.vsh\"\r\nmov oD0, c0\r\n");
  const Result result = AssembleFile(main);
  ASSERT_EQ(result.hr, D3D_OK) << result.errors;
  // 0xA0E40004 is c4: BASE, defined two includes down, has reached the m4x4 line. The mov after
  // the include follows it, so assembly resumes in main.vsh.
  const std::vector<DWORD> expected = {0xFFFE0101, 0x14, 0xC00F0000, 0x90E40000, 0xA0E40004,
                                       0x01,       0xD00F0000, 0xA0E40000, 0x0000FFFF};
  EXPECT_EQ(result.function, expected);
}

TEST_F(AssemblerFiles, ErrorsNameTheFileTheyAreIn) {
  const std::string included = Write("inc.vsh", "nop\nbogus r0\n");
  const std::string main = Write("main.vsh", "vs.1.1\nmov oPos, v0\n#include \"inc.vsh\"\nbad\n");
  const Result result = AssembleFile(main);
  ASSERT_EQ(result.hr, D3DXERR_INVALIDDATA);
  EXPECT_EQ(result.errors, included + "(2): unknown instruction 'bogus'\n" + main + "(4): unknown instruction 'bad'\n");
}

TEST_F(AssemblerFiles, FilesThatCannotBeAssembledFailCleanly) {
  const std::string self = Write("self.vsh", "vs.1.1\n#include \"self.vsh\"\nmov oPos, v0\n");
  Write("a.vsh", "#include \"b.vsh\"\n");
  const std::string a = (root / "a.vsh").string();
  Write("b.vsh", "#include \"a.vsh\"\n");
  std::string big = "vs.1.1\nmov oPos, v0\n";
  // Padded to 2 MB with ';', which only lengthens a comment after a valid shader, so size is the
  // one reason left to refuse it.
  big.resize(2u << 20, ';');
  const std::string huge = Write("huge.vsh", big);
  fs::create_directories(root / "folder.vsh");
  const std::string fifo = (root / "fifo.vsh").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // nobody writes: reading it would wait forever
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {(root / "missing.vsh").string(), "cannot open file"},
      {(root / "folder.vsh").string(), "not a regular file"},
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {self, "nested too deeply"},
      {a, "nested too deeply"},
      {huge, "too large"},
  };
  for (const Case& c : cases) {
    const Result result = AssembleFile(c.path);
    EXPECT_EQ(result.hr, D3DXERR_INVALIDDATA) << c.path;
    EXPECT_FALSE(result.hadFunction) << c.path;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << c.path << ": " << result.errors;
  }
  const Result missing = AssembleFile((root / "missing.vsh").string());
  EXPECT_EQ(missing.errors.rfind((root / "missing.vsh").string() + "(1): ", 0), 0u) << missing.errors;
  // A null path is a bad call, not bad data, hence the different code.
  EXPECT_EQ(D3DXAssembleShaderFromFileA(nullptr, 0, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(AssemblerFiles, TheDemoShaderAssemblesFromItsFile) {
  const std::string path = std::string(CELSHADE_SOURCE_DIR) + "/scene/celVS.txt";
  const Result result = AssembleFile(path);
  ASSERT_EQ(result.hr, D3D_OK) << result.errors;
  ASSERT_GE(result.function.size(), 2u);
  EXPECT_EQ(result.function.front(), 0xFFFE0101u);
  EXPECT_EQ(result.function.back(), 0x0000FFFFu);
}

}  // namespace
}  // namespace assembler_test
