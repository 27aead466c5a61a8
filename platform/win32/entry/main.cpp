// The process start-up code: takes the program's own options, makes sure the program's dialogs
// have a font, turns SIGINT and SIGTERM into a quit message (and ignores SIGPIPE), installs the
// SDL2 window system and calls the program's WinMain with the module handle, as the platform's
// start-up does.
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/backend/backend.h"
#include "platform/win32/backend/sdl.h"
#include "platform/win32/dialog/dialog_manager.h"
#include "platform/win32/entry/arguments.h"
#include "platform/win32/win32.h"

namespace {

// The module handle only has to be a unique non-null value.
char moduleMarker;

std::atomic<bool> endAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The first signal asks the program to end as its close box does, so that it shuts down in order;
// a second one ends the process at once, by the signal's default action once this returns.
// Only async-signal-safe calls here.
void OnEndSignal(int number) {
  if (endAsked.exchange(true)) {
    signal(number, SIG_DFL);
    raise(number);
    return;
  }
  win32::input::QuitRequest();
}

void HandleEndSignals() {
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A write to a display connection the server has closed would end the process by SIGPIPE before
  // the loss is noticed; ignored, the write fails and the lost-display path ends the run in order.
  signal(SIGPIPE, SIG_IGN);
}

// Without any font a dialog would open without a word in it: the start-up stops before.
bool DialogFontsInstalled() {
  const std::vector<std::string> missing = win32::dialog::MissingDialogFonts();
  if (missing.empty()) return true;
  std::string names;
  for (const std::string& name : missing) names += (names.empty() ? "\"" : ", \"") + name + "\"";
  std::fprintf(stderr,
               "%s: no usable font: nothing installed stands in for %s (install a font package such as "
               "fonts-liberation2)\n",
               program_invocation_short_name, names.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = win32::entry::HandleArguments(argc, argv, stdout, stderr)) return *status;
  HandleEndSignals();
  if (!DialogFontsInstalled()) return 1;
  // Only a run without arguments gets here, so WinMain's command line is empty.
  char commandLine[] = "";
  win32::sdl::Install();
  const int result = WinMain(reinterpret_cast<HINSTANCE>(&moduleMarker), nullptr, commandLine, SW_SHOWDEFAULT);
  win32::backend::Install(nullptr);  // closes the window system, in order, before the process ends
  return result;
}
