// The screen font's glyph cache: every 8-bit character from 32 to 255 rasterised once into one
// texture image (white, alpha = coverage), with each glyph's place in it and its metrics.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text/text.h"

namespace d3dx {

struct GlyphCell {
  int atlasX = 0;  // top-left texel of the coverage mask in the atlas
  int atlasY = 0;
  int width = 0;   // mask size; 0 for characters that draw nothing (space, controls)
  int height = 0;
  int left = 0;    // pen position to the mask's left edge
  int top = 0;     // baseline up to the mask's top row
  int advance = 0;
};

struct GlyphAtlas {
  int width = 0;  // texels, powers of two
  int height = 0;
  std::vector<uint32_t> texels;  // 0xAARRGGBB rows, alpha = coverage over white
  GlyphCell cells[256];          // by character code; 0..31 stay empty
  int ascent = 0;
  int descent = 0;
  int lineHeight = 0;
};

constexpr int kFirstAtlasCharacter = 32;

// Rasterises the face's glyphs and packs them into the smallest square-ish power-of-two atlas not
// larger than maxSize on a side. False when they do not fit.
bool BuildGlyphAtlas(text::Face& face, int maxSize, GlyphAtlas* atlas);

}  // namespace d3dx
