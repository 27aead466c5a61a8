// The vs.1.x token vocabulary shared by the shader checker and the D3DX assembler: opcodes with
// their operand counts, register types and sizes, and the bit fields of parameter tokens.
#pragma once

#include <cstdint>
#include <string_view>

namespace d3d8::shader {

enum Opcode : uint32_t {
  kOpNop = 0x00,
  kOpMov = 0x01,
  kOpAdd = 0x02,
  kOpSub = 0x03,
  kOpMad = 0x04,
  kOpMul = 0x05,
  kOpRcp = 0x06,
  kOpRsq = 0x07,
  kOpDp3 = 0x08,
  kOpDp4 = 0x09,
  kOpMin = 0x0A,
  kOpMax = 0x0B,
  kOpSlt = 0x0C,
  kOpSge = 0x0D,
  kOpExp = 0x0E,
  kOpLog = 0x0F,
  kOpLit = 0x10,
  kOpDst = 0x11,
  kOpFrc = 0x13,
  kOpM4x4 = 0x14,
  kOpM4x3 = 0x15,
  kOpM3x4 = 0x16,
  kOpM3x3 = 0x17,
  kOpM3x2 = 0x18,
  kOpExpp = 0x4E,
  kOpLogp = 0x4F,
  kOpComment = 0xFFFE,
  kOpEnd = 0xFFFF,
};

struct OpcodeInfo {
  const char* name;     // lower-case mnemonic
  uint32_t opcode;
  uint8_t sources;      // source parameters after the one destination (nop has neither)
  uint8_t slots;        // instruction slots it costs (macros cost several)
  uint8_t requiredMask; // the only legal write mask, 0 when any mask is legal
  // Matrix macros: rows of src1 read (2 to 4) and the dot product length (3 or 4); 0 otherwise.
  uint8_t matrixRows;
  uint8_t matrixDot;
};

// The vs.1.0/vs.1.1 instructions; null for anything else (lrp, dcl, def, pixel-shader opcodes).
const OpcodeInfo* FindOpcode(uint32_t opcode);
// Looks a mnemonic up by its lower-case name.
const OpcodeInfo* FindMnemonic(std::string_view lowerName);

constexpr uint32_t kVersion10 = 0xFFFE0100u;
constexpr uint32_t kVersion11 = 0xFFFE0101u;
constexpr uint32_t kEndToken = 0x0000FFFFu;

enum RegisterType : uint32_t {
  kRegTemp = 0,
  kRegInput = 1,
  kRegConst = 2,
  kRegAddr = 3,
  kRegRastOut = 4,  // oPos 0, oFog 1, oPts 2
  kRegAttrOut = 5,  // oD0, oD1
  kRegTexCrdOut = 6,
};

// The register files of vs.1.1.
constexpr int kInputRegisters = 16;
constexpr int kConstantRegisters = 96;
constexpr int kTempRegisters = 12;
constexpr int kTexCoordOutputs = 8;
constexpr int kMaxInstructionSlots = 128;

// Parameter token fields.
constexpr uint32_t kParamBit = 0x80000000u;
constexpr uint32_t kRegNumberMask = 0x00001FFFu;
constexpr uint32_t kRelativeBit = 0x00002000u;
constexpr int kRegTypeShift = 28;
constexpr uint32_t kRegTypeMask = 0x70000000u;
constexpr int kWriteMaskShift = 16;
constexpr uint32_t kWriteMaskBits = 0x000F0000u;
constexpr int kSwizzleShift = 16;
constexpr uint32_t kSwizzleBits = 0x00FF0000u;
constexpr uint32_t kIdentitySwizzle = 0xE4u;
constexpr int kSourceModShift = 24;
constexpr uint32_t kSourceModBits = 0x0F000000u;
constexpr uint32_t kSourceModNegate = 1u;
constexpr uint32_t kCoissueBit = 0x40000000u;

constexpr uint32_t MakeParam(uint32_t type, uint32_t number) {
  return kParamBit | (type << kRegTypeShift) | (number & kRegNumberMask);
}

}  // namespace d3d8::shader
