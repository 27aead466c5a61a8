// Glyph placement and clipping on a hand-made atlas, and packing of a synthetic face.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/d3dx8/font_atlas.h"
#include "platform/d3dx8/font_layout.h"

namespace {

using d3dx::GlyphAtlas;
using d3dx::GlyphQuad;

// Keeps copies in the order they arrive, so a test can address glyphs by their place in the text.
struct Recorder : d3dx::GlyphSink {
  void Add(const GlyphQuad& quad) override { quads.push_back(quad); }
  std::vector<GlyphQuad> quads;
};

// Ascent 10, descent 3, line height 15. 'A': 6x8 mask one pixel right of the pen, top 8 above the
// baseline, advance 8. 'g' hangs below the baseline. Space draws nothing but advances.
GlyphAtlas TestAtlas() {
  GlyphAtlas atlas;
  atlas.width = atlas.height = 64;
  atlas.ascent = 10;
  atlas.descent = 3;
  atlas.lineHeight = 15;
  // The order is atlas x and y, width, height, left, top, advance.
  atlas.cells[static_cast<unsigned char>('A')] = {1, 1, 6, 8, 1, 8, 8};
  // Its top is 6 above the baseline and it is 9 tall, so it reaches 3 below, exactly the descent.
  atlas.cells[static_cast<unsigned char>('g')] = {9, 1, 5, 9, 0, 6, 7};
  atlas.cells[static_cast<unsigned char>(' ')] = {0, 0, 0, 0, 0, 0, 5};
  return atlas;
}

// Wide enough to cut nothing in these tests, yet far from the integer limits, so sums with it
// can't overflow.
const RECT kNoClip = {-100000, -100000, 100000, 100000};

// The atlas lives only for this call; the quads are returned by value and don't depend on it.
std::vector<GlyphQuad> LayOut(const std::string& text, RECT rect, DWORD format = 0, RECT clip = kNoClip,
                              int* height = nullptr) {
  const GlyphAtlas atlas = TestAtlas();
  Recorder recorder;
  const int h = d3dx::LayOutText(atlas, text.data(), static_cast<int>(text.size()), rect, format, clip, &recorder,
                                 nullptr);
  if (height) *height = h;
  return recorder.quads;
}

// The right and bottom edges are exclusive, so x1 - x0 is the visible width; u and v name the
// atlas texel shown at the top left corner.
void ExpectQuad(const GlyphQuad& q, int x0, int y0, int x1, int y1, int u, int v) {
  EXPECT_EQ(q.x0, x0);
  EXPECT_EQ(q.y0, y0);
  EXPECT_EQ(q.x1, x1);
  EXPECT_EQ(q.y1, y1);
  EXPECT_EQ(q.u, u);
  EXPECT_EQ(q.v, v);
}

TEST(FontLayout, GlyphsSitOnTheBaselineBelowTheRectangleTop) {
  int height = 0;
  const auto quads = LayOut("A gA", {10, 20, 10000, 10000}, 0, kNoClip, &height);
  ASSERT_EQ(quads.size(), 3u);  // the space draws nothing
  // Baseline at 20 + 10; 'A' top row 8 above it, left edge one pixel right of the pen.
  ExpectQuad(quads[0], 11, 22, 17, 30, 1, 1);
  // The pen stands at 23 and 'g' has no left offset, so it spans 23 to 28; vertically it runs from
  // 30 - 6 = 24 to 33.
  ExpectQuad(quads[1], 10 + 8 + 5, 24, 10 + 8 + 5 + 5, 33, 9, 1);  // pen after 'A' and the space
  ExpectQuad(quads[2], 10 + 8 + 5 + 7 + 1, 22, 10 + 8 + 5 + 7 + 7, 30, 1, 1);
  EXPECT_EQ(height, 15);
}

TEST(FontLayout, LineBreaksStartNewLinesAtTheLeftEdge) {
  // A carriage return with a line feed must count as one break: if it counted as two, the height
  // would be 45 instead of 30.
  for (const std::string text : {"AA\nA", "AA\r\nA", "AA\rA"}) {
    int height = 0;
    const auto quads = LayOut(text, {0, 8, 10000, 10000}, 0, kNoClip, &height);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[2].x0, quads[0].x0) << "second line starts at the same x";
    EXPECT_EQ(quads[2].y0, quads[0].y0 + 15) << "one line height lower";
    EXPECT_EQ(height, 30);
  }
  int height = 0;
  // The third line begins at 30, and 'A' starts 2 below a line's top, because the ascent is 10 and
  // its mask reaches 8 above the baseline.
  EXPECT_EQ(LayOut("A\n\nA", {0, 0, 100, 100}, 0, kNoClip, &height)[1].y0, 2 + 30);  // an empty line between
  EXPECT_EQ(height, 45);
  // A single line ignores the breaks.
  const auto single = LayOut("A\nA", {0, 0, 100, 100}, DT_SINGLELINE, kNoClip, &height);
  ASSERT_EQ(single.size(), 2u);
  EXPECT_EQ(single[1].y0, single[0].y0);
  // The ignored break takes no room either: the second 'A' follows after one plain advance of 8.
  EXPECT_EQ(single[1].x0, single[0].x0 + 8);
  EXPECT_EQ(height, 15);
}

TEST(FontLayout, ClipsToTheRectangleAndTheTargetWithoutWrapping) {
  // Right edge at 4: 'A' spans 1..6, so pixels 1..3 stay; the second 'A' is gone, not wrapped.
  auto quads = LayOut("AA", {0, 0, 4, 100});
  ASSERT_EQ(quads.size(), 1u);
  // A cut on the right shortens the quad but leaves u and v alone.
  ExpectQuad(quads[0], 1, 2, 4, 10, 1, 1);
  // Left and top cuts move the texture origin with them.
  quads = LayOut("A", {0, 0, 100, 100}, 0, {3, 5, 100, 100});
  ASSERT_EQ(quads.size(), 1u);
  // Unclipped, the quad starts at (1, 2). The clip moves it to (3, 5), so the texture origin moves
  // by the same 2 and 3; otherwise the glyph would slide instead of being cut.
  ExpectQuad(quads[0], 3, 5, 7, 10, 1 + 2, 1 + 3);
  // The rectangle's bottom cuts the second line.
  quads = LayOut("A\nA", {0, 0, 100, 20});
  ASSERT_EQ(quads.size(), 2u);
  // The second line's glyph would span 17 to 25 and is cut at 20.
  ExpectQuad(quads[1], 1, 17, 7, 20, 1, 1);
  // DT_NOCLIP ignores the rectangle but still keeps to the target.
  quads = LayOut("AA", {0, 0, 4, 4}, DT_NOCLIP, {0, 0, 12, 100});
  ASSERT_EQ(quads.size(), 2u);
  ExpectQuad(quads[0], 1, 2, 7, 10, 1, 1);
  // Unclipped it would span 9 to 15; the target ends at 12.
  ExpectQuad(quads[1], 9, 2, 12, 10, 1, 1);
  // Entirely outside: nothing.
  EXPECT_TRUE(LayOut("AAA", {0, 0, 100, 100}, 0, {0, 50, 100, 100}).empty());
  EXPECT_TRUE(LayOut("A", {-50, 0, 100, 100}, 0, {0, 0, 100, 100}).empty());
}

TEST(FontLayout, HorizontalAndVerticalAlignment) {
  auto quads = LayOut("AA\nA", {0, 0, 100, 100}, DT_RIGHT);
  ASSERT_EQ(quads.size(), 3u);
  // "AA" is 16 wide and starts at 84, so its second glyph stands at 84 + 8 + 1 = 93. The shorter
  // line starts at 92, and its only glyph lands on the same x, which shows that each line is
  // aligned by its own width.
  EXPECT_EQ(quads[1].x0, 100 - 8 + 1);
  EXPECT_EQ(quads[2].x0, 100 - 8 + 1);
  quads = LayOut("AA", {0, 0, 100, 100}, DT_CENTER);
  EXPECT_EQ(quads[0].x0, (100 - 16) / 2 + 1);
  int height = 0;
  quads = LayOut("A", {0, 0, 100, 100}, DT_BOTTOM | DT_SINGLELINE, kNoClip, &height);
  EXPECT_EQ(quads[0].y0, 100 - 15 + 2);
  // The height is measured from the rectangle's top to the text's bottom, 85 + 15, and not as the
  // line's own 15.
  EXPECT_EQ(height, 100);
  quads = LayOut("A", {0, 0, 100, 100}, DT_VCENTER | DT_SINGLELINE, kNoClip, &height);
  // The halving drops the remainder: 85 / 2 is 42, so the glyph starts at 44.
  EXPECT_EQ(quads[0].y0, (100 - 15) / 2 + 2);
}

TEST(FontLayout, MeasuresWithoutASink) {
  const GlyphAtlas atlas = TestAtlas();
  const std::string text = "A\nAgA\x01";  // control characters take no room
  RECT bounds;
  const int height = d3dx::LayOutText(atlas, text.data(), static_cast<int>(text.size()), {5, 7, 10000, 10000}, 0,
                                      kNoClip, nullptr, &bounds);
  EXPECT_EQ(height, 30);
  EXPECT_EQ(bounds.left, 5);
  EXPECT_EQ(bounds.top, 7);
  // The widest line sets the right edge: "AgA" is 23 wide, which gives 28, while the first line
  // would reach only 13.
  EXPECT_EQ(bounds.right, 5 + 8 + 7 + 8);
  EXPECT_EQ(bounds.bottom, 7 + 30);
  // Bounds still holds the previous result here, so the check after it shows that empty text
  // writes a box of no width.
  EXPECT_EQ(d3dx::LayOutText(atlas, "", 0, {0, 0, 10, 10}, 0, kNoClip, nullptr, &bounds), 0);
  EXPECT_EQ(bounds.right, bounds.left);
}

TEST(FontLayout, ExtremeRectanglesStayInsideTheTarget) {
  const RECT target = {0, 0, 640, 480};
  // Besides the full integer range, the list has an inverted rectangle, one whose left edge is so
  // near the maximum that adding an advance in 32 bits would overflow, and one that crosses the
  // target's top left corner.
  const RECT rects[] = {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                        {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
                        {INT32_MAX - 3, 0, INT32_MAX, 100},
                        {-5, -13, 3, 2}};
  const DWORD formats[] = {0, DT_CENTER, DT_RIGHT, DT_BOTTOM | DT_SINGLELINE, DT_VCENTER | DT_SINGLELINE, DT_NOCLIP,
                           DT_NOCLIP | DT_RIGHT | DT_BOTTOM};
  for (const RECT& rect : rects) {
    for (DWORD format : formats) {
      // Starts negative so that the check after the loop fails unless the layout stored a height.
      int height = -1;
      for (const GlyphQuad& q : LayOut("AgA\nA\r\nAA", rect, format, target, &height)) {
        EXPECT_GE(q.x0, 0);
        EXPECT_GE(q.y0, 0);
        EXPECT_LE(q.x1, 640);
        EXPECT_LE(q.y1, 480);
        // A glyph clipped away must not be reported at all, not even as an empty or inverted quad.
        EXPECT_LT(q.x0, q.x1);
        EXPECT_LT(q.y0, q.y1);
      }
      EXPECT_GE(height, 0);
    }
  }
}

// A face of plain boxes: character c is (c % 7 + 1) wide and (c % 5 + 2) tall, coverage c.
class BoxFace : public text::Face {
 public:
  explicit BoxFace(int scale) : scale_(scale) {
    // The values are ascent, descent and line height, then a fourth that these tests don't read.
    metrics_ = {10 * scale, 3 * scale, 15 * scale, 6 * scale};
  }
  const std::string& Family() const override { return family_; }
  const text::Metrics& GetMetrics() const override { return metrics_; }
  const text::Glyph& GetGlyph(unsigned char c) override {
    // Each glyph is built once, on first request. Map entries don't move when others are added, so
    // the returned reference and its coverage pointer stay valid as long as the face.
    auto [it, added] = glyphs_.try_emplace(c);
    if (added) {
      text::Glyph& g = it->second.glyph;
      // At scale 1, 'A' is character 65: 65 % 7 + 1 = 3 wide and 65 % 5 + 2 = 2 tall. The space
      // gets no pixels but still an advance of 2.
      g.width = c == ' ' ? 0 : (c % 7 + 1) * scale_;
      g.height = c == ' ' ? 0 : (c % 5 + 2) * scale_;
      g.left = 1;
      g.top = g.height;
      g.advance = g.width + 2;
      it->second.coverage.assign(static_cast<size_t>(g.width) * g.height, c);
      // Taken only after the vector has its final size, since filling it later could move the
      // data.
      g.coverage = it->second.coverage.data();
    }
    return it->second.glyph;
  }
  int MeasureText(const char*, int) override { return 0; }

 private:
  struct Entry {
    text::Glyph glyph;
    std::vector<uint8_t> coverage;
  };
  int scale_;
  std::string family_ = "Box";
  text::Metrics metrics_;
  std::map<unsigned char, Entry> glyphs_;
};

TEST(FontAtlas, PacksEveryGlyphApartWithItsCoverageAsAlpha) {
  BoxFace face(2);
  GlyphAtlas atlas;
  ASSERT_TRUE(d3dx::BuildGlyphAtlas(face, 2048, &atlas));
  // Subtracting one flips the lowest set bit and all below it, so the result is zero only if no
  // higher bit was set: 256 & 255 is 0, 192 & 191 is 128.
  EXPECT_EQ(atlas.width & (atlas.width - 1), 0) << "power of two";
  EXPECT_EQ(atlas.height & (atlas.height - 1), 0);
  EXPECT_LE(atlas.height, atlas.width);
  EXPECT_EQ(atlas.ascent, 20);
  EXPECT_EQ(atlas.lineHeight, 30);
  ASSERT_EQ(atlas.texels.size(), static_cast<size_t>(atlas.width) * atlas.height);

  // Each texel belongs to at most one glyph, with a clear texel all round.
  std::vector<int> owner(atlas.texels.size(), -1);
  for (int c = d3dx::kFirstAtlasCharacter; c < 256; ++c) {
    const d3dx::GlyphCell& cell = atlas.cells[c];
    const text::Glyph& glyph = face.GetGlyph(static_cast<unsigned char>(c));
    ASSERT_EQ(cell.width, glyph.width);
    ASSERT_EQ(cell.advance, glyph.advance);
    if (cell.width == 0) continue;
    // With the limits that follow, this keeps the one-texel ring walked below inside the atlas, so
    // the index can't run below zero or past the end.
    ASSERT_GE(cell.atlasX, 1);
    ASSERT_GE(cell.atlasY, 1);
    ASSERT_LE(cell.atlasX + cell.width + 1, atlas.width);
    ASSERT_LE(cell.atlasY + cell.height + 1, atlas.height);
    for (int y = -1; y <= cell.height; ++y) {
      for (int x = -1; x <= cell.width; ++x) {
        const size_t at = static_cast<size_t>(cell.atlasY + y) * atlas.width + cell.atlasX + x;
        const bool inside = x >= 0 && y >= 0 && x < cell.width && y < cell.height;
        if (inside) {
          ASSERT_EQ(owner[at], -1) << "glyphs " << owner[at] << " and " << c << " overlap";
          owner[at] = c;
          // The colour is white throughout and the coverage sits in the top byte: 'A' gives
          // 0x41FFFFFF.
          ASSERT_EQ(atlas.texels[at], (uint32_t{static_cast<uint8_t>(c)} << 24) | 0xFFFFFFu);
        } else {
          ASSERT_NE(owner[at], c);
        }
      }
    }
  }
  for (size_t i = 0; i < owner.size(); ++i) {
    if (owner[i] < 0) {
      // Unused texels are white as well, with zero alpha, so alpha is the only channel that varies
      // across the atlas.
      ASSERT_EQ(atlas.texels[i], 0x00FFFFFFu) << "clear texel " << i;
    }
  }
  // A zero advance is why control characters take no room in the layout.
  for (int c = 0; c < d3dx::kFirstAtlasCharacter; ++c) EXPECT_EQ(atlas.cells[c].advance, 0);
}

TEST(FontAtlas, RefusesGlyphsThatCannotFit) {
  BoxFace face(40);  // glyphs up to 280 x 240
  GlyphAtlas atlas;
  // The widest box, 280, is already wider than the limit of 256.
  EXPECT_FALSE(d3dx::BuildGlyphAtlas(face, 256, &atlas));
  EXPECT_FALSE(d3dx::BuildGlyphAtlas(face, 0, &atlas));
  EXPECT_TRUE(d3dx::BuildGlyphAtlas(face, 8192, &atlas));
  // A limit that is no power of two allows the powers of two below it.
  BoxFace small(1);
  ASSERT_TRUE(d3dx::BuildGlyphAtlas(small, 200, &atlas));
  // The largest power of two not above 200 is 128.
  EXPECT_EQ(atlas.width, 128);
  EXPECT_LE(atlas.height, 128);
}

}  // namespace
