// Shelf packing: glyphs in character order, left to right in rows as tall as their tallest glyph,
// one texel of clear space around each so that no glyph's edge picks up a neighbour.
#include "platform/d3dx8/font_atlas.h"

#include <algorithm>

namespace d3dx {
namespace {

constexpr int kGap = 1;

// Places the cells in an atlas `width` wide; returns the height used, or -1 when a glyph is wider.
int Pack(GlyphCell (&cells)[256], int width) {
  int x = kGap, y = kGap, shelfHeight = 0;
  for (int c = kFirstAtlasCharacter; c < 256; ++c) {
    GlyphCell& cell = cells[c];
    if (cell.width == 0 || cell.height == 0) continue;
    if (cell.width + 2 * kGap > width) return -1;
    if (x + cell.width + kGap > width) {
      x = kGap;
      y += shelfHeight + kGap;
      shelfHeight = 0;
    }
    cell.atlasX = x;
    cell.atlasY = y;
    x += cell.width + kGap;
    shelfHeight = std::max(shelfHeight, cell.height);
  }
  return y + shelfHeight + kGap;
}

int NextPowerOfTwo(int value) {
  int p = 1;
  while (p < value) p *= 2;
  return p;
}

}  // namespace

bool BuildGlyphAtlas(text::Face& face, int maxSize, GlyphAtlas* atlas) {
  const text::Metrics& metrics = face.GetMetrics();
  atlas->ascent = metrics.ascent;
  atlas->descent = metrics.descent;
  atlas->lineHeight = metrics.lineHeight;
  const text::Glyph* glyphs[256] = {};
  for (int c = kFirstAtlasCharacter; c < 256; ++c) {
    const text::Glyph& glyph = face.GetGlyph(static_cast<unsigned char>(c));
    glyphs[c] = &glyph;
    GlyphCell& cell = atlas->cells[c];
    const bool hasMask = glyph.coverage && glyph.width > 0 && glyph.height > 0;
    cell.width = hasMask ? glyph.width : 0;
    cell.height = hasMask ? glyph.height : 0;
    cell.left = glyph.left;
    cell.top = glyph.top;
    cell.advance = glyph.advance;
  }

  for (int width = 64; width <= maxSize; width *= 2) {
    const int used = Pack(atlas->cells, width);
    if (used < 0) continue;
    const int height = NextPowerOfTwo(used);
    // Prefer a wider atlas over a tall one, up to the limit.
    if (height > maxSize || (height > width && width * 2 <= maxSize)) continue;
    atlas->width = width;
    atlas->height = height;
    atlas->texels.assign(static_cast<size_t>(width) * height, 0x00FFFFFFu);
    for (int c = kFirstAtlasCharacter; c < 256; ++c) {
      const GlyphCell& cell = atlas->cells[c];
      for (int y = 0; y < cell.height; ++y) {
        const uint8_t* coverage = glyphs[c]->coverage + static_cast<size_t>(y) * cell.width;
        uint32_t* row = atlas->texels.data() + static_cast<size_t>(cell.atlasY + y) * width + cell.atlasX;
        for (int x = 0; x < cell.width; ++x) row[x] = (uint32_t{coverage[x]} << 24) | 0x00FFFFFFu;
      }
    }
    return true;
  }
  return false;
}

}  // namespace d3dx
