// A Face over one FreeType face: sized once at opening, glyphs rendered on first use and kept.
#include <ft2build.h>
#include FT_DRIVER_H
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/text/font_match.h"
#include "platform/text/text.h"

namespace text {
namespace {

// lfHeight 0 asks for "a default size"; this is the em the platform's default GUI font has.
constexpr int kDefaultPixelHeight = 16;
// Larger requests are not text any more; refusing them keeps a glyph cache bounded.
constexpr int kMaxPixelHeight = 1024;

// Bytes 0x80..0x9F in the Windows ANSI code page (1252); the rest of 0xA0..0xFF is Latin-1,
// which equals Unicode. Holes in the code page map to U+0000 (the missing glyph).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

FT_ULong ToUnicode(unsigned char character) {
  if (character >= 0x80 && character < 0xA0) return kCp1252High[character - 0x80];
  return character;
}

int RoundPixels(FT_Pos value26_6) { return static_cast<int>((value26_6 + 32) >> 6); }

struct CachedGlyph {
  bool loaded = false;
  Glyph glyph;
  std::vector<uint8_t> coverage;
};

class FreeTypeFace final : public Face {
 public:
  FreeTypeFace(FT_Library library, FT_Face face, std::string family, bool antialiased)
      : library_(library), face_(face), family_(std::move(family)), antialiased_(antialiased) {
    const FT_Size_Metrics& size = face_->size->metrics;
    metrics_.ascent = RoundPixels(size.ascender);
    metrics_.descent = RoundPixels(-size.descender);
    metrics_.lineHeight = RoundPixels(size.height);
    metrics_.averageWidth = AverageWidth();
  }
  ~FreeTypeFace() override {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  const std::string& Family() const override { return family_; }
  const Metrics& GetMetrics() const override { return metrics_; }

  const Glyph& GetGlyph(unsigned char character) override {
    CachedGlyph& cached = glyphs_[character];
    if (!cached.loaded) Render(character, &cached);
    return cached.glyph;
  }

  int MeasureText(const char* text, int length) override {
    if (!text) return 0;
    if (length < 0) length = static_cast<int>(std::strlen(text));
    int width = 0;
    for (int i = 0; i < length; ++i) width += GetGlyph(static_cast<unsigned char>(text[i])).advance;
    return width;
  }

 private:
  // As the platform derives a dialog font's base unit: the width of "A".."Z" "a".."z" over 26,
  // halved with rounding.
  int AverageWidth() {
    int total = 0;
    for (char c = 'A'; c <= 'Z'; ++c) total += GetGlyph(static_cast<unsigned char>(c)).advance;
    for (char c = 'a'; c <= 'z'; ++c) total += GetGlyph(static_cast<unsigned char>(c)).advance;
    return (total / 26 + 1) / 2;
  }

  void Render(unsigned char character, CachedGlyph* cached) {
    cached->loaded = true;
    FT_UInt index = FT_Get_Char_Index(face_, ToUnicode(character));
    FT_Int32 loadFlags = antialiased_ ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
    if (FT_Load_Glyph(face_, index, loadFlags) != 0 && (index == 0 || FT_Load_Glyph(face_, 0, loadFlags) != 0)) {
      return;  // an empty glyph: nothing drawn, no advance
    }
    FT_GlyphSlot slot = face_->glyph;
    cached->glyph.advance = RoundPixels(slot->advance.x);
    if (FT_Render_Glyph(slot, antialiased_ ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return;
    CopyBitmap(slot->bitmap, cached);
    cached->glyph.left = slot->bitmap_left;
    cached->glyph.top = slot->bitmap_top;
  }

  // Coverage as one byte per pixel, whatever depth FreeType rendered at.
  static void CopyBitmap(const FT_Bitmap& bitmap, CachedGlyph* cached) {
    int width = static_cast<int>(bitmap.width);
    int height = static_cast<int>(bitmap.rows);
    if (width <= 0 || height <= 0 || bitmap.pitch <= 0 || !bitmap.buffer) return;
    bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    int maxGray = mono ? 1 : (bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255);
    try {
      cached->coverage.resize(static_cast<size_t>(width) * height);
    } catch (const std::bad_alloc&) {
      cached->loaded = false;  // nothing drawn now; rendered again when next asked for
      return;
    }
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
      uint8_t* out = cached->coverage.data() + static_cast<size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        int value = mono ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x];
        out[x] = static_cast<uint8_t>(value * 255 / maxGray);
      }
    }
    cached->glyph.width = width;
    cached->glyph.height = height;
    cached->glyph.coverage = cached->coverage.data();
  }

  FT_Library library_;
  FT_Face face_;
  std::string family_;
  bool antialiased_;
  Metrics metrics_;
  std::array<CachedGlyph, 256> glyphs_;
};

// The em that makes ascent + descent the requested cell, as a positive lfHeight asks.
int EmForCell(FT_Face face, int cellHeight) {
  int units = face->ascender - face->descender;
  if (units <= 0) return cellHeight;
  return static_cast<int>(std::lround(static_cast<double>(cellHeight) * face->units_per_EM / units));
}

int CellOf(FT_Face face) {
  return RoundPixels(face->size->metrics.ascender) + RoundPixels(-face->size->metrics.descender);
}

bool SetEm(FT_Face face, int em) {
  return em >= 1 && em <= kMaxPixelHeight && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) == 0;
}

bool SetSize(FT_Face face, const FaceRequest& request) {
  if (!FT_IS_SCALABLE(face)) return face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0;
  if (request.pixelHeight > 0) return SetEm(face, request.pixelHeight);
  if (request.cellHeight <= 0) return SetEm(face, kDefaultPixelHeight);
  // Ascent and descent round outwards on their own, so the proportional em can overshoot the
  // cell by a pixel: step down until the cell fits.
  int em = EmForCell(face, request.cellHeight);
  if (!SetEm(face, em)) return false;
  while (em > 1 && CellOf(face) > request.cellHeight) {
    if (!SetEm(face, --em)) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Face> OpenFace(const FaceRequest& request) {
  if (request.pixelHeight > kMaxPixelHeight || request.cellHeight > kMaxPixelHeight) return nullptr;
  for (const FontFile& file : MatchFontFiles(request)) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    // The classic TrueType interpreter snaps stems in both directions, as the platform's own
    // rasteriser does; the newer default hints vertically only, which blurs small dialog text.
    FT_UInt interpreter = TT_INTERPRETER_VERSION_35;
    FT_Property_Set(library, "truetype", "interpreter-version", &interpreter);
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.path.c_str(), file.index, &face) == 0) {
      if (SetSize(face, request)) {
        std::string family = file.family.empty() && face->family_name ? face->family_name : file.family;
        return std::make_unique<FreeTypeFace>(library, face, std::move(family), request.antialiased);
      }
      FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
  }
  return nullptr;
}

}  // namespace text
