// Running out of storage for the name copy propagates out of ErrorLog::Instance, and the
// once-per-run initialisation then counts as not done. This binary replaces the array forms of
// operator new so that one allocation can be made to fail.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "log/error_log.h"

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

TEST(ErrorLogOutOfMemory, InstanceThrowsAndTheNextCallInitialisesAgain) {
  char pattern[] = "/tmp/celshade-log-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(pattern);
  std::ofstream("Error Log.txt", std::ios::binary) << "<-> earlier run\r\n";

  failNextArrayNew = true;
  EXPECT_THROW(ErrorLog::Instance(), std::bad_alloc);
  // Not emptied: the open comes after the copy.
  {
    std::ifstream in("Error Log.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<-> earlier run\r\n");
  }

  ErrorLog::Instance().Message("retried");
  {
    std::ifstream in("Error Log.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<-> retried\r\n");
  }

  std::filesystem::current_path(previous);
  std::filesystem::remove_all(pattern);
}

}  // namespace
