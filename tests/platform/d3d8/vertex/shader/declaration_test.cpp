// Declarations: every D3DVSD token, the limits that refuse a declaration, and the expansion of
// each stored data type to four register components.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d8/vertex/shader/vertex_shader.h"

namespace d3d8::shader {
namespace {

// Hands token arrays built with the D3DVSD macros, or written as literals, to ParseDeclaration and
// checks the Declaration it fills: elements in token order, bytes used per stream, and one entry
// per constant register. The refusal tests then feed it arrays with one fault each, and arrays
// whose end token lies past the 4096-token limit. The last test leaves the parser out and gives
// raw vertex bytes to ExpandElement. No device is involved, and the tests share no state.
TEST(Declaration, ReadsStreamsRegistersSkipsAndConstants) {
  const float constant[8] = {1.0f, 2.0f, 3.0f, 4.0f, -1.0f, -2.0f, -3.0f, -4.0f};
  std::vector<DWORD> tokens = {
      D3DVSD_NOP(),
      D3DVSD_STREAM(0),
      D3DVSD_REG(0, D3DVSDT_FLOAT3),
      D3DVSD_SKIP(2),
      D3DVSD_REG(3, D3DVSDT_D3DCOLOR),
      D3DVSD_STREAM(2),
      D3DVSD_REG(7, D3DVSDT_SHORT2),
      D3DVSD_REG(15, D3DVSDT_FLOAT4),
      D3DVSD_CONST(94, 2),
  };
  // The data after a CONST token is raw float bits, so it is copied with memcpy; a numeric
  // conversion would turn 1.0f into the integer 1. CONST(94, 2) needs exactly 2 * 4 = 8 such
  // DWORDs before the end token.
  DWORD bits[8];
  std::memcpy(bits, constant, sizeof bits);
  tokens.insert(tokens.end(), bits, bits + 8);
  tokens.push_back(D3DVSD_END());

  Declaration declaration;
  ASSERT_EQ(ParseDeclaration(tokens.data(), &declaration), D3D_OK);
  ASSERT_EQ(declaration.elements.size(), 4u);
  // Fields are stream, offset, data type and register. The colour lands at 20 because FLOAT3 takes
  // 12 bytes and SKIP(2) passes over two DWORDs; offsets restart at 0 when stream 2 is selected.
  const StreamElement expected[] = {
      {0, 0, D3DVSDT_FLOAT3, 0}, {0, 20, D3DVSDT_D3DCOLOR, 3}, {2, 0, D3DVSDT_SHORT2, 7}, {2, 4, D3DVSDT_FLOAT4, 15}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(declaration.elements[i].stream, expected[i].stream) << i;
    EXPECT_EQ(declaration.elements[i].offset, expected[i].offset) << i;
    EXPECT_EQ(declaration.elements[i].dataType, expected[i].dataType) << i;
    EXPECT_EQ(declaration.elements[i].reg, expected[i].reg) << i;
  }
  // Sizes are indexed by stream number, so naming streams 0 and 2 gives three entries, with 0 for
  // the unused stream 1. Stream 2 holds SHORT2 and FLOAT4, 4 + 16 = 20 bytes.
  ASSERT_EQ(declaration.streamSizes.size(), 3u);
  EXPECT_EQ(declaration.streamSizes[0], 24u);  // 12 + 8 skipped + 4
  EXPECT_EQ(declaration.streamSizes[1], 0u);
  EXPECT_EQ(declaration.streamSizes[2], 20u);
  // One CONST token for two registers becomes two entries, c94 and c95, each with its own four
  // floats.
  ASSERT_EQ(declaration.constants.size(), 2u);
  EXPECT_EQ(declaration.constants[0].reg, 94u);
  EXPECT_EQ(declaration.constants[1].reg, 95u);
  EXPECT_EQ(declaration.constants[1].value[3], -4.0f);
}

TEST(Declaration, TheDemoLayout) {
  // Literal form of stream 0 followed by FLOAT3 into v0 and v1, which gives offsets 0 and 12 and a
  // 24-byte vertex.
  const DWORD tokens[] = {0x20000000, 0x40020000, 0x40020001, 0xFFFFFFFF};
  Declaration declaration;
  ASSERT_EQ(ParseDeclaration(tokens, &declaration), D3D_OK);
  ASSERT_EQ(declaration.elements.size(), 2u);
  EXPECT_EQ(declaration.elements[1].offset, 12u);
  EXPECT_EQ(declaration.streamSizes, std::vector<UINT>{24u});
  EXPECT_TRUE(declaration.constants.empty());
}

TEST(Declaration, RefusesWhatTheDeviceCannotLoad) {
  struct Case {
    const char* name;
    std::vector<DWORD> tokens;
  };
  // Each array is well formed apart from the fault it names, so a refusal points at one rule. The
  // CONST cases carry their full data, for example eight DWORDs for two registers, so they fail on
  // the register address and not on a short stream.
  const Case cases[] = {
      {"register before any stream", {D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()}},
      {"input register 16", {D3DVSD_STREAM(0), D3DVSD_REG(16, D3DVSDT_FLOAT3), D3DVSD_END()}},
      {"data type 8", {D3DVSD_STREAM(0), D3DVSD_REG(0, 8), D3DVSD_END()}},
      {"register loaded twice",
       {D3DVSD_STREAM(0), D3DVSD_REG(1, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT2), D3DVSD_END()}},
      {"stream repeated", {D3DVSD_STREAM(0), D3DVSD_STREAM(0), D3DVSD_END()}},
      {"stream 16", {D3DVSD_STREAM(0) | 16u, D3DVSD_END()}},
      {"tessellator stream", {D3DVSD_STREAM_TESS(), D3DVSD_END()}},
      {"tessellator token", {D3DVSD_MAKETOKENTYPE(D3DVSD_TOKEN_TESSELLATOR), D3DVSD_END()}},
      {"extension token", {D3DVSD_MAKETOKENTYPE(D3DVSD_TOKEN_EXT), D3DVSD_END()}},
      {"token type 6", {D3DVSD_MAKETOKENTYPE(6), D3DVSD_END()}},
      {"constants past c95", {D3DVSD_CONST(95, 2), 0, 0, 0, 0, 0, 0, 0, 0, D3DVSD_END()}},
      {"constant address 100", {D3DVSD_CONST(100, 1), 0, 0, 0, 0, D3DVSD_END()}},
      {"reserved bits in a register token", {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3) | 0x100u, D3DVSD_END()}},
      {"non-zero nop", {0x00000001, D3DVSD_END()}},
  };
  for (const Case& c : cases) {
    Declaration declaration;
    EXPECT_EQ(ParseDeclaration(c.tokens.data(), &declaration), D3DERR_INVALIDCALL) << c.name;
  }
  Declaration declaration;
  EXPECT_EQ(ParseDeclaration(nullptr, &declaration), D3DERR_INVALIDCALL);
}

TEST(Declaration, NeedsAnEndWithin4096Tokens) {
  std::vector<DWORD> tokens(5000, D3DVSD_NOP());
  // The end token sits at index 4999, beyond the limit, so the parser must give up before it gets
  // there.
  tokens.back() = D3DVSD_END();
  Declaration declaration;
  EXPECT_EQ(ParseDeclaration(tokens.data(), &declaration), D3DERR_INVALIDCALL);
  // Index 4095 is the 4096th token and the last place where an end token still counts.
  tokens[4095] = D3DVSD_END();
  EXPECT_EQ(ParseDeclaration(tokens.data(), &declaration), D3D_OK);
  // Constant data is counted, so a CONST near the limit cannot make the reader run past it.
  tokens.assign(4096, D3DVSD_NOP());
  // The CONST at index 4094 asks for 15 * 4 = 60 data DWORDs while one token is left. The vector
  // holds exactly 4096, so following that count would read outside it.
  tokens[4094] = D3DVSD_CONST(0, 15);
  EXPECT_EQ(ParseDeclaration(tokens.data(), &declaration), D3DERR_INVALIDCALL);
}

TEST(Declaration, ExpandsEveryDataType) {
  struct Case {
    UINT type;
    std::vector<uint8_t> bytes;
    float expected[4];
  };
  auto floats = [](std::initializer_list<float> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
  };
  // Components a type does not store become 0, and w becomes 1. Colours are divided by 255, while
  // byte and short types keep their integer value: the SHORT2 bytes 0x00, 0x80 are little-endian
  // 0x8000, which is -32768.
  const Case cases[] = {
      {D3DVSDT_FLOAT1, floats({2.5f}), {2.5f, 0, 0, 1}},
      {D3DVSDT_FLOAT2, floats({2.5f, -1}), {2.5f, -1, 0, 1}},
      {D3DVSDT_FLOAT3, floats({2.5f, -1, 7}), {2.5f, -1, 7, 1}},
      {D3DVSDT_FLOAT4, floats({2.5f, -1, 7, 0.5f}), {2.5f, -1, 7, 0.5f}},
      // 0x80FF3300 as ARGB: bytes B=0x00, G=0x33, R=0xFF, A=0x80.
      {D3DVSDT_D3DCOLOR, {0x00, 0x33, 0xFF, 0x80}, {1.0f, 0x33 / 255.0f, 0.0f, 0x80 / 255.0f}},
      {D3DVSDT_UBYTE4, {1, 2, 200, 255}, {1, 2, 200, 255}},
      {D3DVSDT_SHORT2, {0xFF, 0xFF, 0x00, 0x80}, {-1, -32768, 0, 1}},
      {D3DVSDT_SHORT4, {0x01, 0x00, 0xFF, 0x7F, 0xFE, 0xFF, 0x00, 0x01}, {1, 32767, -2, 256}},
  };
  for (const Case& c : cases) {
    // No case expects 9, so a component that ExpandElement leaves unwritten fails the comparison.
    float out[4] = {9, 9, 9, 9};
    ExpandElement(c.type, c.bytes.data(), out);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], c.expected[k]) << "type " << c.type << " component " << k;
  }
}

}  // namespace
}  // namespace d3d8::shader
