// What an end-to-end test of the window system needs: an X display (a private server when DISPLAY
// is unset), a child program whose output lines it reads, xdotool, and a close request as a window
// manager sends it. Every wait has a time limit and watches that the program is still alive.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "private_x_server.h"

namespace e2e {

// Asks the window to close the way a window manager's close box does: a WM_PROTOCOLS client
// message carrying WM_DELETE_WINDOW (unlike `xdotool windowclose`, which destroys the window
// outright). False when the display or the window is not there.
bool RequestClose(const std::string& display, unsigned long window);

class XSession {
 public:
  XSession();  // uses $DISPLAY, or a private server of its own, which DISPLAY then names
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool Ready() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }

  // Runs a command to its end (at most 10 s); true when it exited with status 0.
  bool Run(const std::vector<std::string>& command);
  // The same for xdotool with these arguments.
  bool Xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    return Run(arguments);
  }
  // Asks the top-level X window with this title to close, as a close box does.
  bool RequestClose(const std::string& title);

 private:
  std::unique_ptr<PrivateXServer> server_;
  std::string display_;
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
