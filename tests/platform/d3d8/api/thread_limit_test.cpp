// A process limit below the worker count the device asks for (RLIMIT_NPROC, as containers on
// many-core hosts set it): the device is created with the threads the system starts, draws the
// same image, and a later device that asks for more workers than that never aborts either.
//
// Each case runs in a child process of its own with a real limit. Root is exempt from the limit,
// so the child of a root test takes a user id nobody else has; other users share the limit with
// all their processes, so for them only the case where no thread at all may start is exact. This
// executable holds nothing but these cases, so that it has no threads of its own when it forks.
#include <dirent.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tests/platform/d3d8/api/device_fixture.h"
#include "tests/support/d3d8/fake_environment.h"

namespace d3d8_test {
namespace {

// What the child saw.
struct Outcome {
  int threadsBefore = 0;  // the process's own (a sanitizer may have some), which count too
  HRESULT created = E_FAIL;
  int threadsAfterCreation = 0;
  uint64_t imageHash = 0;
  HRESULT widened = E_FAIL;  // a second device that asks for 16 workers
  int threadsAfterWidening = 0;
  uint64_t widenedImageHash = 0;
};

int ThreadsOfThisProcess() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return count;
}

int CoresAllowed() {
  cpu_set_t allowed;
  return sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
}

uint64_t Hash(const std::vector<uint32_t>& pixels) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (uint32_t pixel : pixels) hash = (hash ^ pixel) * 1099511628211ull;
  return hash;
}

// Overlapping triangles over many screen tiles, presented; the hash of what the window shows.
uint64_t DrawAndPresent(IDirect3DDevice8* device, HWND window) {
  device->SetVertexShader(kScreenVertexFvf);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  const std::vector<ScreenVertex> triangles = {
      {10, 5, 0.5f, 1, 0xFFFF0000},  {250, 40, 0.2f, 1, 0xFF00FF00}, {30, 190, 0.9f, 1, 0xFF0000FF},
      {240, 180, 0.1f, 1, 0xFFFFFF00}, {5, 60, 0.6f, 1, 0xFF00FFFF}, {200, 2, 0.4f, 1, 0xFFFF00FF}};
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020, 1.0f, 0);
  device->BeginScene();
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, triangles.data(), sizeof(ScreenVertex));
  device->EndScene();
  if (FAILED(device->Present(nullptr, nullptr, nullptr, nullptr))) return 0;
  int width = 0, height = 0;
  return Hash(win32::headless::WindowPixels(window, &width, &height));
}

// In the child: the limit, then a device and a frame; then a device that asks for more workers,
// and its frame.
Outcome RunDevice() {
  Outcome outcome;
  outcome.threadsBefore = ThreadsOfThisProcess();
  win32::headless::Install();
  IDirect3D8* direct3d = Direct3DCreate8(D3D_SDK_VERSION);
  auto sixteenWorkers = std::make_shared<d3d8test::FakeEnvironment>();
  sixteenWorkers->workerThreads = 16;
  IDirect3D8* wider = d3d8::CreateDirect3D(D3D_SDK_VERSION, sixteenWorkers);
  if (direct3d == nullptr || wider == nullptr) return outcome;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "ThreadLimit";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, "ThreadLimit", "limit", WS_POPUP, 0, 0, 256, 192, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOW);
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window);
  IDirect3DDevice8* device = nullptr;
  outcome.created = direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                           D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device);
  if (SUCCEEDED(outcome.created)) {
    outcome.threadsAfterCreation = ThreadsOfThisProcess();
    outcome.imageHash = DrawAndPresent(device, window);
    device->Release();
    device = nullptr;
    outcome.widened = wider->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                          D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device);
    if (SUCCEEDED(outcome.widened)) {
      outcome.threadsAfterWidening = ThreadsOfThisProcess();
      outcome.widenedImageHash = DrawAndPresent(device, window);
      device->Release();
    }
  }
  wider->Release();
  direct3d->Release();
  return outcome;
}

// Runs RunDevice in a child under at most `limit` processes and threads for its user (none:
// unlimited). False with a message when the child could not be set up or did not exit normally.
testing::AssertionResult RunInChild(std::optional<rlim_t> limit, Outcome* outcome) {
  int channel[2];
  if (pipe(channel) != 0) return testing::AssertionFailure() << "no pipe";
  const pid_t child = fork();
  if (child < 0) return testing::AssertionFailure() << "no fork";
  if (child == 0) {
    close(channel[0]);
    if (limit) {
      if (geteuid() == 0) {
        // A user id of its own: its processes are this child alone. Below 2^31, above any real user.
        const uid_t user = 100000 + static_cast<uid_t>(getpid());
        if (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0) {
          _exit(100);
        }
      }
      const rlimit processes{*limit, *limit};
      if (setrlimit(RLIMIT_NPROC, &processes) != 0) _exit(101);
    }
    const Outcome seen = RunDevice();
    const bool written = write(channel[1], &seen, sizeof seen) == static_cast<ssize_t>(sizeof seen);
    _exit(written ? 0 : 102);
  }
  close(channel[1]);
  // The outcome fits the pipe, so the child never waits for this side: wait for its end first.
  int status = 0;
  pid_t ended = 0;
  for (int waited = 0; waited < 3000 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++waited) usleep(10000);
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    close(channel[0]);
    return testing::AssertionFailure() << "child still running after 30 s";
  }
  const ssize_t got = read(channel[0], outcome, sizeof *outcome);
  close(channel[0]);
  if (ended != child) return testing::AssertionFailure() << "child lost";
  if (WIFSIGNALED(status)) return testing::AssertionFailure() << "child killed by signal " << WTERMSIG(status);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return testing::AssertionFailure() << "child exited with " << WEXITSTATUS(status);
  }
  if (got != static_cast<ssize_t>(sizeof *outcome)) return testing::AssertionFailure() << "no outcome";
  return testing::AssertionSuccess();
}

struct Limit {
  const char* name;
  rlim_t processes;  // the child itself counts as one
  bool needsOwnUser;  // exact only for a user with no other processes
};

void PrintTo(const Limit& limit, std::ostream* out) { *out << limit.name; }

class ThreadLimit : public testing::TestWithParam<Limit> {};

TEST_P(ThreadLimit, TheDeviceDrawsWithTheThreadsTheSystemStarts) {
  const Limit& limit = GetParam();
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer starts a thread of its own with the first one, which the counts would include";
#endif
  if (limit.needsOwnUser && geteuid() != 0) GTEST_SKIP() << "needs root to run the child as a user of its own";

  Outcome unlimited;
  ASSERT_TRUE(RunInChild(std::nullopt, &unlimited));
  ASSERT_EQ(unlimited.created, D3D_OK);
  ASSERT_NE(unlimited.imageHash, 0u);
  ASSERT_EQ(unlimited.threadsAfterCreation - unlimited.threadsBefore + 1, CoresAllowed());

  Outcome limited;
  ASSERT_TRUE(RunInChild(limit.processes, &limited));
  ASSERT_EQ(limited.created, D3D_OK);
  // The device's threads, the caller included, within what the limit leaves.
  const int allowed = std::max(1, static_cast<int>(limit.processes) - limited.threadsBefore + 1);
  EXPECT_EQ(limited.threadsAfterCreation - limited.threadsBefore + 1, std::min(CoresAllowed(), allowed));
  EXPECT_EQ(limited.imageHash, unlimited.imageHash);

  // Workers that end give their count back only as they are reaped, so a new set may get fewer.
  EXPECT_EQ(limited.widened, D3D_OK);
  EXPECT_GE(limited.threadsAfterWidening - limited.threadsBefore + 1, 1);
  EXPECT_LE(limited.threadsAfterWidening - limited.threadsBefore + 1, std::min(16, allowed));
  EXPECT_EQ(limited.widenedImageHash, unlimited.imageHash);
}

INSTANTIATE_TEST_SUITE_P(Limits, ThreadLimit,
                         testing::Values(Limit{"NoWorkerMayStart", 1, false}, Limit{"TwoWorkersMayStart", 3, true},
                                         Limit{"FiveWorkersMayStart", 6, true}),
                         [](const testing::TestParamInfo<Limit>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace d3d8_test
