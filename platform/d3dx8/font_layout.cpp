#include "platform/d3dx8/font_layout.h"

#include <algorithm>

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

int LineWidth(const GlyphAtlas& atlas, const char* text, int start, int end) {
  int width = 0;
  for (int i = start; i < end; ++i) width += atlas.cells[static_cast<unsigned char>(text[i])].advance;
  return width;
}

int CountLines(const char* text, int length, bool singleLine) {
  int lines = 1;
  for (int i = LineEnd(text, length, 0, singleLine); i < length; i = LineEnd(text, length, i, singleLine)) {
    i = SkipBreak(text, length, i);
    ++lines;
  }
  return lines;
}

// Cuts one glyph to the clip rectangle and hands on what is left.
void EmitGlyph(const GlyphCell& cell, int x, int y, const RECT& clip, GlyphSink* sink) {
  GlyphQuad q{x, y, x + cell.width, y + cell.height, cell.atlasX, cell.atlasY};
  if (q.x0 < clip.left) {
    q.u += clip.left - q.x0;
    q.x0 = clip.left;
  }
  if (q.y0 < clip.top) {
    q.v += clip.top - q.y0;
    q.y0 = clip.top;
  }
  q.x1 = std::min<int>(q.x1, clip.right);
  q.y1 = std::min<int>(q.y1, clip.bottom);
  if (q.x0 < q.x1 && q.y0 < q.y1) sink->Add(q);
}

}  // namespace

int LayOutText(const GlyphAtlas& atlas, const char* text, int length, const RECT& rect, DWORD format,
               const RECT& clip, GlyphSink* sink, RECT* bounds) {
  const bool singleLine = (format & DT_SINGLELINE) != 0;
  const int lines = length > 0 ? CountLines(text, length, singleLine) : 0;
  const int textHeight = lines * atlas.lineHeight;

  int top = rect.top;
  if (format & DT_BOTTOM) {
    top = rect.bottom - textHeight;
  } else if (format & DT_VCENTER) {
    top = rect.top + (rect.bottom - rect.top - textHeight) / 2;
  }
  RECT cut = clip;
  if (!(format & DT_NOCLIP)) {
    cut.left = std::max(cut.left, rect.left);
    cut.top = std::max(cut.top, rect.top);
    cut.right = std::min(cut.right, rect.right);
    cut.bottom = std::min(cut.bottom, rect.bottom);
  }

  int boundsLeft = rect.left, boundsRight = rect.left;
  int lineTop = top;
  for (int start = 0; start < length;) {
    const int end = LineEnd(text, length, start, singleLine);
    const int width = LineWidth(atlas, text, start, end);
    int pen = rect.left;
    if (format & DT_CENTER) {
      pen = rect.left + (rect.right - rect.left - width) / 2;
    } else if (format & DT_RIGHT) {
      pen = rect.right - width;
    }
    boundsLeft = start == 0 ? pen : std::min(boundsLeft, pen);
    boundsRight = start == 0 ? pen + width : std::max(boundsRight, pen + width);
    if (sink) {
      const int baseline = lineTop + atlas.ascent;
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
    bounds->left = boundsLeft;
    bounds->top = top;
    bounds->right = boundsRight;
    bounds->bottom = top + textHeight;
  }
  return top - rect.top + textHeight;
}

}  // namespace d3dx
