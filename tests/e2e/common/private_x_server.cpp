/*
 * Starts an Xvfb child, learns its display number through a pipe, and optionally runs a window
 * manager on it. A non-empty display_ is the sign of success: it is set once the number has
 * arrived and cleared again if the manager fails. Both process ids stay in the object until the
 * destructor stops them, manager first, and removes the manager's home. An id is set to -1 where
 * its process has been reaped early, so that it is not signalled again.
 */
#include "private_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace e2e {

namespace {

void Stop(pid_t child) {
  // kill() with 0 or -1 would address a whole group of processes instead of one child.
  if (child <= 0) return;
  kill(child, SIGTERM);
  for (int i = 0; i < 100; ++i) {  // 5 s, then it is killed outright
    if (waitpid(child, nullptr, WNOHANG) == child) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// Whether a manager has announced itself: the root window names its check window.
bool ManagerAnnounced(const std::string& display) {
  const std::string command = "DISPLAY=" + display + " timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  std::string output;
  char buffer[256];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  // The text is searched because the exit status of xprop is not looked at; a window id appears
  // when the property is set.
  return output.find("window id #") != std::string::npos;
}

}  // namespace

PrivateXServer::PrivateXServer(const std::string& screen, bool setDisplay, const std::string& windowManager) {
  int fds[2];
  if (pipe(fds) != 0) return;
  server_ = fork();
  if (server_ == 0) {
    close(fds[0]);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    // The server gets the number of the pipe's write end as text; the descriptor stays open across
    // exec.
    const std::string fd = std::to_string(fds[1]);
    // -noreset: the server would otherwise reset whenever its last client leaves (between a
    // probe and the program, say) and hang up on a client connecting at that moment.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-br",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's copy closed, read() reports the end of the pipe when the server dies,
  // instead of the loop running to its deadline.
  close(fds[1]);
  std::string number;
  pollfd readable{fds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The number may arrive in pieces, so only the newline shows that it is complete. Polling in 100
  // ms slices keeps the deadline checked.
  while (server_ > 0 && std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
    if (poll(&readable, 1, 100) <= 0) continue;
    char buffer[16];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;  // the server ended without a display
    number.append(buffer, static_cast<size_t>(got));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) return;
  // "99\n" becomes ":99".
  display_ = ":" + number.substr(0, number.find('\n'));
  if (!windowManager.empty() && !StartWindowManager(windowManager)) {
    // The server itself still runs here; server_ keeps its id for the destructor.
    display_.clear();
    return;
  }
  if (setDisplay) setenv("DISPLAY", display_.c_str(), 1);
}

void PrivateXServer::Kill() {
  if (server_ <= 0) return;
  kill(server_, SIGKILL);
  waitpid(server_, nullptr, 0);
  // The destructor then skips the server. display_ keeps its value, so Ready() stays true after a
  // kill.
  server_ = -1;
}

PrivateXServer::~PrivateXServer() {
  Stop(manager_);
  Stop(server_);
  if (!managerHome_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(managerHome_, ignored);
  }
}

bool PrivateXServer::StartWindowManager(const std::string& command) {
  std::string home = (std::filesystem::temp_directory_path() / "celshade-wm-XXXXXX").string();
  if (!mkdtemp(home.data())) return false;
  // Stored before the fork, so the destructor removes the directory even when the manager does not
  // start.
  managerHome_ = home;
  manager_ = fork();
  if (manager_ < 0) return false;
  if (manager_ == 0) {
    // These settings are made in the child, so the test process keeps its own DISPLAY and HOME.
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("HOME", managerHome_.c_str(), 1);
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, STDIN_FILENO);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    execlp(command.c_str(), command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(manager_, nullptr, WNOHANG) == manager_) {
      // waitpid has released the id, and the system may give it to another process.
      manager_ = -1;  // it ended: not installed, or it refused this server
      return false;
    }
    if (ManagerAnnounced(display_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // On a timeout manager_ stays set, which leaves the still running manager to the destructor.
  return false;
}

}  // namespace e2e
