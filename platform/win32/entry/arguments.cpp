#include "platform/win32/entry/arguments.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace win32::entry {
namespace {

// The name the messages use: the program is started through a launcher from a private directory,
// so argv[0] is a path the user never typed.
constexpr const char* kName = "celshade";
constexpr const char* kUsage = "Usage: celshade [--help | --version]\n";

constexpr const char* kHelp =
    "\n"
    "A real-time cel-shading demo: a torus lit in three hard bands and outlined in black.\n"
    "It opens the \"Select Screen Mode\" dialog first. Drag with the left mouse button to\n"
    "turn the torus, press F1 to save a screenshot and Escape to quit.\n"
    "\n"
    "It reads the vertex shader celVS.txt from its working directory and writes its log\n"
    "\"Error Log.txt\" and the screenshots screen000.bmp to screen999.bmp there.\n"
    "Started through the installed celshade command, it works in\n"
    "${XDG_DATA_HOME:-~/.local/share}/celshade, which that command creates and\n"
    "gives a copy of the shader.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";

// What was printed must have reached its destination: a full disk or a closed pipe is a failure.
int StatusAfterFlush(std::FILE* out, std::FILE* err) {
  if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
  std::fprintf(err, "%s: write error: %s\n", kName, std::strerror(errno));
  return 1;
}

}  // namespace

std::optional<int> HandleArguments(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  if (argc <= 1) return std::nullopt;
  bool help = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") {
      help = true;
    } else if (argument != "--version") {
      std::fprintf(err, "%s: unknown argument '%s'\n%sTry 'celshade --help' for more.\n", kName, argv[i], kUsage);
      return 2;
    }
  }
  if (help) {
    std::fputs(kUsage, out);
    std::fputs(kHelp, out);
  } else {
    std::fprintf(out, "%s %s\n", kName, CELSHADE_VERSION);
  }
  return StatusAfterFlush(out, err);
}

}  // namespace win32::entry
