/*
 * Provides tests with a display, child processes whose output is read line by line, and window
 * close requests sent over Xlib. A session borrows the display named in the environment or owns a
 * private server, and children find it through the inherited DISPLAY, so the session must exist
 * before they are spawned. Spawn and Reap carry the process handling for both classes. A child's
 * output flows from a pipe into a buffer, from which whole lines are cut, while its exit status is
 * stored once because a process can be reaped only once.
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

// Returns -1 when the command cannot be started. A negative stdoutFd leaves the child on the
// test's own standard output; unlike execv, posix_spawnp searches PATH.
pid_t Spawn(const std::vector<std::string>& command, int stdoutFd) {
  std::vector<char*> argv;
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate made as standard output does not inherit close-on-exec, so it survives in the
  // child while the original descriptor closes.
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
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The child is checked before the clock, so a limit of 0 still collects one that has ended. A
    // negative result means there is no such child to wait for, and waiting on would be useless.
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
    // The name is allocated by Xlib for each window and must be freed whether it matches or not.
    if (XFetchName(display, children[i], &name) && name) {
      if (title == name) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

bool RequestClose(const std::string& display, unsigned long window) {
  ::Display* connection = XOpenDisplay(display.c_str());
  if (!connection) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
  // Format 32 means the payload is read from data.l, as the two assignments below fill it.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  const Status sent = XSendEvent(connection, window, False, NoEventMask, &event);
  // The event may still sit in Xlib's buffer; XSync sends it and waits until the server has
  // processed it before the connection closes.
  XSync(connection, False);
  XCloseDisplay(connection);
  return sent != 0;
}

XSession::XSession() {
  // An empty DISPLAY counts as unset. A display taken from here is not owned, so server_ stays
  // null and the destructor leaves it alone.
  if (const char* display = std::getenv("DISPLAY"); display && *display) {
    display_ = display;
    return;
  }
  // The default arguments make the server set DISPLAY itself. If it does not come up, its name is
  // empty and Ready() is false.
  server_ = std::make_unique<PrivateXServer>();
  display_ = server_->Display();
}

XSession::~XSession() {
  if (server_) {
    server_.reset();
    // DISPLAY would otherwise name a server that is gone, and a later session would adopt it.
    unsetenv("DISPLAY");
  }
}

bool XSession::Run(const std::vector<std::string>& command) {
  const pid_t pid = Spawn(command, -1);
  if (pid < 0) return false;
  const std::optional<int> status = Reap(pid, std::chrono::seconds(10));
  if (!status) {
    kill(pid, SIGKILL);
    // The killed child is still reaped, so that it does not remain as a zombie.
    Reap(pid, std::chrono::seconds(5));
    return false;
  }
  return *status == 0;
}

bool XSession::RequestClose(const std::string& title) {
  ::Display* connection = XOpenDisplay(display_.c_str());
  if (!connection) return false;
  const ::Window window = FindByTitle(connection, title);
  XCloseDisplay(connection);
  // The qualifier selects the free function, which takes a window id; the member of the same name
  // would hide it.
  return window != 0 && e2e::RequestClose(display_, window);
}

ChildProcess::ChildProcess(const std::vector<std::string>& command) {
  int fds[2];
  // Close-on-exec keeps other spawned children from inheriting the write end, which would hold the
  // pipe open after this child ends.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  pid_ = Spawn(command, fds[1]);
  // The parent's write end must go as well, or the end of the child's output would not be seen.
  close(fds[1]);
  output_ = fds[0];
}

ChildProcess::~ChildProcess() {
  // A stored status means the child has been reaped and its id may belong to another process.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    Reap(pid_, std::chrono::seconds(5));
  }
  if (output_ >= 0) close(output_);
}

bool ChildProcess::Alive() {
  if (pid_ <= 0 || status_) return false;
  status_ = Reap(pid_, std::chrono::milliseconds(0));
  return !status_;
}

std::optional<std::string> ChildProcess::NextLine(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // Buffered lines are served before the limit and the child's state are looked at, so output
    // read earlier is still returned after the child ends.
    if (const size_t end = buffer_.find('\n'); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || output_ < 0) return std::nullopt;
    pollfd fd{output_, POLLIN, 0};
    // Short slices let the child's end be noticed: with 250 ms left and no output, it polls for
    // 100, 100 and about 50 ms.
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
  // One deadline covers all lines, so a child that keeps printing other lines cannot extend the
  // wait.
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    std::optional<std::string> line = NextLine(left);
    if (!line) return std::nullopt;
    // rfind from position 0 can match only at the start, so "size" accepts "size 3" but not "new
    // size 3".
    if (line->rfind(prefix, 0) == 0) return line;
    if (skipped) skipped->push_back(*line);
  }
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
  // Alive() may have reaped the child already, and a second waitpid would find nothing.
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  status_ = Reap(pid_, limit);
  return status_;
}

}  // namespace e2e
