// The preprocessor's reading of sources: files, lines and splices, comments, directives and
// conditional regions, includes.
#include "platform/d3dx8/assembler/preprocessor.h"
#include "platform/d3dx8/assembler/preprocessor_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace d3dx {

namespace {

// Reads a source and its includes into one flat list of expanded lines, each with the file and
// line to report. Run starts Process, which joins spliced lines, strips comments, sends '#' lines
// to Directive and expands the others; Directive calls Include, which calls Process again for the
// nested file. Macros and the byte totals are shared by the whole recursion, while conditionals,
// comment state and #line offsets belong to one file. Problems go to the diagnostics and reading
// goes on until these are full or the output limit is passed.
constexpr int kMaxIncludeDepth = 16;
constexpr size_t kMaxTotalBytes = 8 * kMaxSourceBytes;  // all files of one assembly together
constexpr size_t kMaxOutputBytes = 16 * kMaxSourceBytes;  // all expanded lines together

struct LogicalLine {
  int line;  // physical line where it starts
  std::string text;
};

// Splits into lines (LF, CR LF or a lone CR end a line) and splices lines ending in '\'.
std::vector<LogicalLine> SplitLines(std::string_view text) {
  std::vector<LogicalLine> lines;
  int physical = 1;
  bool continued = false;
  size_t i = 0;
  // The <= lets the loop run once for an empty text and once more after a final line break, so
  // there is always at least one line, possibly empty.
  while (i <= text.size()) {
    size_t end = i;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    std::string_view piece = text.substr(i, end - i);
    const bool splice = !piece.empty() && piece.back() == '\\';
    if (splice) piece.remove_suffix(1);
    // A piece after a backslash joins the line before it with nothing in between, and the joined
    // line keeps its first physical number. continued is set only after a push, so lines.back()
    // exists.
    if (continued) {
      lines.back().text.append(piece);
    } else {
      lines.push_back({physical, std::string(piece)});
    }
    continued = splice;
    if (end >= text.size()) break;
    // CR LF counts as one line end; taking it as two would shift the later line numbers.
    i = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    ++physical;
  }
  return lines;
}

// Removes ; and // comments to the end of the line and /* */ comments (which may span lines).
std::string StripComments(std::string_view line, bool* inBlock) {
  std::string out;
  bool inString = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // inBlock is carried from line to line by the caller, while a string ends with its line at the
    // latest.
    if (*inBlock) {
      if (c == '*' && i + 1 < line.size() && line[i + 1] == '/') {
        *inBlock = false;
        ++i;
        out += ' ';
      }
      continue;
    }
    // Inside quotes ; and // are ordinary text, which keeps a path such as "a//b" in an #include
    // whole.
    if (inString) {
      out += c;
      if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
      out += c;
    } else if (c == ';' || (c == '/' && i + 1 < line.size() && line[i + 1] == '/')) {
      break;
    } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
      *inBlock = true;
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// Returns the whole file in text, or false with a message and text empty. Once the open has
// succeeded, failures only clear ok, so that control still reaches the close.
bool ReadSourceFile(const std::string& path, std::string* text, std::string* error) {
  text->clear();
  // Non-blocking, so that a FIFO or a device cannot hold the open up; only regular files are read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open file '" + path + "'";
    return false;
  }
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!ok) {
    *error = "'" + path + "' is not a regular file";
  } else if (static_cast<uint64_t>(info.st_size) > kMaxSourceBytes) {
    *error = "file '" + path + "' is too large (1 MB at most)";
    ok = false;
  }
  char chunk[65536];
  while (ok) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    // A signal interrupted the read before any data came; it is simply repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = "cannot read file '" + path + "'";
      ok = false;
    } else if (got == 0) {
      break;
    } else {
      text->append(chunk, static_cast<size_t>(got));
      if (text->size() > kMaxSourceBytes) {  // it grew while being read
        *error = "file '" + path + "' is too large (1 MB at most)";
        ok = false;
      }
    }
  }
  ::close(fd);
  if (!ok) text->clear();
  return ok;
}

// Entry point for the top-level source at depth 0. Its size counts towards the total that includes
// are checked against.
void Preprocessor::Run(std::string_view text, const std::string& name, const std::string& directory,
                       std::vector<SourceLine>* out) {
  const int file = diagnostics_.AddFile(name);
  totalBytes_ += text.size();
  Process(text, file, directory, 0, out);
}

// Handles one file, appending to out in source order; an include's lines land where its directive
// stood. An #if must be closed in the file that opened it, because the stack is local to this
// call.
void Preprocessor::Process(std::string_view text, int file, const std::string& directory, int depth,
                           std::vector<SourceLine>* out) {
  std::vector<Conditional> conditionals;
  Origin origin{file, 0};
  bool inBlock = false;
  int lastLine = 1;
  for (const LogicalLine& logical : SplitLines(text)) {
    if (diagnostics_.full()) return;
    lastLine = logical.line;
    const bool blockBefore = inBlock;
    // Comments are stripped in inactive regions as well, since a block comment may begin or end
    // there and inBlock has to stay right for the lines that follow.
    const std::string stripped = StripComments(logical.text, &inBlock);
    const std::string_view trimmed = Trim(stripped);
    const bool active = conditionals.empty() || conditionals.back().active;
    // This precedes the test for active, because #else and #endif must be seen in skipped regions
    // too. A '#' on a line that began inside a block comment does not start a directive.
    if (!blockBefore && !trimmed.empty() && trimmed[0] == '#') {
      Directive(trimmed.substr(1), logical.line, &origin, directory, depth, &conditionals, out);
      continue;
    }
    if (!active || trimmed.empty()) continue;
    std::vector<std::string> disabled;
    std::string expanded;
    const int reported = logical.line + origin.delta;
    if (!Expand(trimmed, &disabled, 0, &expanded)) {
      diagnostics_.Error(origin.file, reported, expandError_);
      continue;
    }
    outputBytes_ += expanded.size();
    if (outputBytes_ > kMaxOutputBytes) {
      diagnostics_.Error(origin.file, reported, "expanded source too large (16 MB at most)");
      return;
    }
    // A line whose macros expand to nothing is dropped here.
    if (!Trim(expanded).empty()) out->push_back({std::move(expanded), origin.file, reported});
  }
  // The checks at the end of the file use the last logical line's number, shifted by any #line in
  // force.
  if (inBlock) diagnostics_.Error(origin.file, lastLine + origin.delta, "unterminated /* comment");
  if (!conditionals.empty()) diagnostics_.Error(origin.file, lastLine + origin.delta, "missing #endif");
}

void Preprocessor::Directive(std::string_view line, int physicalLine, Origin* origin, const std::string& directory,
                             int depth, std::vector<Conditional>* conditionals, std::vector<SourceLine>* out) {
  const int reported = physicalLine + origin->delta;
  std::string_view rest = line;
  const std::string_view name = TakeIdentifier(&rest);
  rest = Trim(rest);
  // Read before this directive changes the stack, so for an #if it describes the enclosing region.
  const bool active = conditionals->empty() || conditionals->back().active;
  auto error = [&](std::string_view message) { diagnostics_.Error(origin->file, reported, message); };

  if (name == "ifdef" || name == "ifndef" || name == "if") {
    bool value = false;
    if (name == "if") {
      // A condition in a skipped region is not evaluated, so an unsupported expression there
      // causes no error.
      if (active && !Evaluate(rest, &value)) {
        error("unsupported #if expression");
        value = false;
      }
    } else {
      std::string_view macro = rest;
      const std::string_view identifier = TakeIdentifier(&macro);
      if (identifier.empty() || !Trim(macro).empty()) {
        if (active) error("#ifdef and #ifndef take one macro name");
      }
      value = (macros_.find(identifier) != macros_.end()) == (name == "ifdef");
    }
    // Pushed even after an error or in a skipped region, so that the matching #endif has something
    // to pop. The enclosing state is stored too, which keeps an #else inside a skipped region
    // inactive.
    conditionals->push_back({active && value, active, value, false});
    return;
  }
  if (name == "else") {
    if (conditionals->empty() || conditionals->back().seenElse) {
      error("#else without #if");
      return;
    }
    Conditional& c = conditionals->back();
    c.seenElse = true;
    // The #else part is active when the enclosing region is and the first branch was not taken.
    c.active = c.parentActive && !c.taken;
    c.taken = true;
    return;
  }
  if (name == "endif") {
    if (conditionals->empty()) {
      error("#endif without #if");
      return;
    }
    conditionals->pop_back();
    return;
  }
  // Everything below has effects or reports errors, so it is ignored in skipped regions.
  if (!active) return;
  if (name == "define") {
    Define(rest, origin->file, reported);
  } else if (name == "undef") {
    std::string_view macro = rest;
    const std::string_view identifier = TakeIdentifier(&macro);
    if (identifier.empty()) {
      error("#undef needs a macro name");
      return;
    }
    const auto found = macros_.find(identifier);
    if (found != macros_.end()) macros_.erase(found);
  } else if (name == "include") {
    Include(rest, origin->file, reported, directory, depth, out);
  } else if (name == "line") {
    char* end = nullptr;
    const std::string number(rest);
    const long value = std::strtol(number.c_str(), &end, 10);
    // The upper limit keeps the value, and the offset computed from it, within an int.
    if (end == number.c_str() || value < 0 || value > 1000000000) {
      error("#line needs a line number");
      return;
    }
    std::string_view file = Trim(std::string_view(end));
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"') {
      origin->file = diagnostics_.AddFile(std::string(file.substr(1, file.size() - 2)));
    }
    origin->delta = static_cast<int>(value) - (physicalLine + 1);
  } else if (name == "error") {
    error("#error " + std::string(rest));
  } else if (name == "pragma" || name.empty()) {
    // Pragmas mean nothing to this assembler; a lone '#' is the null directive.
  } else {
    error("unknown preprocessor directive #" + std::string(name));
  }
}

void Preprocessor::Include(std::string_view argument, int file, int line, const std::string& directory, int depth,
                           std::vector<SourceLine>* out) {
  const char close = argument.empty() ? 0 : argument[0] == '"' ? '"' : argument[0] == '<' ? '>' : 0;
  // Three characters are the least for quotes around one character, so name[0] below exists.
  if (close == 0 || argument.size() < 3 || argument.back() != close) {
    diagnostics_.Error(file, line, "#include needs a \"file\" or <file> name");
    return;
  }
  const std::string name(argument.substr(1, argument.size() - 2));
  // The top-level file has depth 0, so a chain of 16 includes is accepted and the next is refused.
  // This also ends a file that includes itself.
  if (depth + 1 > kMaxIncludeDepth) {
    diagnostics_.Error(file, line, "#include nested too deeply (16 levels at most)");
    return;
  }
  // Relative names start from the including file's directory, for the quoted and the <> form
  // alike; an empty directory leaves them to the working directory.
  const std::string path = name[0] == '/' || directory.empty() ? name : directory + "/" + name;
  std::string text;
  std::string failure;
  if (!ReadSourceFile(path, &text, &failure)) {
    diagnostics_.Error(file, line, failure);
    return;
  }
  totalBytes_ += text.size();
  if (totalBytes_ > kMaxTotalBytes) {
    diagnostics_.Error(file, line, "included sources too large (8 MB at most in all)");
    return;
  }
  const int included = diagnostics_.AddFile(path);
  // The nested file gets its own directory, so its includes are resolved beside it.
  Process(text, included, DirectoryOf(path), depth + 1, out);
}

// Accepts any number of '!' before either a defined test, with or without parentheses, or text
// that expands to a single integer. Returns false for other forms and then leaves value alone.
bool Preprocessor::Evaluate(std::string_view expression, bool* value) {
  std::string_view s = Trim(expression);
  bool negate = false;
  while (!s.empty() && s[0] == '!') {
    negate = !negate;
    s = Trim(s.substr(1));
  }
  bool result;
  // The character after the word is checked so that a macro named defined_x is not read as the
  // operator.
  if (s.substr(0, 7) == "defined" && (s.size() == 7 || !IsIdentifierChar(s[7]))) {
    s = Trim(s.substr(7));
    const bool parenthesised = !s.empty() && s[0] == '(';
    if (parenthesised) s.remove_prefix(1);
    const std::string_view name = TakeIdentifier(&s);
    s = Trim(s);
    if (parenthesised) {
      if (s.empty() || s[0] != ')') return false;
      s.remove_prefix(1);
    }
    if (name.empty() || !Trim(s).empty()) return false;
    result = macros_.find(name) != macros_.end();
  } else {
    std::vector<std::string> disabled;
    std::string expanded;
    if (!Expand(s, &disabled, 0, &expanded)) return false;
    const std::string number(Trim(expanded));
    char* end = nullptr;
    // Base 0 also accepts hexadecimal and octal, so 0x10 is 16 and 010 is 8. Text left after the
    // number is refused, which rules out 1 + 1.
    const long parsed = std::strtol(number.c_str(), &end, 0);
    if (number.empty() || *end != '\0') return false;
    result = parsed != 0;
  }
  *value = result != negate;
  return true;
}

}  // namespace d3dx
