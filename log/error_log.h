// The diagnostic log "Error Log.txt": emptied by the first line of a run, then one line per call,
// the file opened and closed around every line so that nothing is lost on a crash.
#pragma once

#include <cstdarg>
#include <cstdio>

class ErrorLog {
 public:
  ErrorLog() = default;
  ~ErrorLog() { delete[] fileName; }
  ErrorLog(const ErrorLog&) = delete;
  ErrorLog& operator=(const ErrorLog&) = delete;

  // Stores a copy of the name and creates or empties the file; false when it cannot be opened or
  // is no regular file (a FIFO, a device, a directory), which then takes no line either.
  // Running out of storage for the copy throws std::bad_alloc. Without a call, the first line
  // opens "Error Log.txt" this way (and says on stderr when it cannot); a first line that runs
  // out of storage throws, and the next one tries again.
  bool Open(const char* name);

  // "<-> ", "<!> " and "<#> " lines: the printf-style text after the marker, ended by CR LF.
  // A line that cannot be written is dropped silently.
  void Message(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A line holding only CR LF.
  void BlankLine();

  // The text of the latest error line (cut at 255 bytes), kept even when the file could not take
  // it; empty before the first.
  const char* LastError() const { return lastError; }

 private:
  // Opens the file for one line, the run's log first when nothing is open yet (false when it
  // cannot be opened); EndLine ends and closes it.
  bool BeginLine();
  void EndLine();
  // Appends the four-byte marker, the expanded text and the line end to the open file.
  void WriteLine(const char* marker, const char* format, va_list arguments);

  char* fileName = nullptr;  // owned copy of the name given to Open; null before
  FILE* file = nullptr;      // open only while a line is written
  char lastError[256] = {};  // see LastError
};
