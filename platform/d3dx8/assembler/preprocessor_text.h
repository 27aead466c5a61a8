// Small text helpers shared by the preprocessor's directive and macro code.
#pragma once

#include <cctype>
#include <string_view>

namespace d3dx {

inline bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
inline bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Takes a leading identifier off s (after blanks); empty when there is none.
inline std::string_view TakeIdentifier(std::string_view* s) {
  *s = Trim(*s);
  size_t n = 0;
  if (!s->empty() && IsIdentifierStart((*s)[0])) {
    while (n < s->size() && IsIdentifierChar((*s)[n])) ++n;
  }
  std::string_view name = s->substr(0, n);
  s->remove_prefix(n);
  return name;
}

}  // namespace d3dx
