// The millisecond tick count: the boot clock, which keeps counting while the machine sleeps, as
// the platform's tick count does.
#include <errno.h>
#include <time.h>

#include "platform/win32/backend/backend.h"

namespace win32::backend {

DWORD BootClockMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms);  // wraps at 2^32, every 49.7 days
}

}  // namespace win32::backend

DWORD timeGetTime() { return win32::backend::Active().TickCount(); }

DWORD GetTickCount() { return win32::backend::Active().TickCount(); }

void Sleep(DWORD milliseconds) {
  timespec request{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&request, &request) == -1 && errno == EINTR) {
  }
}
