// Statements of the vs.1.x assembly language: the version, instructions and def, and the token
// stream and constants they produce.
#include <cctype>
#include <string>
#include <string_view>

#include "platform/d3d8/vertex/shader/vertex_shader.h"
#include "platform/d3d8/vs_isa/opcodes.h"
#include "platform/d3dx8/assembler/assembler.h"
#include "platform/d3dx8/assembler/operands.h"

namespace d3dx {

namespace {

using namespace d3d8::shader;

// vs.1.0, vs.1.1 and the later spellings vs_1_0, vs_1_1.
bool IsVersionStatement(const std::string& lower) {
  // Only the prefix is tested: vs.2.0 or ps.1.1 also counts as a version statement, so that
  // Version can name the problem.
  return lower.rfind("vs.", 0) == 0 || lower.rfind("vs_", 0) == 0 || lower.rfind("ps.", 0) == 0 ||
         lower.rfind("ps_", 0) == 0;
}

// Turns the preprocessed lines of one shader into a token stream and a list of constants, both
// appended to shader_. Line takes the source lines in order and hands each to Statement, which
// appends the line's tokens or returns an error; Line reports that error and reading goes on.
// Finish comes after the last line, ends the stream and has the whole function validated. The
// object holds the state of a single shader, such as whether a version or an instruction has been
// seen, so it cannot be reused for another.
class Assembler {
 public:
  Assembler(DWORD flags, Diagnostics& diagnostics, AssembledShader* shader)
      : flags_(flags), diagnostics_(diagnostics), shader_(shader) {}

  void Line(const SourceLine& line) {
    std::string error;
    if (!Statement(line, &error)) diagnostics_.Error(line.file, line.line, error);
    // The position is kept for failed lines too, because Finish reports what it cannot tie to an
    // instruction at the last line read.
    lastFile_ = line.file;
    lastLine_ = line.line;
  }

  void Finish() {
    if (!versionSeen_) {
      diagnostics_.Error(lastFile_, lastLine_, "missing version statement (vs.1.0 or vs.1.1)");
      return;
    }
    shader_->function.push_back(kEndToken);
    // A refused instruction has left no tokens, so after an error the validator would judge a
    // function that differs from the source.
    if (diagnostics_.failed() || (flags_ & D3DXASM_SKIPVALIDATION)) return;
    int instruction = -1;
    const char* message = "";
    if (FAILED(ValidateFunction(shader_->function.data(), shader_->function.size(), &instruction, &message))) {
      // The validator's number is used as an index into instructionLines_, which has one entry per
      // emitted instruction. If it is still -1 or past the end, the last line read is named
      // instead.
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
    if (IsVersionStatement(lower)) return Version(lower, error);
    std::vector<Token> tokens;
    if (!Lex(text, &tokens, error)) return false;
    if (tokens.empty()) return true;
    // The line that triggers this is not assembled itself. Setting versionSeen_ lets the following
    // lines through and keeps Finish from reporting the missing version again.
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
    // Without an underscore the length is npos and base is the whole mnemonic. mov_sat gives the
    // base mov, and its _sat is refused below, after the base itself has been looked up.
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
    if (info == nullptr && base != "def") {
      *error = "unknown instruction '" + std::string(tokens[0].text) + "'";
      return false;
    }
    if (underscore != std::string::npos) {
      *error = "instruction modifier " + mnemonic.substr(underscore) + " is not allowed in vertex shaders";
      return false;
    }
    OperandParser parser(tokens, version11_);
    std::vector<OperandRange> operands;
    if (!parser.SplitOperands(1, &operands)) {
      *error = "empty operand";
      return false;
    }
    if (base == "def") return Def(parser, operands, error);
    // info can be null only for def, which has returned by now.
    const size_t expected = info->opcode == kOpNop ? 0 : 1 + info->sources;
    if (operands.size() != expected) {
      *error = std::string(info->name) + " takes " + std::to_string(expected) + " operand" +
               (expected == 1 ? "" : "s") + ", " + std::to_string(operands.size()) + " given";
      return false;
    }
    DWORD params[4] = {};
    Register registers[4];
    for (size_t k = 0; k < operands.size(); ++k) {
      const bool ok = k == 0 ? parser.ParseDestination(operands[k], &params[k], &registers[k], error)
                             : parser.ParseSource(operands[k], &params[k], &registers[k], error);
      if (!ok) return false;
    }
    // expected > 0 leaves out nop, for which registers[0] was never filled in.
    if (expected > 0 && registers[0].type == kRegAddr) {
      if (info->opcode != kOpMov) {
        *error = "only mov can load a0";
        return false;
      }
      if (((params[0] & kWriteMaskBits) >> kWriteMaskShift) != 0x1) {
        *error = "a0 must be written as a0.x";
        return false;
      }
    }
    // Nothing is appended until all checks have passed, so a refused instruction leaves the stream
    // unchanged and does not yet rule out a later def.
    instructionsSeen_ = true;
    shader_->function.push_back(info->opcode);
    shader_->function.insert(shader_->function.end(), params, params + expected);
    // This keeps the address of the caller's SourceLine, so the vector given to AssembleLines must
    // not change before Finish has run.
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
    // The vs.1.1 token goes in before the text is checked, so that after a refused version the
    // stream still starts with a version token. An accepted version overwrites it.
    shader_->function.push_back(kVersion11);
    if (lower[0] == 'p') {
      *error = "pixel shaders are not supported (vs.1.0 and vs.1.1 only)";
      return false;
    }
    const char separator = lower[2];
    // Both separators must agree: vs.1.0 and vs_1_0 pass, vs.1_0 does not.
    if (lower.size() == 6 && lower[3] == '1' && lower[4] == separator && (lower[5] == '0' || lower[5] == '1')) {
      version11_ = lower[5] == '1';
      shader_->function.back() = version11_ ? kVersion11 : kVersion10;
      return true;
    }
    if (lower.find_first_of(" \t") != std::string::npos) {
      *error = "the version statement must stand on a line of its own";
      return false;
    }
    *error = "unsupported shader version '" + lower + "' (vs.1.0 and vs.1.1 only)";
    return false;
  }

  bool Def(const OperandParser& parser, const std::vector<OperandRange>& operands, std::string* error) {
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
    if (!parser.ParseSource(operands[0], &param, &reg, error)) return false;
    if (reg.type != kRegConst || (param & (kRelativeBit | kSourceModBits)) ||
        ((param & kSwizzleBits) >> kSwizzleShift) != kIdentitySwizzle) {
      *error = "def needs a plain constant register (c0-c95)";
      return false;
    }
    if (defined_[reg.number]) {
      *error = "c" + std::to_string(reg.number) + " is defined twice";
      return false;
    }
    DWORD values[4];
    // The numbers are collected first, so a bad one leaves the register undefined and the
    // constants unchanged.
    for (int k = 0; k < 4; ++k) {
      if (!parser.ParseFloat(operands[1 + k], &values[k], error)) return false;
    }
    defined_[reg.number] = true;
    // Each def adds five DWORDs: a header for one register, then its four values.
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
    // Stopping here skips Finish as well, so the stream gets no end token and is not validated.
    if (diagnostics.full()) return;
    assembler.Line(line);
  }
  assembler.Finish();
}

}  // namespace d3dx
