// Macros: #define with and without parameters, and their expansion with rescanning, where a
// macro is not expanded inside its own expansion and every expansion is bounded in size.
#include <algorithm>
#include <cctype>

#include "platform/d3dx8/assembler/preprocessor.h"
#include "platform/d3dx8/assembler/preprocessor_text.h"

namespace d3dx {

namespace {

// Stores macro definitions and rewrites text by them. Define parses the rest of a #define line
// into a Macro and files it in macros_, where Expand looks up the identifiers it meets outside
// numbers. Expand appends to the caller's out and calls itself for two jobs: to expand the
// arguments of a call, and to rescan a replacement while the macro's name is on the disabled list.
// A failure at any level sets expandError_ and unwinds as false; Expand itself reports nothing to
// the diagnostics.
constexpr size_t kMaxExpandedLine = 64 * 1024;
constexpr int kMaxExpansionDepth = 64;

// Replaces each parameter name in body by its argument; false when the result grows too long.
bool Substitute(std::string_view body, const std::vector<std::string>& parameters,
                const std::vector<std::string>& arguments, std::string* result) {
  std::string& out = *result;
  size_t i = 0;
  while (i < body.size()) {
    // The size is tested before each piece, so the result can pass the limit by one identifier,
    // argument or character.
    if (out.size() > kMaxExpandedLine) return false;
    if (IsIdentifierStart(body[i])) {
      size_t j = i;
      while (j < body.size() && IsIdentifierChar(body[j])) ++j;
      const std::string_view name = body.substr(i, j - i);
      const auto found = std::find(parameters.begin(), parameters.end(), name);
      if (found != parameters.end()) {
        // Expand has already expanded the argument; it goes in as plain text and is not searched
        // for parameter names.
        out += arguments[found - parameters.begin()];
      } else {
        out += name;
      }
      i = j;
    } else {
      out += body[i++];
    }
  }
  return true;
}

}  // namespace

void Preprocessor::Define(std::string_view rest, int file, int line) {
  std::string_view after = rest;
  // TakeIdentifier leaves after right behind the name with any blank still in place, which is how
  // F(x) and F (x) are told apart below: the second is a plain macro with the body (x).
  const std::string_view name = TakeIdentifier(&after);
  if (name.empty()) {
    diagnostics_.Error(file, line, "#define needs a macro name");
    return;
  }
  Macro macro;
  // A parameter list must follow the name directly, without a blank.
  if (!after.empty() && after[0] == '(') {
    macro.functionLike = true;
    const size_t close = after.find(')');
    if (close == std::string_view::npos) {
      diagnostics_.Error(file, line, "missing ')' in macro parameter list");
      return;
    }
    std::string_view list = Trim(after.substr(1, close - 1));
    while (!list.empty()) {
      const std::string_view parameter = TakeIdentifier(&list);
      list = Trim(list);
      if (parameter.empty() || (!list.empty() && list[0] != ',')) {
        diagnostics_.Error(file, line, "bad macro parameter list");
        return;
      }
      macro.parameters.emplace_back(parameter);
      if (!list.empty()) {
        list.remove_prefix(1);
        // A comma must be followed by another parameter, so (a,) is refused here. An empty list ()
        // never enters the loop and gives a macro with no parameters.
        if (Trim(list).empty()) {
          diagnostics_.Error(file, line, "bad macro parameter list");
          return;
        }
      }
    }
    after = after.substr(close + 1);
  }
  macro.body = std::string(Trim(after));
  // A second #define of the same name replaces the first.
  macros_[std::string(name)] = std::move(macro);
}

bool Preprocessor::Expand(std::string_view text, std::vector<std::string>* disabled, int depth, std::string* out) {
  if (depth > kMaxExpansionDepth) {
    expandError_ = "macros nested too deeply";
    return false;
  }
  size_t i = 0;
  while (i < text.size()) {
    if (out->size() > kMaxExpandedLine) {
      expandError_ = "macro expansion too long";
      return false;
    }
    const char c = text[i];
    if (IsDigit(c) || (c == '.' && i + 1 < text.size() && IsDigit(text[i + 1]))) {
      // A number, suffix and exponent included, is never a macro name.
      size_t j = i + 1;
      // Taking a sign only after e or E keeps 2e-3 in one piece but ends 2-X at the minus, so X is
      // still looked up.
      while (j < text.size() && (IsIdentifierChar(text[j]) || text[j] == '.' ||
                                 ((text[j] == '+' || text[j] == '-') && (text[j - 1] == 'e' || text[j - 1] == 'E')))) {
        ++j;
      }
      out->append(text.substr(i, j - i));
      i = j;
      continue;
    }
    if (!IsIdentifierStart(c)) {
      out->push_back(c);
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && IsIdentifierChar(text[j])) ++j;
    const std::string_view name = text.substr(i, j - i);
    const auto found = macros_.find(name);
    // With A defined as B and B as A, expanding A gives B, then A again, which is on the list by
    // now and is copied as it stands.
    if (found == macros_.end() || std::find(disabled->begin(), disabled->end(), name) != disabled->end()) {
      out->append(name);
      i = j;
      continue;
    }
    const Macro& macro = found->second;
    std::string replacement;
    if (!macro.functionLike) {
      replacement = macro.body;
      i = j;
    } else {
      size_t k = j;
      while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
      if (k >= text.size() || text[k] != '(') {
        out->append(name);  // a function-like macro's name without arguments stays as it is
        i = j;
        continue;
      }
      // One argument exists from the start and each comma outside nested parentheses adds one, so
      // F(a,(b,c)) yields a and (b,c).
      std::vector<std::string> arguments(1);
      int level = 0;
      bool closed = false;
      for (++k; k < text.size(); ++k) {
        const char a = text[k];
        if (a == ')' && level == 0) {
          closed = true;
          ++k;
          break;
        }
        if (a == '(') ++level;
        if (a == ')') --level;
        if (a == ',' && level == 0) {
          arguments.emplace_back();
        } else {
          arguments.back() += a;
        }
      }
      if (!closed) {
        expandError_ = "missing ')' in macro arguments";
        return false;
      }
      // F() reads as one empty argument. It is dropped only for a macro without parameters; a
      // macro with one parameter receives it as empty text.
      if (macro.parameters.empty() && arguments.size() == 1 && Trim(arguments[0]).empty()) arguments.clear();
      if (arguments.size() != macro.parameters.size()) {
        expandError_ = "wrong number of macro arguments";
        return false;
      }
      // Arguments are expanded before name joins the disabled list. With SQ(x) defined as x*x,
      // SQ(SQ(2)) thus expands its argument to 2*2 and becomes 2*2*2*2.
      for (std::string& argument : arguments) {
        std::string expanded;
        if (!Expand(Trim(argument), disabled, depth + 1, &expanded)) return false;
        argument = std::move(expanded);
      }
      if (!Substitute(macro.body, macro.parameters, arguments, &replacement)) {
        expandError_ = "macro expansion too long";
        return false;
      }
      i = k;
    }
    // The name is disabled only for the rescan and is popped on failure too, so the list goes back
    // to what the caller passed.
    disabled->emplace_back(name);
    const bool ok = Expand(replacement, disabled, depth + 1, out);
    disabled->pop_back();
    if (!ok) return false;
  }
  return true;
}

}  // namespace d3dx
