// The real program under Xvfb where the system holds back: fewer threads than cores (a process
// limit, as containers set it), too little address space for 1024 x 768 at 16x, and a FIFO where
// the log should be. Each run must end in order, with its log's lines and status, never abort or
// hang. Each test runs in a temporary directory holding only celVS.txt; every wait is bounded.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "demo_run.h"
#include "private_x_server.h"

namespace {

int CoresAllowed() {
  cpu_set_t allowed;
  return sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
}

// Escape held until the run ends (bounded); the exit status, or -1 when it did not end.
int EndWithEscape(e2e::DemoRun& run, unsigned long window) {
  run.HoldKeyUntil(window, "Escape", [&] { return !run.process().Alive(); });
  return run.Exit(10).value_or(-1);
}

class Limits : public testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new e2e::PrivateXServer("1280x1024x24", /*setDisplay=*/false); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(server_->Ready()) << "no private X server"; }
  const std::string& Display() const { return server_->Display(); }

  static e2e::PrivateXServer* server_;
};
e2e::PrivateXServer* Limits::server_ = nullptr;

// ---- Fewer threads than cores --------------------------------------------------------------------

struct ThreadLimit {
  const char* name;
  int processes;  // RLIMIT_NPROC for the program's user: the program itself and its threads
};

void PrintTo(const ThreadLimit& limit, std::ostream* out) { *out << limit.name; }

class ProcessLimit : public Limits, public testing::WithParamInterface<ThreadLimit> {};

// Root is exempt from the limit: the program runs as a user id of its own (which owns nothing
// else, so the limit counts exactly its threads), through setpriv, with prlimit setting the limit.
TEST_P(ProcessLimit, TheProgramRunsWithTheThreadsItGets) {
  const int processes = GetParam().processes;
  if (processes >= CoresAllowed()) GTEST_SKIP() << "the limit is not below the " << CoresAllowed() << " cores here";
  e2e::DemoRun run(Display(), CELSHADE_BINARY, SHADER_SOURCE);
  std::vector<std::string> wrapper = {"/usr/bin/prlimit", "--nproc=" + std::to_string(processes)};
  if (geteuid() == 0) {
    const std::string user = std::to_string(100000 + getpid());
    ASSERT_EQ(chown(run.directory().c_str(), 100000 + getpid(), 100000 + getpid()), 0);
    wrapper.insert(wrapper.begin(), {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups"});
  } else if (processes > 1) {
    GTEST_SKIP() << "needs root to run the program as a user of its own";
  }
  std::vector<std::string> environment;
#if defined(__SANITIZE_ADDRESS__)
  // The leak check at exit runs on a thread of its own, which a limit of one forbids.
  if (processes == 1) {
    const char* options = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (options ? options : "") + ":detect_leaks=0");
  }
#endif
  ASSERT_TRUE(run.StartThrough(wrapper, environment));
  const auto window = run.PassDialog();
  ASSERT_TRUE(window) << run.Describe();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(EndWithEscape(run, *window), 0) << run.Describe();
  EXPECT_TRUE(run.LogEndsWith("<-> Exiting...")) << run.Describe();
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessLimit,
                         testing::Values(ThreadLimit{"NoThreadAtAll", 1}, ThreadLimit{"TwoThreads", 3},
                                         ThreadLimit{"HalfTheCores", std::max(2, CoresAllowed() / 2)}),
                         [](const testing::TestParamInfo<ThreadLimit>& info) { return std::string(info.param.name); });

// ---- Too little address space --------------------------------------------------------------------

struct AddressSpace {
  const char* name;
  int megabytes;
};

void PrintTo(const AddressSpace& space, std::ostream* out) { *out << space.name; }

class AddressSpaceLimit : public Limits, public testing::WithParamInterface<AddressSpace> {};

// "1024 x 768" and "16x" in the dialog's own units. Which step runs out depends on the machine (its
// thread count, the allocator); whatever it is, the run ends in order: a start-up that fails says
// so with status 1, a frame loop that cannot present says so and shuts down with status 1, or the
// run goes on until Escape.
TEST_P(AddressSpaceLimit, AtTheLargestModeAndLevelTheRunEndsInOrder) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit here leaves";
#endif
  e2e::DemoRun run(Display(), CELSHADE_BINARY, SHADER_SOURCE);
  ASSERT_TRUE(run.StartThrough({"/usr/bin/prlimit", "--as=" + std::to_string(int64_t{GetParam().megabytes} << 20)}));
  const auto window = run.PassDialog({{50, 67}, {180, 160}});
  int status = -1;
  if (window) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    status = EndWithEscape(run, *window);
  } else {
    status = run.Exit(20).value_or(-1);
  }
  ASSERT_TRUE(status == 0 || status == 1) << run.Describe();
  const bool startUpFailed =
      run.LogEndsWith("<!> Direct3D Initiation Failed") || run.LogEndsWith("<!> Demo Initiation Failed");
  const bool framesLost = run.LogHas("<!> Unable to present frames - out of memory");
  if (status == 0 || framesLost) {
    EXPECT_TRUE(run.LogEndsWith("<-> Exiting...")) << run.Describe();
  } else {
    EXPECT_TRUE(startUpFailed) << run.Describe();
  }
  EXPECT_EQ(status == 1, startUpFailed || framesLost) << run.Describe();
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressSpaceLimit,
                         testing::Values(AddressSpace{"TooLittleForTheDevice", 200},
                                         AddressSpace{"TooLittleForTheFrames", 700},
                                         AddressSpace{"Enough", 1200}),
                         [](const testing::TestParamInfo<AddressSpace>& info) { return std::string(info.param.name); });

// ---- A FIFO where the log should be --------------------------------------------------------------

// The log's first line comes before the dialog: an open that waited for a reader would never let
// the dialog show.
TEST_F(Limits, AFifoNamedLikeTheLogIsNoLogAndHoldsNothingUp) {
  e2e::DemoRun run(Display(), CELSHADE_BINARY, SHADER_SOURCE);
  const std::filesystem::path log = run.directory() / "Error Log.txt";
  ASSERT_EQ(mkfifo(log.c_str(), 0666), 0);
  ASSERT_TRUE(run.Start());
  const auto window = run.PassDialog();
  ASSERT_TRUE(window) << run.Describe();
  EXPECT_EQ(EndWithEscape(run, *window), 0) << run.Describe();
  EXPECT_TRUE(std::filesystem::is_fifo(log));
}

}  // namespace
