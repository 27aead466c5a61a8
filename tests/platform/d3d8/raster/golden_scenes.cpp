// The golden scenes, each drawn into whatever target the caller gives it: the golden test at
// the size and level of its reference image, the pixel routine tests at every level.
#include "tests/platform/d3d8/raster/golden_scenes.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace d3d8::raster::testing {
namespace {

Texture Checker(int size, uint32_t a, uint32_t b) {
  Texture t(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) t.Set(x, y, ((x + y) & 1) ? a : b);
  }
  return t;
}

// Three overlapping Gouraud triangles, one cutting through another in depth.
void GouraudTrianglesWithDepth(Scene& scene) {
  scene.Clear(0xFF33A00Eu, 1.0f);
  scene.Draw({ScreenVertex(4, 4, 0.2f, 1, 0xFFFF0000u), ScreenVertex(60, 10, 0.8f, 1, 0xFF00FF00u),
              ScreenVertex(10, 58, 0.5f, 1, 0xFF0000FFu)});
  scene.Draw({ScreenVertex(58, 58, 0.1f, 1, 0xFFFFFF00u), ScreenVertex(20, 6, 0.9f, 1, 0xFFFFFFFFu),
              ScreenVertex(50, 30, 0.5f, 1, 0xFF000000u)});
  scene.Draw({ScreenVertex(30.5f, 40.25f, 0.0f, 1, 0xFF00FFFFu), ScreenVertex(63, 63, 0.0f, 1, 0xFFFF00FFu),
              ScreenVertex(0, 63, 0.0f, 1, 0xFF808080u)});
}

// A checkered floor in perspective, two stages: the checker modulated by a vertical ramp.
void PerspectiveFloorTwoStages(Scene& scene) {
  scene.Clear(0xFF000000u, 1.0f);
  Texture checker = Checker(8, 0xFFFFFFFFu, 0xFF203040u);
  Texture ramp(1, 4);
  for (int i = 0; i < 4; ++i) ramp.Set(0, i, 0xFF000000u | (0x40 * (i + 1) - 1) * 0x010101u);
  scene.state.textures[0] = &checker.view;
  scene.state.textures[1] = &ramp.view;
  scene.state.stageState[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
  scene.state.stageState[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
  scene.state.stageState[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
  scene.state.stageState[1][D3DTSS_COLOROP] = D3DTOP_MODULATE;
  scene.state.stageState[1][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
  scene.state.stageState[1][D3DTSS_COLORARG2] = D3DTA_CURRENT;
  scene.state.stageState[1][D3DTSS_ADDRESSV] = D3DTADDRESS_CLAMP;
  auto clip = [](float x, float y, float w, float u, float v) {
    ShadedVertex s = ClipVertex(x * w, y * w, 0.5f * w, w, 0xFFFFC080u, u, v);
    s.texcoord[1][0] = 0;
    s.texcoord[1][1] = v;
    return s;
  };
  scene.Draw({clip(-1.2f, -1, 1, 0, 0), clip(1.2f, -1, 1, 3, 0), clip(-0.3f, 0.3f, 5, 0, 1), clip(0.3f, 0.3f, 5, 3, 1)},
             D3DPT_TRIANGLESTRIP, false);
  scene.Finish();
}

// Antialiased edges (at 4 samples in the reference image), with an alpha-blended triangle over
// them.
void EdgesAndBlending(Scene& scene) {
  scene.Clear(0xFF33A00Eu, 1.0f);
  scene.state.renderState[D3DRS_CULLMODE] = D3DCULL_CW;
  std::vector<ShadedVertex> fan = {ScreenVertex(32, 32, 0.5f, 1, 0xFFFFFF00u)};
  for (int i = 0; i <= 7; ++i) {
    const float a = -6.2831853f * i / 7;
    fan.push_back(ScreenVertex(32 + 28 * std::cos(a), 32 + 28 * std::sin(a), 0.5f, 1, i & 1 ? 0xFFFF0000u : 0xFF0000FFu));
  }
  scene.Draw(fan, D3DPT_TRIANGLEFAN);
  scene.state.renderState[D3DRS_CULLMODE] = D3DCULL_NONE;
  scene.state.renderState[D3DRS_ALPHABLENDENABLE] = TRUE;
  scene.state.renderState[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
  scene.state.renderState[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
  scene.Draw({ScreenVertex(2, 50, 0.1f, 1, 0x80FFFFFFu), ScreenVertex(62, 20, 0.1f, 1, 0x20FFFFFFu),
              ScreenVertex(40, 63, 0.1f, 1, 0xC0000000u)});
}

// Text-like overlay: pre-transformed quads sampling an alpha mask, blended, no depth test.
void BlendedOverlayQuads(Scene& scene) {
  scene.Clear(0xFF33A00Eu, 1.0f);
  Texture mask(4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) mask.Set(x, y, (static_cast<uint32_t>(x * 80 + y * 5) << 24) | 0xFFFFFFu);
  }
  scene.state.renderState[D3DRS_ZENABLE] = D3DZB_FALSE;
  scene.state.renderState[D3DRS_ALPHABLENDENABLE] = TRUE;
  scene.state.renderState[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
  scene.state.renderState[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
  scene.state.textures[0] = &mask.view;
  scene.state.stageState[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
  scene.state.stageState[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
  scene.state.stageState[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
  scene.state.stageState[0][D3DTSS_ALPHAOP] = D3DTOP_MODULATE;
  scene.state.stageState[0][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
  scene.state.stageState[0][D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
  for (int i = 0; i < 6; ++i) scene.DrawQuad(2.0f + i * 10, 4, 10.0f + i * 10, 28, 0xFFFFFF00u);
  scene.Finish();
}

// One-pixel points at whole, half and quarter pixel positions, four colours, over a grid of
// 8 x 8 cells: each cell's point lands on the pixel its square's top-left rule picks.
void OnePixelPoints(Scene& scene) {
  scene.Clear(0xFF203040u, 1.0f);
  const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF4080FFu, 0xFFFFFF00u};
  std::vector<ShadedVertex> points;
  for (int cy = 0; cy < 4; ++cy) {
    for (int cx = 0; cx < 4; ++cx) {
      const float ox = 0.25f * cx, oy = 0.25f * cy;  // 0, 1/4, 1/2, 3/4 of a pixel
      points.push_back(ScreenVertex(8.0f * cx + 3 + ox, 8.0f * cy + 3 + oy, 0.5f, 1, colours[(cx + cy) & 3]));
    }
  }
  // Squares holding no centre on the target: drawn nowhere. One whose left edge holds the last
  // column's centre: drawn there.
  points.push_back(ScreenVertex(-0.6f, 5, 0.5f, 1, 0xFFFFFFFFu));
  points.push_back(ScreenVertex(31.6f, 5, 0.5f, 1, 0xFFFFFFFFu));
  points.push_back(ScreenVertex(31.5f, 7, 0.5f, 1, 0xFFFFFFFFu));
  scene.Draw(points, D3DPT_POINTLIST);
}

// Lines in every octant: on the left a star drawn out from its centre, on the right the same star
// drawn in towards its centre; red at the first vertex, green at the second, the colour taken
// where each line crosses a pixel's column (or row).
void LinesEveryOctantBothWays(Scene& scene) {
  scene.Clear(0xFF000000u, 1.0f);
  std::vector<ShadedVertex> lines;
  for (int half = 0; half < 2; ++half) {
    const float cx = 23.5f + 48 * half, cy = 23.5f;
    for (int i = 0; i < 24; ++i) {
      const float a = 6.2831853f * (i + 0.5f) / 24;
      const ShadedVertex centre = ScreenVertex(cx, cy, 0.5f, 1, half ? 0xFF00FF00u : 0xFFFF0000u);
      const ShadedVertex outer =
          ScreenVertex(cx + 21 * std::cos(a), cy + 21 * std::sin(a), 0.5f, 1, half ? 0xFFFF0000u : 0xFF00FF00u);
      lines.push_back(half ? outer : centre);
      lines.push_back(half ? centre : outer);
    }
  }
  scene.Draw(lines, D3DPT_LINELIST);
}

// A closed line strip and a list of lines meeting end to end, drawn with additive blending of a
// dim grey: a pixel drawn twice would show brighter. Every shared vertex is drawn once, the
// strip's first vertex (also its last) too; the lines of the list keep their last pixel off.
void LineStripSharedVerticesDrawnOnce(Scene& scene) {
  scene.Clear(0xFF000000u, 1.0f);
  scene.state.renderState[D3DRS_ZENABLE] = D3DZB_FALSE;
  scene.state.renderState[D3DRS_ALPHABLENDENABLE] = TRUE;
  scene.state.renderState[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  scene.state.renderState[D3DRS_DESTBLEND] = D3DBLEND_ONE;
  const uint32_t grey = 0xFF606060u;
  const float strip[][2] = {{3, 3}, {20, 5.5f}, {22, 26}, {12.25f, 17.75f}, {4.5f, 28}, {3, 3}};
  std::vector<ShadedVertex> v;
  for (const auto& p : strip) v.push_back(ScreenVertex(p[0], p[1], 0.5f, 1, grey));
  scene.Draw(v, D3DPT_LINESTRIP);
  const float list[][2] = {{27, 4}, {44, 4}, {44, 4}, {44, 27}, {44, 27}, {27, 27}, {27, 27}, {35.5f, 15.5f}};
  v.clear();
  for (const auto& p : list) v.push_back(ScreenVertex(p[0], p[1], 0.5f, 1, grey));
  scene.Draw(v, D3DPT_LINELIST);
}

// A checkered quad whose depth runs from 0 at the left to 1 at the right, and lines and
// points across it at the same depths, under table fog of the given mode towards blue-grey.
void TableFog(Scene& scene, DWORD mode, float start, float end, float density) {
  scene.Clear(0xFF000000u, 1.0f);
  Texture checker = Checker(8, 0xFFFFFFFFu, 0xFFC04020u);
  scene.state.textures[0] = &checker.view;
  scene.state.stageState[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
  scene.state.stageState[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
  scene.state.stageState[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
  scene.state.renderState[D3DRS_FOGENABLE] = TRUE;
  scene.state.renderState[D3DRS_FOGTABLEMODE] = mode;
  scene.state.renderState[D3DRS_FOGCOLOR] = 0xFF8090A0u;
  auto bits = [](float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
  };
  scene.state.renderState[D3DRS_FOGSTART] = bits(start);
  scene.state.renderState[D3DRS_FOGEND] = bits(end);
  scene.state.renderState[D3DRS_FOGDENSITY] = bits(density);
  const float w = static_cast<float>(scene.width), h = static_cast<float>(scene.height);
  scene.Draw({ScreenVertex(0, 0, 0, 1, 0xFFFFFFFFu, 0, 0), ScreenVertex(w, 0, 1, 1, 0xFFFFFFFFu, 4, 0),
              ScreenVertex(0, h, 0, 1, 0xFFFFFFFFu, 0, 2), ScreenVertex(w, h, 1, 1, 0xFFFFFFFFu, 4, 2)},
             D3DPT_TRIANGLESTRIP);
  // Lines and points over the quad, a little nearer, untextured.
  scene.state.textures[0] = nullptr;
  scene.state.renderState[D3DRS_ZFUNC] = D3DCMP_ALWAYS;
  scene.Draw({ScreenVertex(0, 20, 0, 1, 0xFF00FF00u), ScreenVertex(w, 20, 1, 1, 0xFF00FF00u),
              ScreenVertex(0, 25, 0, 1, 0xFF2040FFu), ScreenVertex(w, 25, 1, 1, 0xFF2040FFu)},
             D3DPT_LINELIST);
  std::vector<ShadedVertex> points;
  for (int i = 0; i < 16; ++i) points.push_back(ScreenVertex(2.0f + 4 * i, 29, i / 15.0f, 1, 0xFFFFFF00u));
  scene.Draw(points, D3DPT_POINTLIST);
  scene.Finish();
}

void LinearTableFog(Scene& scene) { TableFog(scene, D3DFOG_LINEAR, 0.2f, 0.8f, 1.0f); }
void ExpTableFog(Scene& scene) { TableFog(scene, D3DFOG_EXP, 0.0f, 1.0f, 3.0f); }
void Exp2TableFog(Scene& scene) { TableFog(scene, D3DFOG_EXP2, 0.0f, 1.0f, 2.0f); }

// Vertex fog: each vertex's own factor (the specular alpha or oFog), interpolated in
// perspective: a quad fogged from none at its top left to all at its bottom right, a
// perspective triangle, a line and points, towards dark red.
void VertexFog(Scene& scene) {
  scene.Clear(0xFF000000u, 1.0f);
  scene.state.renderState[D3DRS_FOGENABLE] = TRUE;
  scene.state.renderState[D3DRS_FOGCOLOR] = 0xFF600000u;
  scene.state.renderState[D3DRS_ZFUNC] = D3DCMP_ALWAYS;
  // A vertex at (x, y) with 1/w = rhw and fog factor f.
  auto at = [](float x, float y, float rhw, uint32_t argb, float f) {
    ShadedVertex v = ScreenVertex(x, y, 0.5f, rhw, argb);
    v.fog = f;
    return v;
  };
  const uint32_t green = 0xFF40FF40u, white = 0xFFFFFFFFu;
  scene.Draw({at(0, 0, 1, green, 1), at(32, 0, 1, green, 0.5f), at(0, 32, 1, green, 0.5f), at(32, 32, 1, green, 0)},
             D3DPT_TRIANGLESTRIP);
  scene.Draw({at(34, 2, 1, white, 1), at(62, 2, 0.2f, white, 0), at(34, 22, 1, white, 0)});
  scene.Draw({at(34, 26, 1, 0xFFFFFF00u, 1), at(62, 26, 1, 0xFFFFFF00u, 0)}, D3DPT_LINELIST);
  std::vector<ShadedVertex> points;
  for (int i = 0; i < 8; ++i) points.push_back(at(35.0f + 4 * i, 30, 1, 0xFF00FFFFu, 1 - i / 7.0f));
  scene.Draw(points, D3DPT_POINTLIST);
}

constexpr GoldenScene kScenes[] = {
    {"gouraud_depth", 64, 64, D3DFMT_X8R8G8B8, 1, GouraudTrianglesWithDepth},
    {"perspective_floor", 64, 64, D3DFMT_X8R8G8B8, 1, PerspectiveFloorTwoStages},
    {"msaa4_edges_blend", 64, 64, D3DFMT_X8R8G8B8, 4, EdgesAndBlending},
    {"overlay_quads", 64, 32, D3DFMT_R5G6B5, 1, BlendedOverlayQuads},
    {"points", 32, 32, D3DFMT_X8R8G8B8, 1, OnePixelPoints},
    {"lines_octants", 96, 48, D3DFMT_X8R8G8B8, 1, LinesEveryOctantBothWays},
    {"line_strip", 48, 32, D3DFMT_X8R8G8B8, 1, LineStripSharedVerticesDrawnOnce},
    {"fog_linear", 64, 32, D3DFMT_X8R8G8B8, 1, LinearTableFog},
    {"fog_exp", 64, 32, D3DFMT_X8R8G8B8, 1, ExpTableFog},
    {"fog_exp2", 64, 32, D3DFMT_X8R8G8B8, 1, Exp2TableFog},
    {"fog_vertex", 64, 32, D3DFMT_X8R8G8B8, 1, VertexFog},
};

}  // namespace

std::span<const GoldenScene> GoldenScenes() { return kScenes; }

}  // namespace d3d8::raster::testing
