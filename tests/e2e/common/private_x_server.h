// An Xvfb for this test process alone, bare or with a real window manager on it. The server picks
// a free display number itself (-displayfd), so test processes starting together never race for
// one.
#pragma once

#include <sys/types.h>

#include <ostream>
#include <string>

namespace e2e {

// The managers the tests run under, and where each one's close button sits on its default theme,
// from the top-right corner of the frame it draws.
struct WindowManager {
  const char* command;
  int closeFromRight;
  int closeFromTop;
};
inline constexpr WindowManager kOpenbox{"openbox", 9, 10};
inline constexpr WindowManager kMetacity{"metacity", 18, 18};
inline void PrintTo(const WindowManager& manager, std::ostream* out) { *out << manager.command; }

class PrivateXServer {
 public:
  // Starts Xvfb with one screen ("WIDTHxHEIGHTxDEPTH") and waits for it (10 s at most); with
  // setDisplay, DISPLAY names it from then on. With a window manager ("openbox", "metacity"), the
  // server is ready once the manager has announced itself on the root window; the manager keeps
  // its settings and caches in a home of its own, removed with the server.
  explicit PrivateXServer(const std::string& screen = "1280x1024x24", bool setDisplay = true,
                          const std::string& windowManager = "");
  ~PrivateXServer();  // ends the manager, then the server
  // Ends the server at once (SIGKILL), as a crash of the display would; its clients lose it.
  void Kill();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  bool Ready() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }  // ":N", empty when it did not come up

 private:
  bool StartWindowManager(const std::string& command);

  pid_t server_ = -1;
  pid_t manager_ = -1;
  std::string managerHome_;
  std::string display_;
};

}  // namespace e2e
