/*
 * Walks a token array from the version token to the end token, looks each opcode up in the shared
 * table and prints one line per instruction. The table's source count decides how many tokens
 * belong to an instruction. Destination and Source print their register through RegisterName and
 * add mask, sign or swizzle. All helpers append to the same string, so after a false return it may
 * hold partial text.
 */
#include "tests/platform/d3dx8/assembler/disassembler.h"

#include "platform/d3d8/vs_isa/opcodes.h"

namespace assembler_test {

namespace {

using namespace d3d8::shader;

bool RegisterName(DWORD token, bool relative, std::string* out) {
  const uint32_t type = (token & kRegTypeMask) >> kRegTypeShift;
  const uint32_t number = token & kRegNumberMask;
  const std::string n = std::to_string(number);
  switch (type) {
    case kRegTemp: *out += "r" + n; return true;
    case kRegInput: *out += "v" + n; return true;
    case kRegConst: *out += relative ? "c[a0.x + " + n + "]" : "c" + n; return true;
    case kRegAddr: *out += "a" + n; return true;
    case kRegRastOut:
      if (number > 2) return false;
      *out += number == 0 ? "oPos" : number == 1 ? "oFog" : "oPts";
      return true;
    case kRegAttrOut: *out += "oD" + n; return true;
    case kRegTexCrdOut: *out += "oT" + n; return true;
    default: return false;
  }
}

bool Destination(DWORD token, std::string* out) {
  if (!RegisterName(token, false, out)) return false;
  const uint32_t mask = (token & kWriteMaskBits) >> kWriteMaskShift;
  if (mask != 0xF) {
    *out += '.';
    for (int c = 0; c < 4; ++c) {
      // Bit 0 is x, so mask 0x9 prints ".xw".
      if ((mask >> c) & 1) *out += "xyzw"[c];
    }
  }
  return true;
}

bool Source(DWORD token, std::string* out) {
  if (((token & kSourceModBits) >> kSourceModShift) == kSourceModNegate) *out += '-';
  if (!RegisterName(token, (token & kRelativeBit) != 0, out)) return false;
  const uint32_t swizzle = (token & kSwizzleBits) >> kSwizzleShift;
  if (swizzle != kIdentitySwizzle) {
    // Shortest form: a trailing run of one letter is what a short swizzle repeats anyway.
    std::string letters;
    // Component c takes bits 2c and 2c+1: 0x1B gives 3, 2, 1, 0, which is "wzyx".
    for (int c = 0; c < 4; ++c) letters += "xyzw"[(swizzle >> (2 * c)) & 3];
    while (letters.size() > 1 && letters[letters.size() - 1] == letters[letters.size() - 2]) letters.pop_back();
    *out += '.' + letters;
  }
  return true;
}

}  // namespace

bool DisassembleShader(const DWORD* tokens, size_t count, std::string* text) {
  text->clear();
  if (count < 2 || (tokens[0] != kVersion10 && tokens[0] != kVersion11)) return false;
  *text += tokens[0] == kVersion10 ? "vs.1.0\n" : "vs.1.1\n";
  size_t i = 1;
  while (i < count) {
    const DWORD token = tokens[i];
    if (token == kEndToken) return true;
    if ((token & 0xFFFFu) == kOpComment && (token & kParamBit) == 0) {
      // Bits 16 to 30 hold the comment's length in tokens; the extra 1 steps over the comment
      // token itself.
      i += 1 + ((token >> 16) & 0x7FFFu);
      continue;
    }
    const OpcodeInfo* info = FindOpcode(token);  // any flag bit makes the opcode unknown
    if (info == nullptr) return false;
    // One destination plus the sources, so mad takes four; nop has neither.
    const size_t params = info->opcode == kOpNop ? 0 : 1 + info->sources;
    // i + params is the last parameter's index, so this keeps the reads below inside the array.
    if (i + params >= count) return false;
    *text += info->name;
    for (size_t p = 0; p < params; ++p) {
      *text += p == 0 ? " " : ", ";
      if (!(p == 0 ? Destination(tokens[i + 1], text) : Source(tokens[i + 1 + p], text))) return false;
    }
    *text += '\n';
    i += 1 + params;
  }
  // The tokens ran out before an end token.
  return false;
}

}  // namespace assembler_test
