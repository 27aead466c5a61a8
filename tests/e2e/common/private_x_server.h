// An Xvfb for this test process alone, with no window manager. The server picks a free display
// number itself (-displayfd), so test processes starting together never race for one.
#pragma once

#include <sys/types.h>

#include <string>

namespace e2e {

class PrivateXServer {
 public:
  // Starts Xvfb with one screen ("WIDTHxHEIGHTxDEPTH") and waits for it (10 s at most); with
  // setDisplay, DISPLAY names it from then on.
  explicit PrivateXServer(const std::string& screen = "1280x1024x24", bool setDisplay = true);
  ~PrivateXServer();  // ends the server
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  bool Ready() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }  // ":N", empty when it did not come up

 private:
  pid_t server_ = -1;
  std::string display_;
};

}  // namespace e2e
