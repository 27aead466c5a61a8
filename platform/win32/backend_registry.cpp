// The window layer's process-wide state: the active backend and the core's window records.
#include "platform/win32/backend/backend.h"
#include "platform/win32/headless/headless.h"
#include "platform/win32/window_table.h"

namespace win32 {

namespace {

// Owned in this one place and torn down in one order: the backend first (closing its native
// windows may still look up their records), then the records. Never by static destruction: an
// exit() from anywhere (a library's fatal error path) must not run window-system teardown behind
// the program's back, with records or connections already gone. The process start-up code ends
// it explicitly (backend::Install(nullptr)); what is left at exit is reclaimed with the process.
struct WindowLayer {
  WindowTable table;
  std::unique_ptr<backend::Backend> backend;
};

WindowLayer& Layer() {
  static WindowLayer* const layer = new WindowLayer;
  return *layer;
}

}  // namespace

WindowTable& Table() { return Layer().table; }

void ResetWindowTable() { Layer().table = WindowTable{}; }

}  // namespace win32

namespace win32::backend {

void Install(std::unique_ptr<Backend> backend) {
  // The old backend takes its native windows with it; the core then forgets their records.
  Layer().backend.reset();
  Layer().backend = std::move(backend);
  ResetWindowTable();
  ResetMessageQueue();
  ResetInputState();
}

Backend& Active() {
  if (!Layer().backend) headless::Install();
  return *Layer().backend;
}

namespace {
int& SystemCallDepth() {
  thread_local int depth = 0;
  return depth;
}
}  // namespace

SystemCallScope::SystemCallScope() { ++SystemCallDepth(); }
SystemCallScope::~SystemCallScope() { --SystemCallDepth(); }

bool CallFails(const char* function) { return SystemCallDepth() == 0 && Active().CallFails(function); }

}  // namespace win32::backend
