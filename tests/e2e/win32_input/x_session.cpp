/*
 * Finds or starts an X server, runs programs against it and reads their output line by line.
 * Processes are started by Spawn and their exit status is collected by Reap, which can succeed
 * only once for a pid. A session that starts its own server publishes it in DISPLAY, and children
 * inherit that variable because Spawn passes on the environment, so the session must be built
 * before the programs that need it. Child output goes from a pipe into a buffer, NextLine cuts
 * lines from that buffer, and WaitFor filters them by prefix.
 */
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Returns the pid, or -1 when the program could not be started. `command` must hold at least the
// program name, which is looked up on PATH. A negative stdoutFd leaves the child writing to the
// caller's own standard output.
pid_t Spawn(const std::vector<std::string>& command, int stdoutFd) {
  std::vector<char*> argv;
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made on descriptor 1 does not carry the close-on-exec flag, so the child keeps its
  // output even when stdoutFd itself closes at exec.
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for the process to end within the limit; its status, or nothing.
std::optional<int> Reap(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // Death by a signal is reported as 128 plus the signal number, as shells do: SIGKILL (9) gives
    // 137.
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Checked after waitpid, so even a limit of 0 asks once. An error, such as a pid that was
    // already collected, gives the same empty result as a timeout.
    if (done < 0 || Clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A window with this title among the root's children (no window manager reparents them).
::Window FindByTitle(::Display* display, const std::string& title) {
  ::Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  ::Window found = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    // Xlib allocates both the name and the child array, so each must go back through XFree.
    if (XFetchName(display, children[i], &name) && name) {
      if (title == name) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

XSession::XSession() {
  // An empty DISPLAY counts as unset. With an existing display server_ stays -1, which tells the
  // destructor to leave the server and the variable alone.
  if (const char* display = std::getenv("DISPLAY"); display && *display) {
    display_ = display;
    ready_ = true;
    return;
  }
  // The server picks a free display itself and writes its number to the pipe, so stale lock
  // files of earlier servers and other tests starting servers at the same time cost nothing.
  int fds[2];
  // Plain pipe without close-on-exec: Xvfb gets the write end by its number and must still hold it
  // after exec.
  if (pipe(fds) != 0) return;
  const int devnull = open("/dev/null", O_WRONLY);
  server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                  devnull);
  close(devnull);
  // With our copy of the write end closed, a server that dies leaves no writer and read returns 0
  // instead of waiting for the deadline.
  close(fds[1]);
  std::string number;
  pollfd readable{fds[0], POLLIN, 0};
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // The number may arrive in pieces, so only the newline marks it complete. Reading "99\n" gives
  // the display ":99".
  while (server_ > 0 && Clock::now() < deadline && number.find('\n') == std::string::npos) {
    if (poll(&readable, 1, 100) <= 0) continue;
    char buffer[16];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;  // the server ended without a display
    number.append(buffer, static_cast<size_t>(got));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) return;
  display_ = ":" + number.substr(0, number.find('\n'));
  setenv("DISPLAY", display_.c_str(), 1);
  ready_ = true;
}

XSession::~XSession() {
  if (server_ > 0) {
    kill(server_, SIGTERM);
    // SIGTERM lets the server remove its lock file and socket; SIGKILL follows only if it has not
    // ended after 5 seconds.
    if (!Reap(server_, std::chrono::seconds(5))) {
      kill(server_, SIGKILL);
      Reap(server_, std::chrono::seconds(5));
    }
    unsetenv("DISPLAY");
  }
}

bool XSession::Run(const std::vector<std::string>& command) {
  const pid_t pid = Spawn(command, -1);
  if (pid < 0) return false;
  const std::optional<int> status = Reap(pid, std::chrono::seconds(10));
  if (!status) {
    // After a timeout the child is killed and collected, so it does not stay behind as a zombie.
    kill(pid, SIGKILL);
    Reap(pid, std::chrono::seconds(5));
    return false;
  }
  return *status == 0;
}

bool XSession::RequestClose(const std::string& title) {
  ::Display* display = XOpenDisplay(display_.c_str());
  if (!display) return false;
  const ::Window window = FindByTitle(display, title);
  if (window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 makes Xlib read the data as longs, which is why the atom and the timestamp go into
    // data.l.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display, window, False, NoEventMask, &event);
    // Flushes the event and waits until the server has processed it, before the connection closes.
    XSync(display, False);
  }
  XCloseDisplay(display);
  // True means that the window was found and asked, not that it has closed.
  return window != 0;
}

ChildProcess::ChildProcess(const std::vector<std::string>& command) {
  int fds[2];
  // Close-on-exec keeps these ends out of other children; a stray copy of the write end would hold
  // back the end of file.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  pid_ = Spawn(command, fds[1]);
  close(fds[1]);
  output_ = fds[0];
}

ChildProcess::~ChildProcess() {
  // Once status_ is set the pid has been collected and the system may reuse it, so it must not be
  // signalled.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    Reap(pid_, std::chrono::seconds(5));
  }
  if (output_ >= 0) close(output_);
}

bool ChildProcess::Alive() {
  if (pid_ <= 0 || status_) return false;
  // A status found here is kept, because waitpid will not give it a second time; Wait returns the
  // stored one.
  status_ = Reap(pid_, std::chrono::milliseconds(0));
  return !status_;
}

std::optional<std::string> ChildProcess::NextLine(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // Buffered lines come first, so they are returned even when the limit is 0 or the child has
    // ended. Text without a closing newline is never returned.
    if (const size_t end = buffer_.find('\n'); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || output_ < 0) return std::nullopt;
    pollfd fd{output_, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(std::min<long>(left.count(), 100)));
    if (ready > 0) {
      char chunk[4096];
      const ssize_t got = read(output_, chunk, sizeof chunk);
      if (got > 0) {
        buffer_.append(chunk, static_cast<size_t>(got));
        continue;
      }
      if (got == 0 && !Alive()) return std::nullopt;  // ended, everything read
    } else if (ready == 0 && !Alive()) {
      continue;  // read what is left, then report the end
    }
  }
}

std::optional<std::string> ChildProcess::WaitFor(const std::string& prefix, std::chrono::milliseconds limit,
                                                 std::vector<std::string>* skipped) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // Each read gets only the time that is left, so skipped lines do not extend the total limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    std::optional<std::string> line = NextLine(left);
    if (!line) return std::nullopt;
    // Matches at position 0 only: for "ready", the line "ready 5" matches and "not ready" does
    // not. Lines passed over are gone from the buffer.
    if (line->rfind(prefix, 0) == 0) return line;
    if (skipped) skipped->push_back(*line);
  }
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  status_ = Reap(pid_, limit);
  return status_;
}

}  // namespace e2e
