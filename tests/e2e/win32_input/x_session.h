// What an end-to-end test of the window system needs: an X display (its own Xvfb when DISPLAY is
// unset), a child program whose output lines it reads, xdotool, and a close request as a window
// manager sends it. Every wait has a time limit and watches that the program is still alive.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

class XSession {
 public:
  XSession();  // uses $DISPLAY, or starts Xvfb on a free display number
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Display() const { return display_; }

  // Runs a command to its end (at most 10 s); true when it exited with status 0.
  bool Run(const std::vector<std::string>& command);
  // Sends WM_DELETE_WINDOW to the top-level X window with this title, as a close box does.
  bool RequestClose(const std::string& title);

 private:
  std::string display_;
  pid_t server_ = -1;
  bool ready_ = false;
};

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& command);
  ~ChildProcess();  // kills the child if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Alive();
  // The next output line, or nothing when the time runs out or the child ends first.
  std::optional<std::string> NextLine(std::chrono::milliseconds limit);
  // Reads lines until one starts with `prefix`; returns it. Lines read on the way are kept in
  // `skipped` when given.
  std::optional<std::string> WaitFor(const std::string& prefix, std::chrono::milliseconds limit,
                                     std::vector<std::string>* skipped = nullptr);
  // The exit status once the child has ended within the limit.
  std::optional<int> Wait(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string buffer_;
  std::optional<int> status_;
};

}  // namespace e2e
