/*
 * Keeps the vs.1.x instructions in one constant table and finds a row by opcode number or by
 * mnemonic. Both lookups scan the same rows, so a number and its name lead to the same operand
 * counts, slot cost and matrix shape.
 */
#include "platform/d3d8/vs_isa/opcodes.h"

namespace d3d8::shader {

namespace {

// xy = 0x3, xyz = 0x7, xyzw = 0xF. frc's legal masks (.y, .xy) are checked by the validator.
constexpr OpcodeInfo kOpcodes[] = {
    {"nop", kOpNop, 0, 1, 0, 0, 0},    {"mov", kOpMov, 1, 1, 0, 0, 0},     {"add", kOpAdd, 2, 1, 0, 0, 0},
    {"sub", kOpSub, 2, 1, 0, 0, 0},    {"mad", kOpMad, 3, 1, 0, 0, 0},     {"mul", kOpMul, 2, 1, 0, 0, 0},
    {"rcp", kOpRcp, 1, 1, 0, 0, 0},    {"rsq", kOpRsq, 1, 1, 0, 0, 0},     {"dp3", kOpDp3, 2, 1, 0, 0, 0},
    {"dp4", kOpDp4, 2, 1, 0, 0, 0},    {"min", kOpMin, 2, 1, 0, 0, 0},     {"max", kOpMax, 2, 1, 0, 0, 0},
    {"slt", kOpSlt, 2, 1, 0, 0, 0},    {"sge", kOpSge, 2, 1, 0, 0, 0},     {"exp", kOpExp, 1, 1, 0, 0, 0},
    {"log", kOpLog, 1, 1, 0, 0, 0},    {"lit", kOpLit, 1, 1, 0, 0, 0},     {"dst", kOpDst, 2, 1, 0, 0, 0},
    {"frc", kOpFrc, 1, 3, 0, 0, 0},    {"m4x4", kOpM4x4, 2, 4, 0xF, 4, 4}, {"m4x3", kOpM4x3, 2, 3, 0x7, 3, 4},
    {"m3x4", kOpM3x4, 2, 4, 0xF, 4, 3}, {"m3x3", kOpM3x3, 2, 3, 0x7, 3, 3}, {"m3x2", kOpM3x2, 2, 2, 0x3, 2, 3},
    {"expp", kOpExpp, 1, 1, 0, 0, 0},  {"logp", kOpLogp, 1, 1, 0, 0, 0},
};

}  // namespace

// The pointer refers to the static table, so it stays valid and must not be freed. Comment and end
// tokens have no row and give null.
const OpcodeInfo* FindOpcode(uint32_t opcode) {
  for (const OpcodeInfo& info : kOpcodes) {
    if (info.opcode == opcode) return &info;
  }
  return nullptr;
}

// The comparison is exact, so the caller lowers the case first: "mov" is found, "MOV" gives null.
const OpcodeInfo* FindMnemonic(std::string_view lowerName) {
  for (const OpcodeInfo& info : kOpcodes) {
    if (lowerName == info.name) return &info;
  }
  return nullptr;
}

}  // namespace d3d8::shader
