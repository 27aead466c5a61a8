#include "platform/win32/backend/backend.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/window_table.h"

namespace win32::backend {

namespace {
std::unique_ptr<Backend>& Slot() {
  static std::unique_ptr<Backend> active;
  return active;
}
}  // namespace

void Install(std::unique_ptr<Backend> backend) {
  // The old backend takes its native windows with it; the core then forgets their records.
  Slot().reset();
  Slot() = std::move(backend);
  ResetWindowTable();
  ResetMessageQueue();
  ResetInputState();
}

Backend& Active() {
  if (!Slot()) headless::Install();
  return *Slot();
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
