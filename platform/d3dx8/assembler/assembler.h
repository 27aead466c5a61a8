// The vs.1.0/vs.1.1 assembler behind D3DXAssembleShader: turns preprocessed source lines into
// the function's tokens and the def constants' declaration fragment.
#pragma once

#include <vector>

#include "platform/d3dx8/assembler/preprocessor.h"
#include "platform/d3dx8/d3dx8.h"

namespace d3dx {

struct AssembledShader {
  std::vector<DWORD> function;   // version token, instructions, end token
  std::vector<DWORD> constants;  // D3DVSD_CONST(n, 1) + four floats per def, no D3DVSD_END
};

// Errors go to diagnostics (the result is then incomplete). Unless flags has
// D3DXASM_SKIPVALIDATION, the function is also checked as CreateVertexShader would check it.
void AssembleLines(const std::vector<SourceLine>& lines, DWORD flags, Diagnostics& diagnostics,
                   AssembledShader* shader);

}  // namespace d3dx
