// The process start-up code: installs the SDL2 window system and calls the program's WinMain with
// the module handle and the command line after the program name, as the platform's start-up does.
#include <string>

#include "platform/win32/backend/backend.h"
#include "platform/win32/backend/sdl.h"
#include "platform/win32/win32.h"

namespace {
// The module handle only has to be a unique non-null value.
char moduleMarker;
}  // namespace

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  win32::sdl::Install();
  const int result = WinMain(reinterpret_cast<HINSTANCE>(&moduleMarker), nullptr, commandLine.data(), SW_SHOWDEFAULT);
  win32::backend::Install(nullptr);  // closes the window system before static destruction
  return result;
}
