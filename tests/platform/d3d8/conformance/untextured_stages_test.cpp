// A texture stage whose operation reads D3DTA_TEXTURE with no texture bound passes its CURRENT
// input through, colour and alpha alike: the default stage 0 shows an untextured draw's diffuse
// colour. Stages whose operations do not read the texture work as ever.
#include <string>

#include "tests/platform/d3d8/conformance/probe.h"

namespace d3d8_test {
namespace {

constexpr D3DCOLOR kDiffuse = 0x80C06030;
constexpr D3DCOLOR kFactor = 0x4010A0F0;

struct StageSetting {
  DWORD stage;
  D3DTEXTURESTAGESTATETYPE type;
  DWORD value;
};

struct Case {
  std::string name;
  std::vector<StageSetting> settings;  // on top of a new device's stages
  D3DCOLOR expected;
};

using UntexturedStages = Probe;

TEST_F(UntexturedStages, AStageReadingAMissingTexturePassesCurrentThrough) {
  const Case cases[] = {
      {"default stages: MODULATE(TEXTURE, CURRENT), alpha SELECTARG1(TEXTURE)", {}, kDiffuse},
      {"SELECTARG1(TEXTURE) for colour and alpha",
       {{0, D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}},
       kDiffuse},
      {"ADD(TFACTOR, TEXTURE): the whole operation passes through",
       {{0, D3DTSS_COLOROP, D3DTOP_ADD}, {0, D3DTSS_COLORARG1, D3DTA_TFACTOR}, {0, D3DTSS_COLORARG2, D3DTA_TEXTURE}},
       kDiffuse},
      {"alpha only: colour SELECTARG1(TFACTOR), alpha MODULATE(TEXTURE, TFACTOR)",
       {{0, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
        {0, D3DTSS_COLORARG1, D3DTA_TFACTOR},
        {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        {0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR}},
       (kFactor & 0x00FFFFFF) | (kDiffuse & 0xFF000000)},
      {"stage 1 passes on what stage 0 made",
       {{0, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
        {0, D3DTSS_COLORARG1, D3DTA_TFACTOR},
        {0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR},
        {1, D3DTSS_COLOROP, D3DTOP_MODULATE},
        {1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}},
       kFactor},
      {"SELECTARG2 does not read its TEXTURE first argument",
       {{0, D3DTSS_COLOROP, D3DTOP_SELECTARG2}, {0, D3DTSS_COLORARG2, D3DTA_TFACTOR}},
       (kFactor & 0x00FFFFFF) | (kDiffuse & 0xFF000000)},
      {"BLENDTEXTUREALPHA reads the texture's alpha",
       {{0, D3DTSS_COLOROP, D3DTOP_BLENDTEXTUREALPHA},
        {0, D3DTSS_COLORARG1, D3DTA_TFACTOR},
        {0, D3DTSS_COLORARG2, D3DTA_TFACTOR}},
       kDiffuse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDevice();
    device->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
    device->SetVertexShader(kScreenVertexFvf);
    for (const StageSetting& s : c.settings) ASSERT_EQ(device->SetTextureStageState(s.stage, s.type, s.value), D3D_OK);
    ASSERT_EQ(Draw(ScreenQuad(0, 0, kWidth, kHeight, kDiffuse)), D3D_OK);
    EXPECT_EQ(Centre(), c.expected) << std::hex << Centre();
  }
}

}  // namespace
}  // namespace d3d8_test
