// Lexing of one preprocessed line of shader assembly.
#include <cctype>

#include "platform/d3dx8/assembler/operands.h"

namespace d3dx {

// Cuts a line into tokens in one left-to-right pass, taking the longest identifier or number that
// starts at the current character, or else a single punctuation mark. The tokens are views into
// the line passed in, so its storage must outlive them. They keep the source's spelling; Lower
// makes a separate lower-case copy for comparisons.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

namespace {

bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool Lex(std::string_view line, std::vector<Token>* tokens, std::string* error) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
      ++i;
    } else if (IsIdentifierStart(c)) {
      size_t j = i;
      while (j < line.size() && IsIdentifierChar(line[j])) ++j;
      tokens->push_back({TokenKind::kIdentifier, line.substr(i, j - i)});
      i = j;
    } else if (IsDigit(c) || (c == '.' && i + 1 < line.size() && IsDigit(line[i + 1]))) {
      // Also reached at a '.' with a digit behind it: .5 matches no digits here and gets its
      // fraction below, while the '.' of r0.x stays punctuation.
      size_t j = i;
      while (j < line.size() && IsDigit(line[j])) ++j;
      if (j < line.size() && line[j] == '.') {
        ++j;
        while (j < line.size() && IsDigit(line[j])) ++j;
      }
      if (j < line.size() && (line[j] == 'e' || line[j] == 'E')) {
        // k looks ahead past the e and a sign, and j follows only when a digit comes next: 2e-3 is
        // one number, but 2e gives the number 2 and the identifier e.
        size_t k = j + 1;
        if (k < line.size() && (line[k] == '+' || line[k] == '-')) ++k;
        if (k < line.size() && IsDigit(line[k])) {
          while (k < line.size() && IsDigit(line[k])) ++k;
          j = k;
        }
      }
      if (j < line.size() && (line[j] == 'f' || line[j] == 'F')) ++j;
      tokens->push_back({TokenKind::kNumber, line.substr(i, j - i)});
      i = j;
    } else if (std::string_view(",.[]+-()").find(c) != std::string_view::npos) {
      tokens->push_back({TokenKind::kPunctuation, line.substr(i, 1)});
      ++i;
    } else {
      const unsigned char u = static_cast<unsigned char>(c);
      if (std::isprint(u)) {
        *error = std::string("unexpected character '") + c + "'";
      } else {
        static const char kHex[] = "0123456789ABCDEF";
        *error = std::string("unexpected character 0x") + kHex[u >> 4] + kHex[u & 15];
      }
      return false;
    }
  }
  return true;
}

}  // namespace d3dx
