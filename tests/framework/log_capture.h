// Runs each test in a fresh working directory with a log of its own, so that "Error Log.txt" there
// holds exactly the lines the test wrote.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "log/error_log.h"
#include "tests/support/headless_demo.h"

class LogCaptureTest : public ::testing::Test {
 protected:
  static std::string LogText() {
    std::ifstream in("Error Log.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  demotest::WorkingDirectory directory{nullptr};
  ErrorLog log;
};
