// Input assembly: where each input register v0-v15 of a vertex comes from (a vertex format code or
// a shader declaration), and the fetch of a run of vertices from the bound streams into registers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d8/caps/caps.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/vertex/shader/vertex_shader.h"

namespace d3d8 {

// The fixed-function meaning of the input registers (a declaration for a fixed-function shader
// uses the same numbers).
constexpr UINT kPositionRegister = D3DVSDE_POSITION;
constexpr UINT kNormalRegister = D3DVSDE_NORMAL;
constexpr UINT kPointSizeRegister = D3DVSDE_PSIZE;
constexpr UINT kDiffuseRegister = D3DVSDE_DIFFUSE;
constexpr UINT kSpecularRegister = D3DVSDE_SPECULAR;
constexpr UINT kTexCoordRegister = D3DVSDE_TEXCOORD0;

using InputRegisters = float[shader::kInputRegisters][4];

struct InputLayout {
  std::vector<shader::StreamElement> elements;
  // Bytes of one vertex in each stream: the smallest stride the stream may have; 0 = not read.
  UINT streamSize[caps::kMaxStreams] = {};
  // The furthest byte an element reads within a vertex of each stream.
  UINT streamExtent[caps::kMaxStreams] = {};
  uint32_t registerMask = 0;    // bit r: the layout fills register v<r>
  bool pretransformed = false;  // D3DFVF_XYZRHW
  // Components of each texture coordinate set the vertex carries; 0 for a set it lacks.
  uint8_t texCoordComponents[D3DDP_MAXTEXCOORD] = {};
};

// The layout of a vertex format code. False for codes the device does not draw: no position,
// vertex blending, more than 8 texture sets, or unknown bits.
bool LayoutFromFvf(DWORD fvf, InputLayout* layout);
// The layout of a parsed declaration. False for a stream or register out of range.
bool LayoutFromDeclaration(const shader::Declaration& declaration, InputLayout* layout);

struct StreamData {
  const uint8_t* data = nullptr;
  uint64_t length = 0;
  UINT stride = 0;
};

// Fills registers[i] of vertices firstVertex .. firstVertex + count - 1. Registers the layout does
// not fill are left as they are. The caller has checked every stream covers these vertices.
void FetchVertices(const InputLayout& layout, const StreamData* streams, UINT firstVertex, size_t count,
                   InputRegisters* registers);

}  // namespace d3d8
