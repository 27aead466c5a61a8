// Programmable vertex processing: vertex shader declarations, the checked and decoded shader
// function, and the interpreter that runs it over batches of vertices. The device's vertex hook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/raster/vertex.h"
#include "platform/d3d8/vs_isa/opcodes.h"

namespace d3d8::shader {

// One D3DVSD_REG of a declaration: where the register's data lies in its stream.
struct StreamElement {
  UINT stream;
  UINT offset;    // bytes from the start of a vertex in that stream
  UINT dataType;  // D3DVSDT_*
  UINT reg;       // input register v#
};

struct ConstantLoad {
  UINT reg;
  float value[4];
};

struct Declaration {
  std::vector<StreamElement> elements;
  std::vector<ConstantLoad> constants;  // D3DVSD_CONST data, loaded when the shader is set
  // Bytes per vertex that the declaration reads from each stream (elements and skips), indexed
  // by stream number; the device checks the bound stride against it.
  std::vector<UINT> streamSizes;
  size_t tokenCount = 0;  // DWORDs of the declaration, its D3DVSD_END included
};

// Parses a declaration up to D3DVSD_END. D3DERR_INVALIDCALL for an unknown token, a register or
// stream out of range, a constant outside c0-c95, or no D3DVSD_END within 4096 tokens; also for
// register data before any D3DVSD_STREAM, a register or stream given twice, reserved bits set,
// and the tessellator and extension tokens, which this device does not support.
HRESULT ParseDeclaration(const DWORD* tokens, Declaration* declaration);

// Bytes of one element of a D3DVSDT_* type; 0 for an unknown type.
UINT ElementSize(UINT dataType);
// Components an element of a D3DVSDT_* type fills before the (0, 0, 0, 1) defaults; 0 for an
// unknown type.
UINT ElementComponents(UINT dataType);

// Expands one element of vertex data to the four components of an input register.
void ExpandElement(UINT dataType, const uint8_t* data, float out[4]);

class Program;

struct ProgramDeleter {
  void operator()(Program* program) const;
};
using ProgramPtr = std::unique_ptr<Program, ProgramDeleter>;

// Checks a function (version token to end token) against the device: version 1.0 or 1.1,
// registers in range, read-port limits, a0 only in 1.1 and loaded before a relative read, oPos
// written in full, legal masks, at most 128 instruction slots, and only inputs the declaration
// provides (reading an undeclared v# is refused, as Direct3D refuses it). Comment tokens are
// skipped; co-issue, lrp and the later dcl/def tokens are refused. Decodes it once into the
// interpreter's form. D3DERR_INVALIDCALL on any mismatch.
HRESULT CreateProgram(const DWORD* function, const Declaration& declaration, ProgramPtr* program);
// DWORDs of the function the program was created from, version and end tokens included.
size_t FunctionTokenCount(const Program& program);

// Checks a function as CreateProgram does, except that any input register may be read; reads at
// most maxTokens DWORDs. On failure, instruction (may be null) receives the index of the offending
// instruction among the function's instructions (-1 when the fault concerns the whole function)
// and message (may be null) a static description.
HRESULT ValidateFunction(const DWORD* function, size_t maxTokens, int* instruction, const char** message);

// Runs the program over count vertices. inputs[i] holds the 16 input registers of vertex i;
// constants holds c0-c95. oD0/oD1 are clamped to [0, 1]; outputs never written are (1, 1, 1, 1)
// for oD0 and (0, 0, 0, 1) for oD1 and the texture coordinates, components never written take
// the same defaults; fog and point size are 1 when oFog/oPts are not written. Scalar
// instructions read the w of an unswizzled source; a0.x is loaded with floor(x); relative reads
// outside c0-c95 and temporaries read before they are written give (0, 0, 0, 0). Thread-safe for
// concurrent calls on one program; allocates nothing after the first call on a thread.
void RunProgram(const Program& program, const float (*constants)[4], const float (*inputs)[kInputRegisters][4],
                raster::ShadedVertex* outputs, size_t count);
// The same in a register file the caller provides, of RegisterFileFloats(program) floats: for
// threads that must take no memory (a thread's first thread-local object with a destructor takes
// some, and the C library ends the process when it cannot have it).
size_t RegisterFileFloats(const Program& program);
void RunProgram(const Program& program, const float (*constants)[4], const float (*inputs)[kInputRegisters][4],
                raster::ShadedVertex* outputs, size_t count, float* registers);

}  // namespace d3d8::shader
