// Operands of vs.1.x statements: register names and ranges, masks, swizzles, negation, the
// forms of c[a0.x + n], and def numbers.
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "platform/d3d8/vertex/shader/vertex_shader.h"
#include "platform/d3d8/vs_isa/opcodes.h"
#include "platform/d3dx8/assembler/operands.h"

namespace d3dx {

using namespace d3d8::shader;

namespace {

// Turns token ranges into the parameter tokens of the function stream. SplitOperands cuts a
// statement into ranges, and ParseDestination, ParseSource or ParseFloat then reads one range
// completely, failing on leftovers. The two register parsers share ParseRegister for names and
// limits, and ParseSource hands brackets to ParseIndex. The parser holds no state between calls
// beyond the token list, which it refers to and does not own, and the version flag that admits a0.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Components named by a mask or swizzle: xyzw or rgba, not mixed. Returns the count, 0 on error.
int Components(std::string_view letters, uint8_t out[4]) {
  if (letters.empty() || letters.size() > 4) return 0;
  // The first letter picks the set for the whole name, so xg fails at the g instead of mixing the
  // two spellings.
  const bool colour = std::string_view("rgba").find(letters[0]) != std::string_view::npos;
  const std::string_view set = colour ? "rgba" : "xyzw";
  for (size_t i = 0; i < letters.size(); ++i) {
    const size_t at = set.find(letters[i]);
    if (at == std::string_view::npos) return 0;
    out[i] = static_cast<uint8_t>(at);
  }
  return static_cast<int>(letters.size());
}

bool ParseNumber(std::string_view digits, uint32_t* value) {
  // Six digits allow at most 999999, so the 32-bit sum cannot overflow. Longer text is refused
  // even when it is leading zeros.
  if (digits.empty() || digits.size() > 6) return false;
  uint32_t v = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return false;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  *value = v;
  return true;
}

}  // namespace

bool OperandParser::SplitOperands(size_t first, std::vector<OperandRange>* operands) const {
  // No tokens after the mnemonic means no operands, which is a success with an empty list.
  if (first >= tokens_.size()) return true;
  size_t start = first;
  int depth = 0;
  for (size_t i = first; i < tokens_.size(); ++i) {
    if (tokens_[i].Is('[')) ++depth;
    if (tokens_[i].Is(']')) --depth;
    // For mov r0, c[a0.x + 1] with first = 1, the comma at token 2 closes [1, 2), and the tail
    // appended after the loop is [3, 11).
    if (tokens_[i].Is(',') && depth == 0) {
      operands->push_back({start, i});
      start = i + 1;
    }
  }
  operands->push_back({start, tokens_.size()});
  // Catches a doubled, leading or trailing comma: after "r0," the tail starts at the token count
  // and is empty. The Parse functions for registers index the first token of a range without a
  // check and rely on this.
  for (const auto& [begin, end] : *operands) {
    if (begin == end) return false;
  }
  return true;
}

// Reads a register name, rejecting modifiers written as a suffix (r0_abs, mov_sat is done
// by the caller) and registers vs.1.x does not have.
bool OperandParser::ParseRegister(std::string_view text, bool destination, Register* out,
                                  std::string* error) const {
  // Matching ignores case, while the messages below quote the text as it was written.
  const std::string name = Lower(text);
  const size_t underscore = name.find('_');
  if (underscore != std::string::npos) {
    *error = (destination ? "result modifier _" : "source modifier _") + name.substr(underscore + 1) +
             " is not allowed in vertex shaders";
    return false;
  }
  // Reads the digits after a family's prefix and checks them against count, the first number out
  // of range. The type is stored before the checks, so out may be partly filled when this fails.
  auto numbered = [&](std::string_view prefix, uint32_t type, uint32_t count, const char* range) {
    out->type = type;
    const std::string_view digits = std::string_view(name).substr(prefix.size());
    // A bare c succeeds with hasNumber cleared and number untouched. The callers must then find an
    // index or report the missing number; other families need their digits here.
    if (digits.empty() && type == kRegConst) {
      out->hasNumber = false;
      return true;
    }
    if (!ParseNumber(digits, &out->number)) {
      *error = "bad register '" + std::string(text) + "'";
      return false;
    }
    if (out->number >= count) {
      *error = "register " + std::string(text) + " out of range (" + range + ")";
      return false;
    }
    return true;
  };
  if (name == "opos" || name == "ofog" || name == "opts") {
    out->type = kRegRastOut;
    out->number = name == "opos" ? 0 : name == "ofog" ? 1 : 2;
    return true;
  }
  if (name == "oc0" || name == "odepth" || name.rfind("oc", 0) == 0) {
    *error = "'" + std::string(text) + "' is a pixel shader output";
    return false;
  }
  // A register family: the prefix, then its number (a bare "c" may be indexed, c[a0.x]).
  const auto starts = [&](std::string_view prefix) {
    // The digit test keeps a longer word that merely begins with a family letter out of that
    // family, so "rate" ends as an unknown register and not as a bad r number.
    return name.compare(0, prefix.size(), prefix) == 0 &&
           (name.size() == prefix.size() || IsDigit(name[prefix.size()]));
  };
  if (starts("od")) return numbered("od", kRegAttrOut, 2, "oD0-oD1");
  if (starts("ot")) return numbered("ot", kRegTexCrdOut, kTexCoordOutputs, "oT0-oT7");
  if (starts("r")) return numbered("r", kRegTemp, kTempRegisters, "r0-r11");
  if (starts("v")) return numbered("v", kRegInput, kInputRegisters, "v0-v15");
  if (starts("c")) return numbered("c", kRegConst, kConstantRegisters, "c0-c95");
  if (starts("a")) {
    // The number is checked before the version, so a1 is reported as out of range in vs.1.0 too.
    if (!numbered("a", kRegAddr, 1, "a0 only")) return false;
    if (!version11_) {
      *error = "a0 requires vs.1.1";
      return false;
    }
    return true;
  }
  if (starts("s")) *error = "sampler registers (" + std::string(text) + ") do not exist in vertex shaders";
  else if (starts("t")) *error = "texture registers (" + std::string(text) + ") belong to pixel shaders";
  else if (starts("p")) *error = "predicate registers (" + std::string(text) + ") do not exist in vs.1.x";
  else if (starts("b") || starts("i")) *error = "register " + std::string(text) + " does not exist in vs.1.x";
  else *error = "unknown register '" + std::string(text) + "'";
  return false;
}

// The range must not be empty. reg and token are meaningful only on success, since reg is filled
// before the later checks and token is written last.
bool OperandParser::ParseDestination(OperandRange range, DWORD* token, Register* reg, std::string* error) const {
  const size_t end = range.second;
  size_t i = range.first;
  if (tokens_[i].Is('-')) {
    *error = "a destination cannot be negated";
    return false;
  }
  if (tokens_[i].kind != TokenKind::kIdentifier) {
    *error = "expected a destination register";
    return false;
  }
  if (!ParseRegister(tokens_[i].text, true, reg, error)) return false;
  ++i;
  if (!reg->hasNumber) {
    *error = "missing register number";
    return false;
  }
  // Without a mask all four components are written.
  uint32_t mask = 0xF;
  if (i < end && tokens_[i].Is('[')) {
    *error = "a destination cannot be addressed relatively";
    return false;
  }
  if (i < end && tokens_[i].Is('.')) {
    ++i;
    uint8_t components[4];
    const std::string letters = i < end ? Lower(tokens_[i].text) : std::string();
    const int n = i < end && tokens_[i].kind == TokenKind::kIdentifier ? Components(letters, components) : 0;
    // Tested before the count, because a name like x_sat also fails as a mask and would otherwise
    // get the less helpful "bad write mask".
    if (letters.find('_') != std::string::npos) {
      *error = "result modifier " + letters.substr(letters.find('_')) + " is not allowed in vertex shaders";
      return false;
    }
    mask = 0;
    for (int k = 0; k < n; ++k) {
      // Strictly rising component numbers rule out both a wrong order and repeats: .xz gives bits
      // 0 and 2, mask 5, while .zx and .xx fail.
      if (k > 0 && components[k] <= components[k - 1]) {
        *error = "write mask components must be in xyzw order, each once";
        return false;
      }
      mask |= 1u << components[k];
    }
    if (n == 0) {
      *error = "bad write mask";
      return false;
    }
    ++i;
  }
  if (i < end) {
    *error = "unexpected '" + std::string(tokens_[i].text) + "' after the destination";
    return false;
  }
  // Sources may use these two types, so the refusal sits here and not in ParseRegister.
  if (reg->type == kRegInput || reg->type == kRegConst) {
    *error = "input and constant registers cannot be written";
    return false;
  }
  *token = MakeParam(reg->type, reg->number) | (mask << kWriteMaskShift);
  return true;
}

// The part inside [ ]: integer literals and at most one a0.x, joined by + (literals also by -).
bool OperandParser::ParseIndex(size_t* i, size_t end, int64_t* offset, bool* relative, std::string* error) const {
  // On entry *i is at the '['; on success it is left just past the ']'. The literals are added to
  // the value already in *offset, so c4[a0.x + 2] ends with offset 6 and relative set.
  ++*i;  // '['
  int sign = 1;
  bool expectTerm = true;
  while (*i < end && !tokens_[*i].Is(']')) {
    const Token& t = tokens_[*i];
    // Terms and joining signs alternate. A sign in first place meets expectTerm still true and is
    // rejected as unexpected, so c[-1] is an error.
    if (!expectTerm) {
      if (!t.Is('+') && !t.Is('-')) {
        *error = "expected + inside [ ]";
        return false;
      }
      sign = t.Is('-') ? -1 : 1;
      expectTerm = true;
      ++*i;
      continue;
    }
    if (t.kind == TokenKind::kNumber) {
      uint32_t value;
      // The lexer also makes numbers of 1.5 and 2f; the digits-only parse turns them away.
      if (!ParseNumber(t.text, &value)) {
        *error = "register offsets must be integers";
        return false;
      }
      *offset += sign * static_cast<int64_t>(value);
    } else if (t.kind == TokenKind::kIdentifier && Lower(t.text) == "a0") {
      if (!version11_) {
        *error = "a0 requires vs.1.1";
        return false;
      }
      // The token has a single relative bit, so it can express neither a second a0.x nor a
      // subtracted one.
      if (*relative || sign < 0) {
        *error = "a0.x can be added only once";
        return false;
      }
      // The component is a token of its own, so a0.x takes three: a0, '.' and x. The bound keeps
      // the lookahead inside this operand.
      if (*i + 2 >= end || !tokens_[*i + 1].Is('.') || Lower(tokens_[*i + 2].text) != "x") {
        *error = "a0 must be used as a0.x";
        return false;
      }
      *relative = true;
      *i += 2;
    } else {
      *error = "unexpected '" + std::string(t.text) + "' inside [ ]";
      return false;
    }
    expectTerm = false;
    // The sign belongs to one term. In c[5 - 2 + 1] it is -1 for the 2 only, giving 4.
    sign = 1;
    ++*i;
  }
  // Covers a missing ']', empty brackets and a sign with no term after it.
  if (*i >= end || expectTerm) {
    *error = "bad register index";
    return false;
  }
  ++*i;  // ']'
  return true;
}

bool OperandParser::ParseSource(OperandRange range, DWORD* token, Register* reg, std::string* error) const {
  const size_t end = range.second;
  size_t i = range.first;
  bool negate = false;
  if (tokens_[i].Is('-')) {
    negate = true;
    ++i;
  }
  // A number can never be a source; the branch only chooses the message. A '-' right after it is
  // taken for the 1-x form.
  if (i < end && tokens_[i].kind == TokenKind::kNumber) {
    if (i + 1 < end && tokens_[i + 1].Is('-')) {
      *error = "the 1-x complement modifier is not allowed in vertex shaders";
    } else {
      *error = "immediate values cannot be operands (use def)";
    }
    return false;
  }
  if (i >= end || tokens_[i].kind != TokenKind::kIdentifier) {
    *error = "expected a source register";
    return false;
  }
  if (!ParseRegister(tokens_[i].text, false, reg, error)) return false;
  ++i;
  bool relative = false;
  if (i < end && tokens_[i].Is('[')) {
    if (reg->type != kRegConst) {
      *error = "only constant registers can be indexed";
      return false;
    }
    // The number in front of the brackets is the starting offset, and a bare c starts at 0.
    int64_t offset = reg->hasNumber ? reg->number : 0;
    if (!ParseIndex(&i, end, &offset, &relative, error)) return false;
    // The sum is checked, not the single terms, so c[100 - 10] is accepted as c90. With a0.x the
    // fixed part alone must lie in range, as the address register's value is unknown here.
    if (offset < 0 || offset >= kConstantRegisters) {
      *error = "constant register out of range (c0-c95)";
      return false;
    }
    reg->number = static_cast<uint32_t>(offset);
    reg->hasNumber = true;
  }
  if (!reg->hasNumber) {
    *error = "missing register number";
    return false;
  }
  uint32_t swizzle = kIdentitySwizzle;
  if (i < end && tokens_[i].Is('.')) {
    ++i;
    const std::string letters = i < end ? Lower(tokens_[i].text) : std::string();
    if (letters.find('_') != std::string::npos) {
      *error = "source modifier " + letters.substr(letters.find('_')) + " is not allowed in vertex shaders";
      return false;
    }
    uint8_t components[4];
    const int n = i < end && tokens_[i].kind == TokenKind::kIdentifier ? Components(letters, components) : 0;
    if (n == 0) {
      *error = "bad swizzle";
      return false;
    }
    swizzle = 0;
    // A short swizzle repeats its last component up to four, two bits each from the lowest up: .yz
    // becomes y, z, z, z, which is 1 + 8 + 32 + 128 = 0xA9.
    for (int k = 0; k < 4; ++k) swizzle |= static_cast<uint32_t>(components[std::min(k, n - 1)]) << (2 * k);
    ++i;
  }
  if (i < end) {
    *error = "unexpected '" + std::string(tokens_[i].text) + "' after a source";
    return false;
  }
  // ParseRegister accepts a0 and the output registers because they are valid destinations, so
  // reading them has to be refused here.
  if (reg->type == kRegAddr) {
    *error = "a0 can only be used as an index, c[a0.x]";
    return false;
  }
  if (reg->type == kRegRastOut || reg->type == kRegAttrOut || reg->type == kRegTexCrdOut) {
    *error = "output registers cannot be read";
    return false;
  }
  *token = MakeParam(reg->type, reg->number) | (relative ? kRelativeBit : 0) | (swizzle << kSwizzleShift) |
           (negate ? kSourceModNegate << kSourceModShift : 0);
  return true;
}

bool OperandParser::ParseFloat(OperandRange range, DWORD* bits, std::string* error) const {
  const size_t end = range.second;
  size_t i = range.first;
  bool negative = false;
  if (i < end && (tokens_[i].Is('-') || tokens_[i].Is('+'))) {
    negative = tokens_[i].Is('-');
    ++i;
  }
  // Exactly one number token must remain after the optional sign, which also rejects an operand
  // that ends at the sign.
  if (i + 1 != end || tokens_[i].kind != TokenKind::kNumber) {
    *error = "def needs four numbers";
    return false;
  }
  std::string text(tokens_[i].text);
  // strtof would stop at the f suffix and fail the full-length check below, so it is removed
  // first.
  if (text.back() == 'f' || text.back() == 'F') text.pop_back();
  char* stop = nullptr;
  float value = std::strtof(text.c_str(), &stop);
  if (stop == text.c_str() || *stop != '\0') {
    *error = "bad number '" + std::string(tokens_[i].text) + "'";
    return false;
  }
  // The sign is its own token and is applied after conversion: -1.0f is read as 1.0, negated, and
  // stored as the bits 0xBF800000.
  if (negative) value = -value;
  *bits = std::bit_cast<DWORD>(value);
  return true;
}

}  // namespace d3dx
