// Shader tokens back to assembly text, so that tests can round-trip source, tokens and text.
#pragma once

#include <cstddef>
#include <string>

#include "platform/d3d8/d3d8.h"

namespace assembler_test {

// Writes one statement per line ("vs.1.1", "mov r0.xy, -c[a0.x + 2].wzyx", ...), comment
// tokens left out. False for tokens that are not a vs.1.x function ending within count.
bool DisassembleShader(const DWORD* tokens, size_t count, std::string* text);

}  // namespace assembler_test
