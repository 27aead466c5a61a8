/*
 * Builds an InputLayout from a vertex format code or a parsed declaration, then uses it to expand
 * stream bytes into float registers. Both builders reset the layout, append elements and pass each
 * one through Record, which keeps the register mask and texture coordinate counts in step with the
 * element list. A builder that returns false can leave the layout partly filled. FetchVertices
 * makes no range checks, so it needs a layout from a successful build.
 */
#include "platform/d3d8/vertex/input_assembly.h"

#include <algorithm>

namespace d3d8 {
namespace {

// The whole upper half is accepted because it holds the 2-bit types of eight texture sets,
// including sets beyond the count.
constexpr DWORD kKnownFvfBits = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE |
                                D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK | 0xFFFF0000u;

// The D3DVSDT type of texture set i of a vertex format: 2 bits per set from bit 16.
UINT TexCoordType(DWORD fvf, UINT set) {
  // Set 1 is read from bits 18 and 19. Two components are coded as 0 and reach the default, so a
  // set without type bits gets two floats.
  switch ((fvf >> (16 + 2 * set)) & 3) {
    case D3DFVF_TEXTUREFORMAT1:
      return D3DVSDT_FLOAT1;
    case D3DFVF_TEXTUREFORMAT3:
      return D3DVSDT_FLOAT3;
    case D3DFVF_TEXTUREFORMAT4:
      return D3DVSDT_FLOAT4;
    default:
      return D3DVSDT_FLOAT2;
  }
}

void Record(InputLayout* layout, UINT dataType, UINT reg) {
  layout->registerMask |= 1u << reg;
  if (reg >= kTexCoordRegister && reg < kTexCoordRegister + D3DDP_MAXTEXCOORD) {
    layout->texCoordComponents[reg - kTexCoordRegister] = static_cast<uint8_t>(shader::ElementComponents(dataType));
  }
}

void Add(InputLayout* layout, UINT* offset, UINT dataType, UINT reg) {
  // The element takes the running offset before its own size is added, which packs the vertex
  // without padding.
  layout->elements.push_back(shader::StreamElement{0, *offset, dataType, reg});
  Record(layout, dataType, reg);
  *offset += shader::ElementSize(dataType);
}

}  // namespace

bool LayoutFromFvf(DWORD fvf, InputLayout* layout) {
  *layout = InputLayout{};
  if ((fvf & ~kKnownFvfBits) != 0) return false;
  DWORD position = fvf & D3DFVF_POSITION_MASK;
  if (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW) return false;  // none, or blend weights
  UINT texSets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (texSets > D3DDP_MAXTEXCOORD) return false;

  UINT offset = 0;
  layout->pretransformed = position == D3DFVF_XYZRHW;
  // The order of these calls is the memory order of the format. Position, normal and one two-float
  // set land at offsets 0, 12 and 24, giving 32 bytes.
  Add(layout, &offset, layout->pretransformed ? D3DVSDT_FLOAT4 : D3DVSDT_FLOAT3, kPositionRegister);
  if (fvf & D3DFVF_NORMAL) Add(layout, &offset, D3DVSDT_FLOAT3, kNormalRegister);
  if (fvf & D3DFVF_PSIZE) Add(layout, &offset, D3DVSDT_FLOAT1, kPointSizeRegister);
  if (fvf & D3DFVF_DIFFUSE) Add(layout, &offset, D3DVSDT_D3DCOLOR, kDiffuseRegister);
  if (fvf & D3DFVF_SPECULAR) Add(layout, &offset, D3DVSDT_D3DCOLOR, kSpecularRegister);
  for (UINT set = 0; set < texSets; ++set) Add(layout, &offset, TexCoordType(fvf, set), kTexCoordRegister + set);
  layout->streamSize[0] = offset;
  layout->streamExtent[0] = offset;
  return true;
}

bool LayoutFromDeclaration(const shader::Declaration& declaration, InputLayout* layout) {
  *layout = InputLayout{};
  for (const shader::StreamElement& element : declaration.elements) {
    UINT size = shader::ElementSize(element.dataType);
    // This test must come before Record shifts by the register and before the stream number
    // indexes streamExtent.
    if (element.stream >= caps::kMaxStreams || element.reg >= static_cast<UINT>(shader::kInputRegisters) || size == 0) {
      return false;
    }
    layout->elements.push_back(element);
    Record(layout, element.dataType, element.reg);
    layout->streamExtent[element.stream] = std::max(layout->streamExtent[element.stream], element.offset + size);
  }
  for (size_t stream = 0; stream < declaration.streamSizes.size(); ++stream) {
    // Zero sizes are skipped before the range test, so an empty entry for a high stream does not
    // fail the layout.
    if (declaration.streamSizes[stream] == 0) continue;
    if (stream >= caps::kMaxStreams) return false;
    layout->streamSize[stream] = declaration.streamSizes[stream];
  }
  for (UINT stream = 0; stream < caps::kMaxStreams; ++stream) {
    // Skipped DWORDs can make a vertex larger than its extent: a FLOAT3 followed by a one-DWORD
    // skip has extent 12 and size 16.
    layout->streamSize[stream] = std::max(layout->streamSize[stream], layout->streamExtent[stream]);
  }
  return true;
}

void FetchVertices(const InputLayout& layout, const StreamData* streams, UINT firstVertex, size_t count,
                   InputRegisters* registers) {
  for (const shader::StreamElement& element : layout.elements) {
    const StreamData& stream = streams[element.stream];
    // The product is widened to 64 bits because vertex number times stride can exceed 32 bits.
    const uint8_t* data = stream.data + static_cast<uint64_t>(firstVertex) * stream.stride + element.offset;
    for (size_t i = 0; i < count; ++i, data += stream.stride) {
      shader::ExpandElement(element.dataType, data, registers[i][element.reg]);
    }
  }
}

}  // namespace d3d8
