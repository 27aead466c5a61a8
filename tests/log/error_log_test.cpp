// The log's bytes per kind of line and its behaviour when the file goes away or cannot be opened.
#include "log/error_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// Each test runs in a fresh, empty working directory.
class ErrorLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/celshade-log-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
    previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(directory);
  }

  // One log object for the whole process, as in the program: it owns its name copy until the
  // process ends, and each Open replaces the copy.
  static ErrorLog& Log() {
    static ErrorLog log;
    return log;
  }

  std::filesystem::path directory;
  std::filesystem::path previous;
};

TEST_F(ErrorLogTest, EachKindOfLineHasItsMarkerAndEndsInCarriageReturnLineFeed) {
  ASSERT_TRUE(Log().Open("Error Log.txt"));
  Log().Message("Saving %s", "screen000.bmp");
  Log().Error("Unable to create %s", "D3D");
  Log().Warning("%s will be used instead of chosen back buffer format in %s mode", "D3DFMT_X8R8G8B8",
                "fullscreen");
  Log().BlankLine();
  Log().Message("Exiting...");
  EXPECT_EQ(ReadFile("Error Log.txt"),
            "<-> Saving screen000.bmp\r\n"
            "<!> Unable to create D3D\r\n"
            "<#> D3DFMT_X8R8G8B8 will be used instead of chosen back buffer format in fullscreen mode\r\n"
            "\r\n"
            "<-> Exiting...\r\n");
}

TEST_F(ErrorLogTest, BlankLineIsExactlyTwoBytes) {
  ASSERT_TRUE(Log().Open("Error Log.txt"));
  Log().BlankLine();
  EXPECT_EQ(ReadFile("Error Log.txt"), std::string("\x0D\x0A"));
}

TEST_F(ErrorLogTest, LineFeedInsideTextIsWrittenAsCarriageReturnLineFeed) {
  ASSERT_TRUE(Log().Open("Error Log.txt"));
  Log().Message("first\nsecond\n");
  EXPECT_EQ(ReadFile("Error Log.txt"), "<-> first\r\nsecond\r\n\r\n");
}

TEST_F(ErrorLogTest, TextLongerThanAnyFixedBufferIsWrittenWhole) {
  ASSERT_TRUE(Log().Open("Error Log.txt"));
  std::string longText(5000, 'x');
  longText += "end";
  Log().Warning("%s", longText.c_str());
  EXPECT_EQ(ReadFile("Error Log.txt"), "<#> " + longText + "\r\n");
}

TEST_F(ErrorLogTest, OpenEmptiesTheFileOfAnEarlierRun) {
  WriteFile("Error Log.txt", std::string(10000, 'z') + "\r\n");
  ASSERT_TRUE(Log().Open("Error Log.txt"));
  EXPECT_TRUE(std::filesystem::exists("Error Log.txt"));
  EXPECT_EQ(ReadFile("Error Log.txt"), "");
  Log().Error("Demo Initiation Failed");
  EXPECT_EQ(ReadFile("Error Log.txt"), "<!> Demo Initiation Failed\r\n");
}

TEST_F(ErrorLogTest, SecondRunHoldsOnlyItsOwnLines) {
  ASSERT_TRUE(Log().Open("Error Log.txt"));
  Log().Message("first run");
  Log().Message("first run again");
  ASSERT_TRUE(Log().Open("Error Log.txt"));
  Log().Message("second run");
  EXPECT_EQ(ReadFile("Error Log.txt"), "<-> second run\r\n");
}

TEST_F(ErrorLogTest, FileDeletedBetweenLinesComesBackHoldingTheLaterLine) {
  ASSERT_TRUE(Log().Open("Error Log.txt"));
  Log().Message("before");
  ASSERT_TRUE(std::filesystem::remove("Error Log.txt"));
  Log().Message("after");
  EXPECT_EQ(ReadFile("Error Log.txt"), "<-> after\r\n");
}

// Tests run as root, where permission bits do not stop writes; a directory in the file's place
// cannot be opened as a file by anyone.
TEST_F(ErrorLogTest, UnopenableFileDropsEveryLineAndNothingFails) {
  std::filesystem::create_directory("Error Log.txt");
  EXPECT_FALSE(Log().Open("Error Log.txt"));
  Log().Message("lost");
  Log().Error("lost");
  Log().Warning("lost");
  Log().BlankLine();
  EXPECT_TRUE(std::filesystem::is_directory("Error Log.txt"));
  EXPECT_TRUE(std::filesystem::is_empty("Error Log.txt"));

  // Once the obstacle is gone, later lines go to the stored name again.
  std::filesystem::remove("Error Log.txt");
  Log().Message("back");
  EXPECT_EQ(ReadFile("Error Log.txt"), "<-> back\r\n");
}

TEST_F(ErrorLogTest, KeepsTheTextOfTheLatestErrorLineEvenWithoutAFile) {
  ASSERT_TRUE(Log().Open("Error Log.txt"));
  Log().Error("Unable to %s", "create D3D");
  EXPECT_STREQ(Log().LastError(), "Unable to create D3D");
  Log().Message("not an error");
  Log().Warning("nor this");
  Log().BlankLine();
  EXPECT_STREQ(Log().LastError(), "Unable to create D3D");

  std::filesystem::remove("Error Log.txt");
  std::filesystem::create_directory("Error Log.txt");
  Log().Error("%s", std::string(300, 'x').c_str());
  EXPECT_EQ(std::string(Log().LastError()), std::string(255, 'x'));
}

TEST_F(ErrorLogTest, OpenKeepsItsOwnCopyOfTheName) {
  char name[] = "first.txt";
  ASSERT_TRUE(Log().Open(name));
  name[0] = 'X';  // the caller's buffer changes after the call
  Log().Message("kept");
  EXPECT_EQ(ReadFile("first.txt"), "<-> kept\r\n");
  EXPECT_FALSE(std::filesystem::exists("Xirst.txt"));
}

TEST_F(ErrorLogTest, InstanceEmptiesErrorLogTxtOnceAndAppendsAfterwards) {
  WriteFile("Error Log.txt", "<-> line of an earlier run\r\n");
  ErrorLog::Instance().Message("one");
  ErrorLog& again = ErrorLog::Instance();
  EXPECT_EQ(&again, &ErrorLog::Instance());
  again.Message("two");
  EXPECT_EQ(ReadFile("Error Log.txt"), "<-> one\r\n<-> two\r\n");
}

// The run goes on without its log, and says so once on stderr. In a process of its own, where
// this is the log's first use.
TEST_F(ErrorLogTest, InstanceSaysOnStderrThatTheLogCannotBeWritten) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::filesystem::create_directory("Error Log.txt");
  EXPECT_EXIT(
      {
        ErrorLog::Instance().Message("lost");
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "^celshade: cannot write \"Error Log.txt\" in the working directory: Is a directory; running without it\n$");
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
    const bool opened = Log().Open("Error Log.txt");
    Log().Message("a line");
    Log().BlankLine();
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
