// Reads a vs.1.x function token stream into instructions and checks it against the device's
// rules. Shared by CreateProgram, ValidateFunction and the assembler's validation pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d8/vertex/shader/vertex_shader.h"
#include "platform/d3d8/vs_isa/opcodes.h"

namespace d3d8::shader {

struct DestinationOperand {
  uint32_t type = 0;
  uint32_t number = 0;
  uint32_t mask = 0;  // bit c set when component c is written
};

struct SourceOperand {
  uint32_t type = 0;
  uint32_t number = 0;  // for a relative read, the offset added to a0.x
  bool relative = false;
  bool negate = false;
  uint8_t swizzle[4] = {0, 1, 2, 3};  // source component read for each destination component
};

struct DecodedInstruction {
  const OpcodeInfo* info = nullptr;
  DestinationOperand destination;
  SourceOperand sources[3];
  size_t tokenIndex = 0;  // position of the instruction token in the function
};

struct DecodedFunction {
  uint32_t version = 0;
  std::vector<DecodedInstruction> instructions;
  size_t tokenCount = 0;  // through the end token
};

struct CheckFailure {
  int instruction = -1;  // index into the instructions read so far; -1 for the stream as a whole
  const char* message = "";
};

// Reads at most maxTokens DWORDs. declaredInputs, when given, has bit r set for each input
// register v<r> the declaration provides; without it any input register may be read.
HRESULT CheckFunction(const DWORD* function, size_t maxTokens, const uint32_t* declaredInputs,
                      DecodedFunction* decoded, CheckFailure* failure);

}  // namespace d3d8::shader
