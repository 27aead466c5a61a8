/*
 * Runs a program as a child process, tracks its end, and queries X windows by parsing the output
 * of command-line tools. Alive() is the central check: it reaps the child when it has ended and
 * records that in exited_ and status_, which the signalling, waiting and killing methods rely on.
 * The free functions run shell lines with a time limit, and the window search polls them for as
 * long as the program lives. Failures come back as false, an empty optional or a zeroed geometry,
 * not as exceptions of their own.
 */
#include "program_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace e2e {

bool Process::Start(const std::vector<std::string>& argv, const std::filesystem::path& directory,
                    const std::string& display, const std::filesystem::path& output) {
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // The directory changes before the output file is opened and the program executed, so relative
    // paths for either are resolved inside it.
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a path. If it fails, Start has still returned
    // true in the parent, and the failure shows later as exit status 127.
    execv(args[0], args.data());
    _exit(127);
  }
  return true;
}

bool Process::Alive() {
  if (pid_ <= 0 || exited_) return false;
  // A child can be reaped once only. exited_ remembers it, so later calls neither wait for nor
  // signal an id that may have been reused.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  return !exited_;
}

double Process::CpuSeconds() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The fields after the command name, which is in parentheses and may hold spaces.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  // The text starts at field 3, the state, because the first two were cut off with the name.
  // Fields 14 and 15 are user and system time in clock ticks.
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) user = std::stoull(field);
    if (index == 15) system = std::stoull(field);
  }
  // At 100 ticks per second, 150 user and 50 system ticks give 2.0 seconds.
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool Process::Signal(int number) { return Alive() && kill(pid_, number) == 0; }

bool Process::WaitExit(double seconds, int* exitStatus) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // Alive() is asked before the clock, so a limit of 0 still notices a child that has already
  // ended. When the limit passes first, *exitStatus is left untouched.
  while (Alive() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!exited_) return false;
  *exitStatus = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  return true;
}

void Process::Kill() {
  if (Alive()) {
    kill(pid_, SIGKILL);
    // The blocking wait collects the killed child, so no zombie remains and WaitExit can report
    // 128 + 9 = 137.
    waitpid(pid_, &status_, 0);
    exited_ = true;
  }
}

std::optional<std::string> RunCommand(const std::string& display, const std::string& command, int seconds) {
  const std::string line =
      "DISPLAY=" + display + " timeout " + std::to_string(seconds) + " " + command + " 2>/dev/null";
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[4096];
  // Reading to the end before pclose keeps the command from blocking on a full pipe.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  // Any non-zero status discards the output; timeout itself exits with 124 when the limit is
  // reached.
  if (pclose(pipe) != 0) return std::nullopt;
  return output;
}

bool WaitFor(Process& program, const std::function<bool()>& condition, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    // The program may have fulfilled the condition just before it ended, so it is checked one last
    // time and can still yield true.
    if (!program.Alive()) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::optional<unsigned long> FindWindow(Process& program, const std::string& display, const std::string& title,
                                        double seconds) {
  std::optional<unsigned long> found;
  WaitFor(
      program,
      [&] {
        // The title is used as a regular expression between ^ and $, so special characters in it
        // act as a pattern.
        const auto ids = RunCommand(display, "xdotool search --name '^" + title + "$'", 5);
        if (!ids || ids->empty()) return false;
        // xdotool prints one id per line and stoul stops at the first newline, so the first match
        // wins.
        found = std::stoul(*ids);
        return true;
      },
      seconds);
  return found;
}

// xwininfo's absolute position is where the window really is on the screen, inside whatever
// frame a manager reparented it into (xdotool adds the frame's offset once more).
Geometry WindowGeometry(const std::string& display, unsigned long window) {
  Geometry g;
  const auto info = RunCommand(display, "xwininfo -id " + std::to_string(window));
  if (!info) return g;
  std::istringstream in(*info);
  const struct {
    const char* label;
    int Geometry::*field;
  } kFields[] = {{"Absolute upper-left X:", &Geometry::x},
                 {"Absolute upper-left Y:", &Geometry::y},
                 {"Width:", &Geometry::width},
                 {"Height:", &Geometry::height}};
  for (std::string line; std::getline(in, line);) {
    for (const auto& field : kFields) {
      const size_t at = line.find(field.label);
      // "  Width: 640" gives 640, as atoi skips the space. The match is case-sensitive, which
      // keeps "Border width:" from overwriting the width.
      if (at != std::string::npos) g.*field.field = std::atoi(line.c_str() + at + std::strlen(field.label));
    }
  }
  return g;
}

std::optional<FrameExtents> ManagerFrame(const std::string& display, unsigned long window) {
  const auto property = RunCommand(display, "xprop -id " + std::to_string(window) + " _NET_FRAME_EXTENTS");
  FrameExtents frame;
  // All four numbers must be read, in the order left, right, top, bottom; a reply without the
  // property gives fewer.
  if (!property || std::sscanf(property->c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &frame.left,
                               &frame.right, &frame.top, &frame.bottom) != 4) {
    return std::nullopt;
  }
  return frame;
}

}  // namespace e2e
