// Win32 DrawText placement for the screen font: lines broken only at line feeds, each aligned in
// the rectangle, glyphs cut to the clip rectangle, every quad on whole pixels.
#pragma once

#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/font_atlas.h"

namespace d3dx {

// One visible glyph piece. Screen pixels x0..x1-1, y0..y1-1 show atlas texels from (u, v) on,
// one texel per pixel.
struct GlyphQuad {
  int x0, y0, x1, y1;
  int u, v;
};

class GlyphSink {
 public:
  virtual void Add(const GlyphQuad& quad) = 0;

 protected:
  ~GlyphSink() = default;
};

// Lays out `length` characters of `text` in `rect` by the DT_ flags and hands each visible glyph
// to `sink` (which may be null: measuring only). `clip` is the pixel rectangle to stay inside,
// besides `rect` itself unless DT_NOCLIP. Returns the text's height as DrawText does (with
// DT_BOTTOM or DT_VCENTER, measured from rect.top) and writes the text's bounds to `bounds`.
int LayOutText(const GlyphAtlas& atlas, const char* text, int length, const RECT& rect, DWORD format,
               const RECT& clip, GlyphSink* sink, RECT* bounds);

}  // namespace d3dx
