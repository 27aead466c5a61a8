#include "log/error_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

const char kLogFileName[] = "Error Log.txt";

// The log file opened for writing, created if missing: only a regular file is a log. The open
// never waits (a FIFO without a reader, a device that would block); a FIFO, a device or a
// directory of that name gives none (errno EINVAL when the open itself succeeded).
FILE* OpenLogFile(const char* name, int flags, const char* mode) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0666);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  FILE* file = fdopen(fd, mode);
  if (!file) close(fd);
  return file;
}

// POSIX streams have no text mode, so the line feeds a Windows text stream would expand are
// expanded here: every '\n' goes out as CR LF.
void WriteTranslated(FILE* file, const char* text, size_t length) {
  const char* end = text + length;
  while (text < end) {
    const char* lineFeed = static_cast<const char*>(std::memchr(text, '\n', end - text));
    const char* stop = lineFeed ? lineFeed : end;
    std::fwrite(text, 1, stop - text, file);
    if (!lineFeed) break;
    std::fwrite("\r\n", 1, 2, file);
    text = lineFeed + 1;
  }
}

}  // namespace

bool ErrorLog::Open(const char* name) {
  delete[] fileName;
  fileName = nullptr;
  size_t length = std::strlen(name);
  char* copy = new char[length + 1];
  std::memcpy(copy, name, length + 1);
  fileName = copy;

  file = OpenLogFile(fileName, O_TRUNC, "wb");
  if (!file) return false;
  std::fclose(file);
  file = nullptr;
  return true;
}

bool ErrorLog::BeginLine() {
  if (!fileName) {
    // The run's first line empties the file; a run without it goes on without its log, and the
    // user hears of it once, here.
    errno = 0;
    if (!Open(kLogFileName)) {
      const int reason = errno;
      std::fprintf(stderr, "celshade: cannot write \"%s\" in the working directory%s%s; running without it\n",
                   kLogFileName, reason ? ": " : "", reason ? std::strerror(reason) : "");
    }
  }
  file = OpenLogFile(fileName, O_APPEND, "ab");  // line ends are written explicitly
  return file != nullptr;
}

void ErrorLog::EndLine() {
  std::fwrite("\r\n", 1, 2, file);
  std::fclose(file);
  file = nullptr;
}

void ErrorLog::WriteLine(const char* marker, const char* format, va_list arguments) {
  std::fwrite(marker, 1, 4, file);
  char small[512];
  va_list counting;
  va_copy(counting, arguments);
  int length = std::vsnprintf(small, sizeof small, format, counting);
  va_end(counting);
  if (length >= static_cast<int>(sizeof small)) {
    // Only an unusually long text needs the heap; without storage its text is left out.
    char* large = new (std::nothrow) char[length + 1];
    if (large) {
      std::vsnprintf(large, length + 1, format, arguments);
      WriteTranslated(file, large, length);
      delete[] large;
    }
  } else if (length > 0) {
    WriteTranslated(file, small, length);
  }
  EndLine();
}

// Each line is begun before its arguments are taken, so that a first line which runs out of
// storage leaves no argument list open.
void ErrorLog::Message(const char* format, ...) {
  if (!BeginLine()) return;
  va_list arguments;
  va_start(arguments, format);
  WriteLine("<-> ", format, arguments);
  va_end(arguments);
}

void ErrorLog::Error(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(lastError, sizeof lastError, format, arguments);
  va_end(arguments);
  if (!BeginLine()) return;
  va_start(arguments, format);
  WriteLine("<!> ", format, arguments);
  va_end(arguments);
}

void ErrorLog::Warning(const char* format, ...) {
  if (!BeginLine()) return;
  va_list arguments;
  va_start(arguments, format);
  WriteLine("<#> ", format, arguments);
  va_end(arguments);
}

void ErrorLog::BlankLine() {
  if (!BeginLine()) return;
  EndLine();
}
