// Coordinates are worked out in 64 bits and narrowed only after clipping, so that any rectangle
// and any length of text stay well defined.
#include "platform/d3dx8/font_layout.h"

#include <algorithm>
#include <cstdint>

namespace d3dx {
namespace {

// A line ends at a line feed, a carriage return or a CR LF pair (one break), unless the text is
// a single line, where breaks are simply not drawn.
bool IsBreak(char c) { return c == '\n' || c == '\r'; }

int SkipBreak(const char* text, int length, int at) {
  if (text[at] == '\r' && at + 1 < length && text[at + 1] == '\n') return at + 2;
  return at + 1;
}

int LineEnd(const char* text, int length, int start, bool singleLine) {
  int end = start;
  while (end < length && (singleLine || !IsBreak(text[end]))) ++end;
  return end;
}

int64_t LineWidth(const GlyphAtlas& atlas, const char* text, int start, int end) {
  int64_t width = 0;
  for (int i = start; i < end; ++i) width += atlas.cells[static_cast<unsigned char>(text[i])].advance;
  return width;
}

int64_t CountLines(const char* text, int length, bool singleLine) {
  int64_t lines = 1;
  for (int i = LineEnd(text, length, 0, singleLine); i < length; i = LineEnd(text, length, i, singleLine)) {
    i = SkipBreak(text, length, i);
    ++lines;
  }
  return lines;
}

LONG Narrow(int64_t value) { return static_cast<LONG>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

struct Clip {
  int64_t left, top, right, bottom;
};

// Cuts one glyph to the clip rectangle and hands on what is left.
void EmitGlyph(const GlyphCell& cell, int64_t x, int64_t y, const Clip& clip, GlyphSink* sink) {
  const int64_t x0 = std::max(x, clip.left), y0 = std::max(y, clip.top);
  const int64_t x1 = std::min(x + cell.width, clip.right), y1 = std::min(y + cell.height, clip.bottom);
  if (x0 >= x1 || y0 >= y1) return;
  // Inside the clip rectangle, which itself lies within 32 bits.
  sink->Add({static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1),
             cell.atlasX + static_cast<int>(x0 - x), cell.atlasY + static_cast<int>(y0 - y)});
}

}  // namespace

int LayOutText(const GlyphAtlas& atlas, const char* text, int length, const RECT& rect, DWORD format,
               const RECT& clip, GlyphSink* sink, RECT* bounds) {
  const bool singleLine = (format & DT_SINGLELINE) != 0;
  const int64_t lines = length > 0 ? CountLines(text, length, singleLine) : 0;
  const int64_t textHeight = lines * atlas.lineHeight;
  const int64_t left = rect.left, right = rect.right;

  int64_t top = rect.top;
  if (format & DT_BOTTOM) {
    top = int64_t{rect.bottom} - textHeight;
  } else if (format & DT_VCENTER) {
    top = rect.top + (int64_t{rect.bottom} - rect.top - textHeight) / 2;
  }
  Clip cut = {clip.left, clip.top, clip.right, clip.bottom};
  if (!(format & DT_NOCLIP)) {
    cut.left = std::max<int64_t>(cut.left, rect.left);
    cut.top = std::max<int64_t>(cut.top, rect.top);
    cut.right = std::min<int64_t>(cut.right, rect.right);
    cut.bottom = std::min<int64_t>(cut.bottom, rect.bottom);
  }

  int64_t boundsLeft = left, boundsRight = left;
  int64_t lineTop = top;
  for (int start = 0; start < length;) {
    const int end = LineEnd(text, length, start, singleLine);
    const int64_t width = LineWidth(atlas, text, start, end);
    int64_t pen = left;
    if (format & DT_CENTER) {
      pen = left + (right - left - width) / 2;
    } else if (format & DT_RIGHT) {
      pen = right - width;
    }
    boundsLeft = start == 0 ? pen : std::min(boundsLeft, pen);
    boundsRight = start == 0 ? pen + width : std::max(boundsRight, pen + width);
    if (sink) {
      const int64_t baseline = lineTop + atlas.ascent;
      for (int i = start; i < end; ++i) {
        const GlyphCell& cell = atlas.cells[static_cast<unsigned char>(text[i])];
        if (cell.width > 0) EmitGlyph(cell, pen + cell.left, baseline - cell.top, cut, sink);
        pen += cell.advance;
      }
    }
    lineTop += atlas.lineHeight;
    start = end < length ? SkipBreak(text, length, end) : end;
  }

  if (bounds) {
    bounds->left = Narrow(boundsLeft);
    bounds->top = Narrow(top);
    bounds->right = Narrow(boundsRight);
    bounds->bottom = Narrow(top + textHeight);
  }
  return static_cast<int>(std::clamp<int64_t>(top - rect.top + textHeight, 0, INT32_MAX));
}

}  // namespace d3dx
