// The log's bytes per kind of line and its behaviour when the file goes away or cannot be opened.
#include "log/error_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "tests/support/headless_demo.h"

namespace {

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// Each test runs in a fresh, empty working directory, with a log of its own.
class ErrorLogTest : public ::testing::Test {
 protected:
  demotest::WorkingDirectory directory{nullptr};
  ErrorLog log;
};

TEST_F(ErrorLogTest, EachKindOfLineHasItsMarkerAndEndsInCarriageReturnLineFeed) {
  ASSERT_TRUE(log.Open("Error Log.txt"));
  log.Message("Saving %s", "screen000.bmp");
  log.Error("Unable to create %s", "D3D");
  log.Warning("%s will be used instead of chosen back buffer format in %s mode", "D3DFMT_X8R8G8B8",
                "fullscreen");
  log.BlankLine();
  log.Message("Exiting...");
  EXPECT_EQ(ReadFile("Error Log.txt"),
            "<-> Saving screen000.bmp\r\n"
            "<!> Unable to create D3D\r\n"
            "<#> D3DFMT_X8R8G8B8 will be used instead of chosen back buffer format in fullscreen mode\r\n"
            "\r\n"
            "<-> Exiting...\r\n");
}

TEST_F(ErrorLogTest, BlankLineIsExactlyTwoBytes) {
  ASSERT_TRUE(log.Open("Error Log.txt"));
  log.BlankLine();
  EXPECT_EQ(ReadFile("Error Log.txt"), std::string("\x0D\x0A"));
}

TEST_F(ErrorLogTest, LineFeedInsideTextIsWrittenAsCarriageReturnLineFeed) {
  ASSERT_TRUE(log.Open("Error Log.txt"));
  log.Message("first\nsecond\n");
  EXPECT_EQ(ReadFile("Error Log.txt"), "<-> first\r\nsecond\r\n\r\n");
}

TEST_F(ErrorLogTest, TextLongerThanAnyFixedBufferIsWrittenWhole) {
  ASSERT_TRUE(log.Open("Error Log.txt"));
  std::string longText(5000, 'x');
  longText += "end";
  log.Warning("%s", longText.c_str());
  EXPECT_EQ(ReadFile("Error Log.txt"), "<#> " + longText + "\r\n");
}

TEST_F(ErrorLogTest, OpenEmptiesTheFileOfAnEarlierRun) {
  WriteFile("Error Log.txt", std::string(10000, 'z') + "\r\n");
  ASSERT_TRUE(log.Open("Error Log.txt"));
  EXPECT_TRUE(std::filesystem::exists("Error Log.txt"));
  EXPECT_EQ(ReadFile("Error Log.txt"), "");
  log.Error("Demo Initiation Failed");
  EXPECT_EQ(ReadFile("Error Log.txt"), "<!> Demo Initiation Failed\r\n");
}

TEST_F(ErrorLogTest, SecondRunHoldsOnlyItsOwnLines) {
  ASSERT_TRUE(log.Open("Error Log.txt"));
  log.Message("first run");
  log.Message("first run again");
  ASSERT_TRUE(log.Open("Error Log.txt"));
  log.Message("second run");
  EXPECT_EQ(ReadFile("Error Log.txt"), "<-> second run\r\n");
}

TEST_F(ErrorLogTest, FileDeletedBetweenLinesComesBackHoldingTheLaterLine) {
  ASSERT_TRUE(log.Open("Error Log.txt"));
  log.Message("before");
  ASSERT_TRUE(std::filesystem::remove("Error Log.txt"));
  log.Message("after");
  EXPECT_EQ(ReadFile("Error Log.txt"), "<-> after\r\n");
}

// Tests run as root, where permission bits do not stop writes; a directory in the file's place
// cannot be opened as a file by anyone.
TEST_F(ErrorLogTest, UnopenableFileDropsEveryLineAndNothingFails) {
  std::filesystem::create_directory("Error Log.txt");
  EXPECT_FALSE(log.Open("Error Log.txt"));
  log.Message("lost");
  log.Error("lost");
  log.Warning("lost");
  log.BlankLine();
  EXPECT_TRUE(std::filesystem::is_directory("Error Log.txt"));
  EXPECT_TRUE(std::filesystem::is_empty("Error Log.txt"));

  // Once the obstacle is gone, later lines go to the stored name again.
  std::filesystem::remove("Error Log.txt");
  log.Message("back");
  EXPECT_EQ(ReadFile("Error Log.txt"), "<-> back\r\n");
}

TEST_F(ErrorLogTest, KeepsTheTextOfTheLatestErrorLineEvenWithoutAFile) {
  ASSERT_TRUE(log.Open("Error Log.txt"));
  log.Error("Unable to %s", "create D3D");
  EXPECT_STREQ(log.LastError(), "Unable to create D3D");
  log.Message("not an error");
  log.Warning("nor this");
  log.BlankLine();
  EXPECT_STREQ(log.LastError(), "Unable to create D3D");

  std::filesystem::remove("Error Log.txt");
  std::filesystem::create_directory("Error Log.txt");
  log.Error("%s", std::string(300, 'x').c_str());
  EXPECT_EQ(std::string(log.LastError()), std::string(255, 'x'));
}

TEST_F(ErrorLogTest, OpenKeepsItsOwnCopyOfTheName) {
  char name[] = "first.txt";
  ASSERT_TRUE(log.Open(name));
  name[0] = 'X';  // the caller's buffer changes after the call
  log.Message("kept");
  EXPECT_EQ(ReadFile("first.txt"), "<-> kept\r\n");
  EXPECT_FALSE(std::filesystem::exists("Xirst.txt"));
}

TEST_F(ErrorLogTest, TheFirstLineEmptiesErrorLogTxtAndTheNextOnesAppend) {
  WriteFile("Error Log.txt", "<-> line of an earlier run\r\n");
  {
    ErrorLog unused;  // a log that writes nothing leaves the file alone
  }
  EXPECT_EQ(ReadFile("Error Log.txt"), "<-> line of an earlier run\r\n");
  log.Message("one");
  log.Message("two");
  EXPECT_EQ(ReadFile("Error Log.txt"), "<-> one\r\n<-> two\r\n");
}

// The run goes on without its log, and says so on stderr once, at its first line.
TEST_F(ErrorLogTest, TheFirstLineSaysOnStderrThatTheLogCannotBeWritten) {
  std::filesystem::create_directory("Error Log.txt");
  testing::internal::CaptureStderr();
  log.Message("lost");
  log.Error("lost again");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "celshade: cannot write \"Error Log.txt\" in the working directory: Is a directory; running without it\n");
  EXPECT_STREQ(log.LastError(), "lost again");
}

// ---- What else may bear the log's name ---------------------------------------------------------

struct Obstacle {
  const char* name;
  // Puts it in the working directory; returns a descriptor reading what is written into it, or -1.
  std::function<int()> prepare;
  bool isLog;  // lines land in a regular file the name leads to
};

void PrintTo(const Obstacle& obstacle, std::ostream* out) { *out << obstacle.name; }

int MakeFifo(const char* path, bool withReader) {
  if (mkfifo(path, 0666) != 0) return -1;
  return withReader ? open(path, O_RDONLY | O_NONBLOCK) : -1;
}

class LogObstacle : public ErrorLogTest, public testing::WithParamInterface<Obstacle> {};

// The log is opened and written by a child process, which must be done within seconds: an open
// that waits for a FIFO's reader would hold it forever.
TEST_P(LogObstacle, OnlyARegularFileTakesTheLinesAndNothingWaits) {
  const Obstacle& obstacle = GetParam();
  const int reader = obstacle.prepare();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool opened = log.Open("Error Log.txt");
    log.Message("a line");
    log.BlankLine();
    _exit(opened ? 0 : 1);
  }
  int status = 0;
  pid_t ended = 0;
  for (int waited = 0; waited < 500 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++waited) usleep(10000);
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_NE(ended, 0) << "the log's open is still waiting after 5 s";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status) == 0, obstacle.isLog) << "Open's result";
  if (reader >= 0) {
    char bytes[64];
    EXPECT_LE(read(reader, bytes, sizeof bytes), 0) << "lines went into what is not a regular file";
    close(reader);
  }
  if (obstacle.isLog) {
    EXPECT_EQ(ReadFile("Error Log.txt"), "<-> a line\r\n\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, LogObstacle,
    testing::Values(Obstacle{"FifoWithoutAReader", [] { return MakeFifo("Error Log.txt", false); }, false},
                    Obstacle{"FifoWithAReader", [] { return MakeFifo("Error Log.txt", true); }, false},
                    Obstacle{"SymbolicLinkToAFifo",
                             [] {
                               const int reader = MakeFifo("pipe", true);
                               symlink("pipe", "Error Log.txt");
                               return reader;
                             },
                             false},
                    Obstacle{"SymbolicLinkToADevice",
                             [] {
                               symlink("/dev/null", "Error Log.txt");
                               return -1;
                             },
                             false},
                    Obstacle{"SymbolicLinkToARegularFile",
                             [] {
                               WriteFile("elsewhere.txt", "old");
                               symlink("elsewhere.txt", "Error Log.txt");
                               return -1;
                             },
                             true}),
    [](const testing::TestParamInfo<Obstacle>& info) { return std::string(info.param.name); });

}  // namespace
