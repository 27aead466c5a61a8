// libFuzzer target: raw declaration and function tokens through the device's vertex shader path
// (ParseDeclaration, CreateProgram, then RunProgram over a few vertices when both are accepted).
// The first byte splits the input into declaration and function; each part is followed by enough
// end tokens that no skip (constant data, comment sizes) can lead the readers outside the buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d8/vertex/shader/vertex_shader.h"

namespace {

std::vector<DWORD> Terminated(const uint8_t* data, size_t size, DWORD end, size_t padding) {
  std::vector<DWORD> tokens(size / sizeof(DWORD));
  if (!tokens.empty()) std::memcpy(tokens.data(), data, tokens.size() * sizeof(DWORD));
  tokens.insert(tokens.end(), padding, end);
  return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace d3d8::shader;
  if (size == 0) return 0;
  const size_t split = std::min<size_t>(size - 1, static_cast<size_t>(data[0]) * sizeof(DWORD));
  // Declaration: a CONST token skips at most 60 DWORDs; the parser stops within 4096 anyway.
  const std::vector<DWORD> declarationTokens = Terminated(data + 1, split, 0xFFFFFFFFu, 64);
  // Function: a comment skips at most 0x7FFF DWORDs and an instruction has at most 4 parameters.
  const std::vector<DWORD> function = Terminated(data + 1 + split, size - 1 - split, 0x0000FFFFu, 0x8000 + 8);

  Declaration declaration;
  if (FAILED(ParseDeclaration(declarationTokens.data(), &declaration))) {
    declaration = Declaration{};
    // Still check the function: against an empty declaration every input read fails.
  }
  int instruction = 0;
  const char* message = nullptr;
  ValidateFunction(function.data(), function.size(), &instruction, &message);
  ProgramPtr program;
  if (FAILED(CreateProgram(function.data(), declaration, &program))) return 0;
  if (!program) __builtin_trap();

  constexpr size_t kVertices = 70;  // more than one batch
  static float constants[kConstantRegisters][4];
  static float inputs[kVertices][kInputRegisters][4];
  static d3d8::raster::ShadedVertex outputs[kVertices];
  // Fill registers from the input bytes, so that special values (NaN, infinities) show up.
  for (size_t k = 0; k < sizeof constants / sizeof(float); ++k) {
    uint32_t bits = 0x3F800000u ^ static_cast<uint32_t>(data[k % size] * 0x01010101u);
    std::memcpy(&constants[k / 4][k % 4], &bits, sizeof bits);
  }
  for (size_t k = 0; k < sizeof inputs / sizeof(float); ++k) {
    uint32_t bits = static_cast<uint32_t>(data[(k * 7) % size]) << 23 | static_cast<uint32_t>(k);
    std::memcpy(&inputs[k / (kInputRegisters * 4)][(k / 4) % kInputRegisters][k % 4], &bits, sizeof bits);
  }
  RunProgram(*program, constants, inputs, outputs, kVertices);
  for (const auto& vertex : outputs) {
    for (float c : vertex.diffuse) {
      if (!(c >= 0.0f && c <= 1.0f)) __builtin_trap();  // colours leave clamped
    }
  }
  return 0;
}
