// A new file through an unnamed file and through a temporary name: written whole where the name is
// free, and where anything holds the name, refused without touching it or what it points at.
#include "platform/d3dx8/new_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using d3dx::NewFile;

// Runs three ways of writing a new file against six states of the target name, crossed by AllCases
// into one parameterised test. Each case gets a fresh directory holding an empty "run" and a file
// outside it, lets the place prepare the name, notes what is there, and writes. It then checks the
// result, the outside file, the name itself and the directory for leftovers.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Way {
  const char* name;
  NewFile (*write)(const char*, const void*, size_t);
};

// The callback receives the name to be written and the file outside, and puts in place whatever
// should occupy the name.
struct Place {
  const char* name;
  std::function<void(const fs::path& name, const fs::path& outside)> prepare;  // null: free
  NewFile result;
};

struct Case {
  Way way;
  Place place;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name instead of as raw
// bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.way.name << "/" << c.place.name; }

class NewFileTest : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/celshade-new-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directory(root_ / "run");
    std::ofstream(root_ / "outside.txt", std::ios::binary) << "outside";
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_P(NewFileTest, WritesOnlyWhereTheNameIsFree) {
  const Case& c = GetParam();
  const fs::path name = root_ / "run" / "screen000.bmp";
  const fs::path outside = root_ / "outside.txt";
  if (c.place.prepare) c.place.prepare(name, outside);
  // symlink_status does not follow the link, so a dangling link is seen as a link; a plain exists
  // on the path would call the name free.
  const auto before = fs::exists(fs::symlink_status(name)) ? fs::symlink_status(name).type() : fs::file_type::not_found;

  const std::string bytes(100000, 'b');
  EXPECT_EQ(c.way.write(name.c_str(), bytes.data(), bytes.size()), c.place.result);

  // Both the symbolic and the hard link lead to this file, so a write through either would show
  // here.
  EXPECT_EQ(Contents(outside), "outside");
  if (c.place.result == NewFile::Written) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
    EXPECT_EQ(Contents(name), bytes);
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the
    // expected mode is 0644.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat status {};
    ASSERT_EQ(stat(name.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << "the mode of a file made by open(O_CREAT, 0666)";
  } else if (fs::exists(name.parent_path())) {
    EXPECT_EQ(fs::exists(fs::symlink_status(name)) ? fs::symlink_status(name).type() : fs::file_type::not_found,
              before);
  }
  // Nothing else is left in the directory: no temporary file.
  if (fs::exists(name.parent_path())) {
    for (const auto& entry : fs::directory_iterator(name.parent_path())) {
      EXPECT_EQ(entry.path().filename(), name.filename()) << "left behind: " << entry.path();
    }
  }
}

const Way kWays[] = {{"Unnamed", d3dx::WriteThroughUnnamedFile}, {"Temporary", d3dx::WriteThroughTemporaryFile},
                     {"Either", d3dx::WriteNewFile}};

const Place kPlaces[] = {
    {"Free", nullptr, NewFile::Written},
    {"SymbolicLinkToAFile", [](const fs::path& n, const fs::path& o) { fs::create_symlink(o, n); }, NewFile::NameTaken},
    {"DanglingSymbolicLink",
     [](const fs::path& n, const fs::path& o) { fs::create_symlink(o.parent_path() / "nothing", n); },
     NewFile::NameTaken},
    {"HardLinkOfAFile", [](const fs::path& n, const fs::path& o) { fs::create_hard_link(o, n); }, NewFile::NameTaken},
    {"Directory", [](const fs::path& n, const fs::path&) { fs::create_directory(n); }, NewFile::NameTaken},
    {"NoDirectory", [](const fs::path& n, const fs::path&) { fs::remove(n.parent_path()); }, NewFile::Failed},
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Way& way : kWays)
    for (const Place& place : kPlaces) cases.push_back({way, place});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Places, NewFileTest, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           // The joined name, such as UnnamedFree, has to be unique and free of
                           // punctuation for GoogleTest to accept it.
                           return std::string(info.param.way.name) + info.param.place.name;
                         });

}  // namespace
