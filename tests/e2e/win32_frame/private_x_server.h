// An Xvfb for this test process alone, with no window manager. The server picks a free display
// number itself (-displayfd), so test processes starting together never race for one.
#pragma once

#include <sys/types.h>

#include <string>

namespace e2e {

class PrivateXServer {
 public:
  PrivateXServer();  // sets DISPLAY to the new server when it came up (10 s at most)
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  bool Ready() const { return !display_.empty(); }

 private:
  pid_t server_ = -1;
  std::string display_;
};

}  // namespace e2e
