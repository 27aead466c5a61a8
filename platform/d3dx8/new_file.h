// A new file that appears under its name only whole and only where nothing of that name exists:
// the bytes go into a file without a name in the same directory, which gets the name by a hard
// link once everything is written. A link never follows a symbolic link in its place and never
// replaces anything, and a process that dies while writing leaves the name free.
#pragma once

#include <cstddef>

namespace d3dx {

enum class NewFile {
  Written,      // the name holds the bytes
  NameTaken,    // something of that name exists (a file, a directory, a symbolic link)
  Failed,       // the directory cannot be written, or the bytes did not fit
  Unsupported,  // (WriteThroughUnnamedFile only) the file system has no unnamed files
};

// Writes through an unnamed file when the file system has them, through a temporary name beside
// the file's otherwise.
NewFile WriteNewFile(const char* name, const void* bytes, size_t size);

// The two ways, each on its own. The unnamed file (O_TMPFILE) is linked by linkat; the temporary
// file (mkstemp, ".name.XXXXXX" beside it, with the mode a new file would get) by link, and then
// removed. A process that dies while writing the latter leaves the temporary file, never the name.
NewFile WriteThroughUnnamedFile(const char* name, const void* bytes, size_t size);
NewFile WriteThroughTemporaryFile(const char* name, const void* bytes, size_t size);

}  // namespace d3dx
