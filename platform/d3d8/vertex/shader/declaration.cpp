// Vertex shader declarations: the D3DVSD token stream that maps stream data to input registers
// and loads constants, and the expansion of each stored data type to four floats.
#include <cstring>
#include <iterator>

#include "platform/d3d8/caps/caps.h"
#include "platform/d3d8/vertex/shader/vertex_shader.h"

namespace d3d8::shader {

namespace {

constexpr int kMaxDeclarationTokens = 4096;

struct ElementType {
  UINT size;        // bytes in a vertex
  UINT components;  // of the register it fills before the (0, 0, 0, 1) defaults
};

// Every D3DVSDT_* type, indexed by its value.
constexpr ElementType kElementTypes[] = {
    {4, 1},   // D3DVSDT_FLOAT1
    {8, 2},   // D3DVSDT_FLOAT2
    {12, 3},  // D3DVSDT_FLOAT3
    {16, 4},  // D3DVSDT_FLOAT4
    {4, 4},   // D3DVSDT_D3DCOLOR: one ARGB DWORD
    {4, 4},   // D3DVSDT_UBYTE4
    {4, 2},   // D3DVSDT_SHORT2
    {8, 4},   // D3DVSDT_SHORT4
};
static_assert(std::size(kElementTypes) == D3DVSDT_SHORT4 + 1);

}  // namespace

UINT ElementSize(UINT dataType) { return dataType < std::size(kElementTypes) ? kElementTypes[dataType].size : 0; }

UINT ElementComponents(UINT dataType) {
  return dataType < std::size(kElementTypes) ? kElementTypes[dataType].components : 0;
}

HRESULT ParseDeclaration(const DWORD* tokens, Declaration* declaration) {
  if (tokens == nullptr || declaration == nullptr) return D3DERR_INVALIDCALL;
  Declaration result;
  bool haveStream = false;
  UINT stream = 0;
  bool streamSeen[caps::kMaxStreams] = {};
  bool registerSeen[kInputRegisters] = {};
  for (int i = 0; i < kMaxDeclarationTokens; ++i) {
    const DWORD token = tokens[i];
    if (token == D3DVSD_END()) {
      result.tokenCount = static_cast<size_t>(i) + 1;
      *declaration = std::move(result);
      return D3D_OK;
    }
    switch (token >> D3DVSD_TOKENTYPESHIFT) {
      case D3DVSD_TOKEN_NOP:
        if (token != 0) return D3DERR_INVALIDCALL;
        break;
      case D3DVSD_TOKEN_STREAM: {
        // Bit 28 selects the tessellator stream, which this device does not have.
        if ((token & 0x1FFFFFF0u) != 0) return D3DERR_INVALIDCALL;
        stream = token & 0xF;
        if (streamSeen[stream]) return D3DERR_INVALIDCALL;
        streamSeen[stream] = true;
        haveStream = true;
        if (result.streamSizes.size() <= stream) result.streamSizes.resize(stream + 1, 0);
        break;
      }
      case D3DVSD_TOKEN_STREAMDATA: {
        if (!haveStream) return D3DERR_INVALIDCALL;
        UINT& size = result.streamSizes[stream];
        if (token & (1u << 28)) {  // SKIP: count DWORDs in bits 16-19
          if ((token & 0x0FF0FFFFu) != 0) return D3DERR_INVALIDCALL;
          size += 4 * ((token >> 16) & 0xF);
          break;
        }
        if ((token & 0x0FF0FFE0u) != 0) return D3DERR_INVALIDCALL;
        const UINT reg = token & 0x1F;
        const UINT dataType = (token >> 16) & 0xF;
        if (reg >= kInputRegisters || ElementSize(dataType) == 0 || registerSeen[reg]) return D3DERR_INVALIDCALL;
        registerSeen[reg] = true;
        result.elements.push_back({stream, size, dataType, reg});
        size += ElementSize(dataType);
        break;
      }
      case D3DVSD_TOKEN_CONSTMEM: {
        if ((token & 0x01FFFF80u) != 0) return D3DERR_INVALIDCALL;
        const UINT address = token & 0x7F;
        const UINT count = (token >> 25) & 0xF;
        if (address + count > kConstantRegisters) return D3DERR_INVALIDCALL;
        // The data DWORDs follow the token and count towards the token limit.
        if (i + 1 + 4 * static_cast<int>(count) > kMaxDeclarationTokens) return D3DERR_INVALIDCALL;
        for (UINT k = 0; k < count; ++k) {
          ConstantLoad load{address + k, {}};
          std::memcpy(load.value, tokens + i + 1 + 4 * k, sizeof load.value);
          result.constants.push_back(load);
        }
        i += 4 * static_cast<int>(count);
        break;
      }
      default:
        // Tessellator and vendor extension tokens are not supported; anything else is unknown.
        return D3DERR_INVALIDCALL;
    }
  }
  return D3DERR_INVALIDCALL;
}

void ExpandElement(UINT dataType, const uint8_t* data, float out[4]) {
  out[0] = 0.0f;
  out[1] = 0.0f;
  out[2] = 0.0f;
  out[3] = 1.0f;
  switch (dataType) {
    case D3DVSDT_FLOAT1:
    case D3DVSDT_FLOAT2:
    case D3DVSDT_FLOAT3:
    case D3DVSDT_FLOAT4:
      std::memcpy(out, data, 4 * (dataType + 1));
      break;
    case D3DVSDT_D3DCOLOR: {
      // An ARGB DWORD: bytes B, G, R, A in memory; the register gets (R, G, B, A).
      out[0] = data[2] / 255.0f;
      out[1] = data[1] / 255.0f;
      out[2] = data[0] / 255.0f;
      out[3] = data[3] / 255.0f;
      break;
    }
    case D3DVSDT_UBYTE4:
      for (int c = 0; c < 4; ++c) out[c] = data[c];
      break;
    case D3DVSDT_SHORT2:
    case D3DVSDT_SHORT4: {
      const int count = dataType == D3DVSDT_SHORT2 ? 2 : 4;
      for (int c = 0; c < count; ++c) {
        int16_t value;
        std::memcpy(&value, data + 2 * c, sizeof value);
        out[c] = value;
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace d3d8::shader
