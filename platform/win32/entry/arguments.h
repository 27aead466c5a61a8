// The options of the program itself, taken before WinMain, which ignores its command line: the
// demo has no run-time settings, so the only arguments are the two that ask about it.
#pragma once

#include <cstdio>
#include <optional>

namespace win32::entry {

// Prints the help for "--help" or the version for "--version" on `out` (exit status 0; 1 when it
// cannot be written) and rejects any other argument with the usage on `err` (exit status 2).
// Returns that exit status when the process should end here, and nothing when there are no
// arguments and the program runs.
std::optional<int> HandleArguments(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace win32::entry
