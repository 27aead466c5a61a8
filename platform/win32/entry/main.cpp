// The process start-up code: takes the program's own options, installs the SDL2 window system and
// calls the program's WinMain with the module handle, as the platform's start-up does.
#include <cstdio>
#include <optional>

#include "platform/win32/backend/backend.h"
#include "platform/win32/backend/sdl.h"
#include "platform/win32/entry/arguments.h"
#include "platform/win32/win32.h"

namespace {
// The module handle only has to be a unique non-null value.
char moduleMarker;
}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = win32::entry::HandleArguments(argc, argv, stdout, stderr)) return *status;
  // Only a run without arguments gets here, so WinMain's command line is empty.
  char commandLine[] = "";
  win32::sdl::Install();
  const int result = WinMain(reinterpret_cast<HINSTANCE>(&moduleMarker), nullptr, commandLine, SW_SHOWDEFAULT);
  win32::backend::Install(nullptr);  // closes the window system before static destruction
  return result;
}
