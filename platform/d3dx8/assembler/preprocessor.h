// The C-style preprocessor in front of the shader assembler: line splicing, comments (; // and
// /* */), #define with and without arguments, #undef, #ifdef/#ifndef/#if/#else/#endif (#if takes
// a number or defined(NAME), optionally negated), #include "file" and <file> relative to the
// including file (16 levels at most), #line, #error, and #pragma, which is ignored. The # and ##
// operators are not supported, and a macro's arguments must lie on its logical line. Its output
// is one logical line per statement with its origin.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3dx8/assembler/diagnostics.h"

namespace d3dx {

constexpr size_t kMaxSourceBytes = size_t{1} << 20;  // per file, and per memory source

struct SourceLine {
  std::string text;  // comments removed, macros expanded
  int file;
  int line;
};

// Reads a whole file of at most kMaxSourceBytes; false (with a message) when it cannot.
bool ReadSourceFile(const std::string& path, std::string* text, std::string* error);

class Preprocessor {
 public:
  explicit Preprocessor(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

  // Processes one source. directory is where its relative #includes are looked up ("" for the
  // working directory). Appends the active lines to out; errors go to the diagnostics.
  void Run(std::string_view text, const std::string& name, const std::string& directory,
           std::vector<SourceLine>* out);

 private:
  struct Macro {
    bool functionLike = false;
    std::vector<std::string> parameters;
    std::string body;
  };
  struct Conditional {
    bool active;        // lines in the current branch are kept
    bool parentActive;  // the enclosing region is kept
    bool taken;         // some branch so far was active
    bool seenElse;
  };

  // Where the lines being read are reported: #line changes both.
  struct Origin {
    int file;
    int delta;  // reported line = physical line + delta
  };

  void Process(std::string_view text, int file, const std::string& directory, int depth,
               std::vector<SourceLine>* out);
  void Directive(std::string_view line, int physicalLine, Origin* origin, const std::string& directory, int depth,
                 std::vector<Conditional>* conditionals, std::vector<SourceLine>* out);
  void Include(std::string_view argument, int file, int line, const std::string& directory, int depth,
               std::vector<SourceLine>* out);
  // Replaces macros in text; false with expandError_ set when expansion goes wrong.
  bool Expand(std::string_view text, std::vector<std::string>* disabled, int depth, std::string* out);
  bool Evaluate(std::string_view expression, bool* value);
  void Define(std::string_view rest, int file, int line);

  Diagnostics& diagnostics_;
  std::map<std::string, Macro, std::less<>> macros_;
  size_t totalBytes_ = 0;   // source bytes read, includes counted each time
  size_t outputBytes_ = 0;  // expanded text handed on
  const char* expandError_ = "";
};

}  // namespace d3dx
