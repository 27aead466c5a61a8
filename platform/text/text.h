// Face matching through fontconfig and glyph rasterising through FreeType, shared by the dialog
// manager and the D3DX font. Glyphs are 8-bit coverage masks, cached per face.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace text {

struct FaceRequest {
  std::string families;   // comma-separated preference list, e.g. "MS Sans Serif,Arial,Liberation Sans"
  int weight = 400;       // 400 normal, 700 bold (LOGFONT weights)
  bool italic = false;
  int pixelHeight = 0;    // > 0: the em height in pixels (FreeType nominal size, as a negative lfHeight)
  int cellHeight = 0;     // > 0 (and pixelHeight 0): ascent + descent in pixels (a positive lfHeight)
  bool antialiased = true;
};

struct Glyph {
  int width = 0;      // coverage mask size in pixels
  int height = 0;
  int left = 0;       // from the pen position to the mask's left edge
  int top = 0;        // from the baseline up to the mask's top row
  int advance = 0;    // pen advance in whole pixels
  const uint8_t* coverage = nullptr;  // width * height bytes, row by row, 0..255
};

struct Metrics {
  int ascent = 0;       // baseline below the top of a line's cell, pixels
  int descent = 0;      // below the baseline, pixels
  int lineHeight = 0;   // distance between baselines
  int averageWidth = 0; // average character width (as a dialog font's base unit needs)
};

class Face {
 public:
  virtual ~Face() = default;
  virtual const std::string& Family() const = 0;  // the family fontconfig gave us
  virtual const Metrics& GetMetrics() const = 0;
  // Rasterised on first use and cached for the face's lifetime; never null (missing characters
  // give the face's missing-glyph box).
  virtual const Glyph& GetGlyph(unsigned char character) = 0;
  // Width in pixels of a run of text (sum of advances).
  virtual int MeasureText(const char* text, int length) = 0;
};

// Null when no usable face exists at all (no fonts installed, FreeType failure).
std::unique_ptr<Face> OpenFace(const FaceRequest& request);

}  // namespace text
