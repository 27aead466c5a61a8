// The real program as a child process of an end-to-end test, and shell commands against a display.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() { Kill(); }  // a test never leaves its program running

  // Starts argv[0] in the directory (when given) with DISPLAY set, its output into the given file.
  bool Start(const std::vector<std::string>& argv, const std::filesystem::path& directory, const std::string& display,
             const std::filesystem::path& output);
  bool Alive();
  // The processor time the program has used so far, all its threads together.
  double CpuSeconds() const;
  // Sends the signal to the running program; false when it has ended.
  bool Signal(int number);
  // Waits up to the limit for the exit; true with the exit status (128 + signal when killed).
  bool WaitExit(double seconds, int* exitStatus);
  void Kill();

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

// Runs a shell command on the display, bounded by `seconds`; its standard output, or nothing when
// it failed.
std::optional<std::string> RunCommand(const std::string& display, const std::string& command, int seconds = 10);

// A window's position and size in screen pixels: for a program's window, its client area.
struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};
// How far a manager's frame reaches out from a window on each side.
struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

// Polls until the condition holds; false when the time runs out or the program has ended.
bool WaitFor(Process& program, const std::function<bool()>& condition, double seconds);
// The window whose title is exactly `title`, waited for while the program runs.
std::optional<unsigned long> FindWindow(Process& program, const std::string& display, const std::string& title,
                                        double seconds);
Geometry WindowGeometry(const std::string& display, unsigned long window);
// The frame a manager announces around the window (_NET_FRAME_EXTENTS); nothing where none does.
std::optional<FrameExtents> ManagerFrame(const std::string& display, unsigned long window);

}  // namespace e2e
