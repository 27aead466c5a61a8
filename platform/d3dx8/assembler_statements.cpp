// Statement parsing and token emission for the vs.1.x assembly language.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/d3d8/shader/opcodes.h"
#include "platform/d3d8/shader/vertex_shader.h"
#include "platform/d3dx8/assembler.h"

namespace d3dx {

namespace {

using namespace d3d8::shader;

// Assembles preprocessed vs.1.x lines into a token stream and a list of constants. AssembleLines
// feeds the lines to an Assembler, whose Statement handles a version line as raw text and
// otherwise has Lex cut the line into tokens. A StatementParser made for that one line splits the
// operands at commas and turns them into parameter tokens or float bits, and Statement or Def
// appends the result to the shader. Errors travel back as a false return with a message, which
// Line reports with the line's origin. Finish must come last: it adds the end token and runs the
// validator over the whole function.
enum class TokenKind { kIdentifier, kNumber, kPunctuation };

// text is a view into the lexed line, so a token must not outlive that line's string.
struct Token {
  TokenKind kind;
  std::string_view text;
  // Lex makes punctuation tokens exactly one character long, so text[0] exists and is the whole
  // token.
  bool Is(char c) const { return kind == TokenKind::kPunctuation && text[0] == c; }
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Splits a line into identifiers, numbers (1, 0., .5, 1.0f, 2e-3) and single punctuation marks.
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
      // A leading sign is not part of the number: -1.5 comes out as the mark - and the number 1.5,
      // and ParseFloat joins them again.
      size_t j = i;
      while (j < line.size() && IsDigit(line[j])) ++j;
      if (j < line.size() && line[j] == '.') {
        ++j;
        while (j < line.size() && IsDigit(line[j])) ++j;
      }
      if (j < line.size() && (line[j] == 'e' || line[j] == 'E')) {
        // k runs ahead so that an e without digits is not consumed: 2e-3 is one number, while 2ex
        // gives the number 2 and the identifier ex.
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
      // The unsigned copy gives std::isprint and the shift below a value from 0 to 255 even where
      // char is signed.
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

// A register as ParseRegister reads it. For an indexed constant, ParseSource replaces the number
// by the sum of the literals before and inside the brackets.
struct Register {
  uint32_t type = 0;
  uint32_t number = 0;
  bool hasNumber = true;  // false for a bare "c" before [ ]
};

struct ParseError {
  std::string message;
};

// Components named by a mask or swizzle: xyzw or rgba, not mixed. Returns the count, 0 on error.
int Components(std::string_view letters, uint8_t out[4]) {
  if (letters.empty() || letters.size() > 4) return 0;
  // The first letter picks the set and the others must belong to it: bgr gives 2, 1, 0, while xg
  // fails at g. Letters must already be in lower case.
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
  // Six digits at most keep v below 1000000, so the arithmetic cannot overflow. Longer digit
  // strings are refused, even with leading zeros.
  if (digits.empty() || digits.size() > 6) return false;
  uint32_t v = 0;
  for (char c : digits) {
    // This also refuses numbers that Lex accepts with a point, exponent or suffix, so 1.0 cannot
    // serve as a register offset.
    if (!IsDigit(c)) return false;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  *value = v;
  return true;
}

// Parses the operands of one line's tokens. SplitOperands has to succeed first: it yields the
// ranges of token indexes, end not included, that ParseDestination, ParseSource and ParseFloat
// take. The first two build a parameter token and describe its register in reg. version11_ decides
// whether a0 is accepted.
class StatementParser {
 public:
  StatementParser(const std::vector<Token>& tokens, bool version11) : tokens_(tokens), version11_(version11) {}

  // Splits the operands (after the mnemonic) at commas outside brackets.
  bool SplitOperands(size_t first, std::vector<std::pair<size_t, size_t>>* operands) const {
    // A mnemonic alone has no operands, which is no error here; nop depends on it.
    if (first >= tokens_.size()) return true;
    size_t start = first;
    int depth = 0;
    for (size_t i = first; i < tokens_.size(); ++i) {
      if (tokens_[i].Is('[')) ++depth;
      if (tokens_[i].Is(']')) --depth;
      if (tokens_[i].Is(',') && depth == 0) {
        // For mov r0, c[a0.x+1] the tokens are numbered 0 to 10 and the ranges become 1 to 2 and 3
        // to 11.
        operands->push_back({start, i});
        start = i + 1;
      }
    }
    operands->push_back({start, tokens_.size()});
    // Two commas in a row, or one at either end, leave an empty range. Refusing it here lets
    // ParseDestination and ParseSource read tokens_[begin] without a check.
    for (const auto& [begin, end] : *operands) {
      if (begin == end) return false;
    }
    return true;
  }

  // Reads a register name, rejecting modifiers written as a suffix (r0_abs, mov_sat is done
  // by the caller) and registers vs.1.x does not have.
  bool ParseRegister(std::string_view text, bool destination, Register* out, std::string* error) const {
    // Matching is done in lower case, so oPos and OPOS are the same register; messages quote text
    // as it was written.
    const std::string name = Lower(text);
    const size_t underscore = name.find('_');
    if (underscore != std::string::npos) {
      *error = (destination ? "result modifier _" : "source modifier _") + name.substr(underscore + 1) +
               " is not allowed in vertex shaders";
      return false;
    }
    // Reads the digits after prefix and holds them below count. A bare c succeeds with hasNumber
    // false, and the caller must then find an index or refuse it. A bare r fails, because
    // ParseNumber takes no empty string.
    auto numbered = [&](std::string_view prefix, uint32_t type, uint32_t count, const char* range) {
      out->type = type;
      const std::string_view digits = std::string_view(name).substr(prefix.size());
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
    // These three share one register type and differ only in number: oPos is 0, oFog 1 and oPts 2.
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
      // A digit or the end must follow the prefix. Otherwise a word such as color would be
      // reported as a badly numbered constant instead of an unknown register.
      return name.compare(0, prefix.size(), prefix) == 0 &&
             (name.size() == prefix.size() || IsDigit(name[prefix.size()]));
    };
    if (starts("od")) return numbered("od", kRegAttrOut, 2, "oD0-oD1");
    if (starts("ot")) return numbered("ot", kRegTexCrdOut, kTexCoordOutputs, "oT0-oT7");
    if (starts("r")) return numbered("r", kRegTemp, kTempRegisters, "r0-r11");
    if (starts("v")) return numbered("v", kRegInput, kInputRegisters, "v0-v15");
    if (starts("c")) return numbered("c", kRegConst, kConstantRegisters, "c0-c95");
    if (starts("a")) {
      // The number is checked before the version, so a1 is reported as out of range under vs.1.0
      // as well.
      if (!numbered("a", kRegAddr, 1, "a0 only")) return false;
      if (!version11_) {
        *error = "a0 requires vs.1.1";
        return false;
      }
      return true;
    }
    // None of these families is accepted; the chain only picks the message.
    if (starts("s")) *error = "sampler registers (" + std::string(text) + ") do not exist in vertex shaders";
    else if (starts("t")) *error = "texture registers (" + std::string(text) + ") belong to pixel shaders";
    else if (starts("p")) *error = "predicate registers (" + std::string(text) + ") do not exist in vs.1.x";
    else if (starts("b") || starts("i")) *error = "register " + std::string(text) + " does not exist in vs.1.x";
    else *error = "unknown register '" + std::string(text) + "'";
    return false;
  }

  // Reads a register and an optional write mask from a range that must not be empty. Whether a0
  // may be written depends on the instruction, so a0 passes here and Statement checks it.
  bool ParseDestination(size_t begin, size_t end, DWORD* token, Register* reg, std::string* error) const {
    size_t i = begin;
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
    // Without a mask all four components are written, one bit each with x in bit 0.
    uint32_t mask = 0xF;
    if (i < end && tokens_[i].Is('[')) {
      *error = "a destination cannot be addressed relatively";
      return false;
    }
    if (i < end && tokens_[i].Is('.')) {
      ++i;
      uint8_t components[4];
      const std::string letters = i < end ? Lower(tokens_[i].text) : std::string();
      // n is 0 for a missing, misspelt or non-identifier mask alike, and components may be read
      // only up to n.
      const int n = i < end && tokens_[i].kind == TokenKind::kIdentifier ? Components(letters, components) : 0;
      if (letters.find('_') != std::string::npos) {
        *error = "result modifier " + letters.substr(letters.find('_')) + " is not allowed in vertex shaders";
        return false;
      }
      mask = 0;
      for (int k = 0; k < n; ++k) {
        // Strictly rising indexes rule out both repeats and wrong order: .xz gives 0 and 2 and so
        // the mask 0x5, while .yx and .xx are refused.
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
    // Tokens left over in the range are an error, such as the r1 in add r0.x r1, r2, r3.
    if (i < end) {
      *error = "unexpected '" + std::string(tokens_[i].text) + "' after the destination";
      return false;
    }
    if (reg->type == kRegInput || reg->type == kRegConst) {
      *error = "input and constant registers cannot be written";
      return false;
    }
    *token = MakeParam(reg->type, reg->number) | (mask << kWriteMaskShift);
    return true;
  }

  // The part inside [ ]: integer literals and at most one a0.x, joined by + (literals also by -).
  bool ParseIndex(size_t* i, size_t end, int64_t* offset, bool* relative, std::string* error) const {
    // *i comes in at the opening bracket and, on success, ends one past the closing one. *offset
    // already holds the number before the bracket, and literals are added to it: c10[a0.x+3] ends
    // at 13.
    ++*i;  // '['
    int sign = 1;
    // Terms and signs alternate, and expectTerm tells which is due. A sign in front of the first
    // term is therefore refused as unexpected.
    bool expectTerm = true;
    while (*i < end && !tokens_[*i].Is(']')) {
      const Token& t = tokens_[*i];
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
        // The sign test refuses a subtracted address register, as in c[5-a0.x], with the same
        // message as a second one.
        if (*relative || sign < 0) {
          *error = "a0.x can be added only once";
          return false;
        }
        // a0, the point and x are three tokens that must all lie before end. The position then
        // moves on to x, and the common step at the bottom of the loop passes it.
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
      sign = 1;
      ++*i;
    }
    // expectTerm is still set for [] and for a sign with nothing after it, as in [3+]. Reaching
    // end means that the bracket was never closed.
    if (*i >= end || expectTerm) {
      *error = "bad register index";
      return false;
    }
    ++*i;  // ']'
    return true;
  }

  // Reads an optional minus, a register, an optional index and an optional swizzle, in that order,
  // from a range that must not be empty. Def also uses it to read the register it defines.
  bool ParseSource(size_t begin, size_t end, DWORD* token, Register* reg, std::string* error) const {
    size_t i = begin;
    bool negate = false;
    if (tokens_[i].Is('-')) {
      negate = true;
      ++i;
    }
    if (i < end && tokens_[i].kind == TokenKind::kNumber) {
      // A number is refused either way; the look at the next token only picks the message, so 1-r0
      // is named as a complement.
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
      int64_t offset = reg->hasNumber ? reg->number : 0;
      if (!ParseIndex(&i, end, &offset, &relative, error)) return false;
      // Only the constant part can be checked, since a0.x has no value until the shader runs. That
      // part must be in range by itself, so c[a0.x-1] is refused with its offset of -1.
      if (offset < 0 || offset >= kConstantRegisters) {
        *error = "constant register out of range (c0-c95)";
        return false;
      }
      reg->number = static_cast<uint32_t>(offset);
      // The brackets have supplied the number that a bare c lacks; without this the next test
      // would refuse c[5].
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
      // Each component takes two bits, the first in the lowest, and the last letter given fills
      // the rest: .xy becomes x, y, y, y, which is 0x54, and .x repeats x four times.
      for (int k = 0; k < 4; ++k) swizzle |= static_cast<uint32_t>(components[std::min(k, n - 1)]) << (2 * k);
      ++i;
    }
    if (i < end) {
      *error = "unexpected '" + std::string(tokens_[i].text) + "' after a source";
      return false;
    }
    // Only an a0 that stands as the operand itself gets here. The one inside brackets is consumed
    // by ParseIndex and never becomes reg.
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

  // Reads one number of a def with an optional sign and stores the bits of its 32-bit float: -0.5
  // becomes 0xBF000000.
  bool ParseFloat(size_t begin, size_t end, DWORD* bits, std::string* error) const {
    size_t i = begin;
    bool negative = false;
    if (i < end && (tokens_[i].Is('-') || tokens_[i].Is('+'))) {
      negative = tokens_[i].Is('-');
      ++i;
    }
    // Exactly one token may follow the sign. The position is compared first, so tokens_[i] is not
    // read when the range is used up.
    if (i + 1 != end || tokens_[i].kind != TokenKind::kNumber) {
      *error = "def needs four numbers";
      return false;
    }
    std::string text(tokens_[i].text);
    // strtof would stop at the suffix, and the test of *stop below would then refuse 1.0f.
    if (text.back() == 'f' || text.back() == 'F') text.pop_back();
    char* stop = nullptr;
    float value = std::strtof(text.c_str(), &stop);
    if (stop == text.c_str() || *stop != '\0') {
      *error = "bad number '" + std::string(tokens_[i].text) + "'";
      return false;
    }
    if (negative) value = -value;
    *bits = std::bit_cast<DWORD>(value);
    return true;
  }

 private:
  // Held by reference, so the token vector must live as long as the parser; Statement keeps both
  // as locals.
  const std::vector<Token>& tokens_;
  bool version11_;
};

// vs.1.0, vs.1.1 and the later spellings vs_1_0, vs_1_1.
bool IsVersionStatement(const std::string& lower) {
  // The ps prefixes are let through so that Version can refuse them with a message of its own. It
  // also checks what follows the prefix.
  return lower.rfind("vs.", 0) == 0 || lower.rfind("vs_", 0) == 0 || lower.rfind("ps.", 0) == 0 ||
         lower.rfind("ps_", 0) == 0;
}

// Carries the state of one shader from line to line: version11_ sets the rule for a0,
// instructionsSeen_ closes the place for def, and defined_ catches a register defined twice. The
// shader and the diagnostics belong to the caller and must outlive the object.
class Assembler {
 public:
  Assembler(DWORD flags, Diagnostics& diagnostics, AssembledShader* shader)
      : flags_(flags), diagnostics_(diagnostics), shader_(shader) {}

  void Line(const SourceLine& line) {
    std::string error;
    if (!Statement(line, &error)) diagnostics_.Error(line.file, line.line, error);
    // Updated after failures too, so that an error found in Finish has a position to point to.
    lastFile_ = line.file;
    lastLine_ = line.line;
  }

  void Finish() {
    // Reached when the source had no lines, or only blank ones and ones that failed in Lex. The
    // first other line sets versionSeen_ itself, even if the version is missing.
    if (!versionSeen_) {
      diagnostics_.Error(lastFile_, lastLine_, "missing version statement (vs.1.0 or vs.1.1)");
      return;
    }
    shader_->function.push_back(kEndToken);
    // A refused instruction has no tokens in the stream, so validating after an error would judge
    // a function the source does not describe.
    if (diagnostics_.failed() || (flags_ & D3DXASM_SKIPVALIDATION)) return;
    int instruction = -1;
    const char* message = "";
    if (FAILED(ValidateFunction(shader_->function.data(), shader_->function.size(), &instruction, &message))) {
      if (instruction >= 0 && instruction < static_cast<int>(instructionLines_.size())) {
        const SourceLine& at = *instructionLines_[instruction];
        diagnostics_.Error(at.file, at.line, message);
      } else {
        diagnostics_.Error(lastFile_, lastLine_, message);
      }
    }
  }

 private:
  bool Statement(const SourceLine& line, std::string* error) {
    std::string_view text = line.text;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    const std::string lower = Lower(text);
    // Lex would cut vs.1.1 into vs, .1 and .1, so version lines are picked out as raw text first.
    if (IsVersionStatement(lower)) return Version(lower, error);
    std::vector<Token> tokens;
    if (!Lex(text, &tokens, error)) return false;
    // Blank lines are accepted even ahead of the version statement.
    if (tokens.empty()) return true;
    if (!versionSeen_) {
      // Report once, then read on as vs.1.1 so that later lines are still checked.
      versionSeen_ = true;
      version11_ = true;
      shader_->function.push_back(kVersion11);
      *error = "missing version statement (vs.1.0 or vs.1.1 must come first)";
      return false;
    }
    if (tokens[0].Is('+')) {
      *error = "co-issue (+) is not allowed in vertex shaders";
      return false;
    }
    if (tokens[0].Is('(')) {
      *error = "predicated instructions do not exist in vs.1.x";
      return false;
    }
    if (tokens[0].kind != TokenKind::kIdentifier) {
      *error = "expected an instruction";
      return false;
    }
    const std::string mnemonic = Lower(tokens[0].text);
    const size_t underscore = mnemonic.find('_');
    const std::string base = mnemonic.substr(0, underscore);
    if (base == "dcl") {
      *error = "dcl is not part of vs.1.x (inputs come from the declaration)";
      return false;
    }
    if (base == "lrp") {
      *error = "lrp is a pixel shader instruction";
      return false;
    }
    const OpcodeInfo* info = FindMnemonic(base);
    // info may stay null for def, which therefore has to leave through Def before info is used.
    if (info == nullptr && base != "def") {
      *error = "unknown instruction '" + std::string(tokens[0].text) + "'";
      return false;
    }
    if (underscore != std::string::npos) {
      *error = "instruction modifier " + mnemonic.substr(underscore) + " is not allowed in vertex shaders";
      return false;
    }
    StatementParser parser(tokens, version11_);
    std::vector<std::pair<size_t, size_t>> operands;
    if (!parser.SplitOperands(1, &operands)) {
      *error = "empty operand";
      return false;
    }
    if (base == "def") return Def(parser, operands, error);
    // Every instruction but nop is taken to have one destination, so one with two sources needs
    // three operands.
    const size_t expected = info->opcode == kOpNop ? 0 : 1 + info->sources;
    if (operands.size() != expected) {
      *error = std::string(info->name) + " takes " + std::to_string(expected) + " operand" +
               (expected == 1 ? "" : "s") + ", " + std::to_string(operands.size()) + " given";
      return false;
    }
    // These arrays hold a destination and three sources, so sources in the opcode table must not
    // exceed 3.
    DWORD params[4] = {};
    Register registers[4];
    for (size_t k = 0; k < operands.size(); ++k) {
      const auto [begin, end] = operands[k];
      const bool ok = k == 0 ? parser.ParseDestination(begin, end, &params[k], &registers[k], error)
                             : parser.ParseSource(begin, end, &params[k], &registers[k], error);
      if (!ok) return false;
    }
    if (expected > 0 && registers[0].type == kRegAddr) {
      if (info->opcode != kOpMov) {
        *error = "only mov can load a0";
        return false;
      }
      // A missing mask is refused as well, since mov a0, c0 carries the full mask 0xF.
      if (((params[0] & kWriteMaskBits) >> kWriteMaskShift) != 0x1) {
        *error = "a0 must be written as a0.x";
        return false;
      }
    }
    instructionsSeen_ = true;
    shader_->function.push_back(info->opcode);
    shader_->function.insert(shader_->function.end(), params, params + expected);
    // The address is kept, not a copy, so the caller's lines must stay in place until Finish.
    // Version and def lines are not entered; the index counts emitted instructions only.
    instructionLines_.push_back(&line);
    return true;
  }

  bool Version(const std::string& lower, std::string* error) {
    if (versionSeen_) {
      *error = "only one version statement, before everything else, is allowed";
      return false;
    }
    versionSeen_ = true;
    version11_ = true;
    // Pushed before the text is checked, so that after a refused version the following lines are
    // still assembled, under the vs.1.1 rules.
    shader_->function.push_back(kVersion11);
    if (lower[0] == 'p') {
      *error = "pixel shaders are not supported (vs.1.0 and vs.1.1 only)";
      return false;
    }
    const char separator = lower[2];
    // Character 4 must repeat the separator at 2: vs_1_1 passes, vs.1_1 does not. The length test
    // also refuses anything after the minor digit.
    if (lower.size() == 6 && lower[3] == '1' && lower[4] == separator && (lower[5] == '0' || lower[5] == '1')) {
      version11_ = lower[5] == '1';
      shader_->function.back() = version11_ ? kVersion11 : kVersion10;
      return true;
    }
    *error = "unsupported shader version '" + lower + "' (vs.1.0 and vs.1.1 only)";
    return false;
  }

  // Expects the register in the first operand and the numbers in the other four. The result goes
  // into shader_->constants; the function stream gets nothing.
  bool Def(const StatementParser& parser, const std::vector<std::pair<size_t, size_t>>& operands,
           std::string* error) {
    if (instructionsSeen_) {
      *error = "def must come before the first instruction";
      return false;
    }
    if (operands.size() != 5) {
      *error = "def takes a constant register and four numbers";
      return false;
    }
    DWORD param;
    Register reg;
    if (!parser.ParseSource(operands[0].first, operands[0].second, &param, &reg, error)) return false;
    // ParseSource accepts more than def allows, so a relative index, a minus or a changed swizzle
    // is caught here from the bits of param.
    if (reg.type != kRegConst || (param & (kRelativeBit | kSourceModBits)) ||
        ((param & kSwizzleBits) >> kSwizzleShift) != kIdentitySwizzle) {
      *error = "def needs a plain constant register (c0-c95)";
      return false;
    }
    // ParseSource has kept the number of a constant below kConstantRegisters, so it can index
    // defined_.
    if (defined_[reg.number]) {
      *error = "c" + std::to_string(reg.number) + " is defined twice";
      return false;
    }
    DWORD values[4];
    for (int k = 0; k < 4; ++k) {
      if (!parser.ParseFloat(operands[1 + k].first, operands[1 + k].second, &values[k], error)) return false;
    }
    // Marked only once all four numbers have parsed, so a def that failed does not make a later
    // one for the same register a duplicate.
    defined_[reg.number] = true;
    // One header token for a single register goes in front of the four values, five DWORDs per
    // def.
    shader_->constants.push_back(D3DVSD_CONST(reg.number, 1));
    shader_->constants.insert(shader_->constants.end(), values, values + 4);
    return true;
  }

  DWORD flags_;
  Diagnostics& diagnostics_;
  AssembledShader* shader_;
  bool versionSeen_ = false;
  bool version11_ = true;
  bool instructionsSeen_ = false;
  bool defined_[kConstantRegisters] = {};
  std::vector<const SourceLine*> instructionLines_;
  int lastFile_ = 0;
  int lastLine_ = 1;
};

}  // namespace

void AssembleLines(const std::vector<SourceLine>& lines, DWORD flags, Diagnostics& diagnostics,
                   AssembledShader* shader) {
  Assembler assembler(flags, diagnostics, shader);
  for (const SourceLine& line : lines) {
    // Once full() is true the remaining lines are left unread and Finish is not called, so the
    // function has no end token.
    if (diagnostics.full()) return;
    assembler.Line(line);
  }
  assembler.Finish();
}

}  // namespace d3dx
