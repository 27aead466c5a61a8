// The diagnostic log "Error Log.txt": emptied once per run, then one line per call, the file
// opened and closed around every line so that nothing is lost on a crash.
#pragma once

#include <cstdio>

class ErrorLog {
 public:
  // The process-wide log; the first call empties "Error Log.txt".
  static ErrorLog& Instance();

  // Stores a copy of the name and creates or empties the file; false when it cannot be opened.
  bool Open(const char* name);

  // "<-> ", "<!> " and "<#> " lines: the printf-style text after the marker, ended by CR LF.
  void Message(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A line holding only CR LF.
  void BlankLine();

  char* fileName;  // owned copy of the name given to Open; null before
  FILE* file;      // open only while a line is written
};
