// Running out of storage for the name copy propagates out of the run's first line, and opening
// the log then counts as not done. This binary replaces the array forms of operator new so that
// one allocation can be made to fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "log/error_log.h"
#include "tests/support/headless_demo.h"

namespace {
bool failNextArrayNew = false;
}  // namespace

void* operator new[](std::size_t size) {
  if (failNextArrayNew) {
    failNextArrayNew = false;
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

std::string LogText() {
  std::ifstream in("Error Log.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ErrorLogOutOfMemory, TheFirstLineThrowsAndTheNextOneOpensTheLogAgain) {
  demotest::WorkingDirectory directory(nullptr);
  std::ofstream("Error Log.txt", std::ios::binary) << "<-> earlier run\r\n";
  ErrorLog log;

  failNextArrayNew = true;
  EXPECT_THROW(log.Message("lost"), std::bad_alloc);
  EXPECT_EQ(LogText(), "<-> earlier run\r\n") << "not emptied: the open comes after the copy";

  log.Message("retried");
  EXPECT_EQ(LogText(), "<-> retried\r\n");
}

}  // namespace
