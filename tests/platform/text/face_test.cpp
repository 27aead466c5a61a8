// Face matching and glyph rendering against the fonts this machine's install script provides
// (fonts-liberation2).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/text/text.h"

namespace {

text::FaceRequest Request(const char* families, int pixelHeight, int weight = 400) {
  text::FaceRequest request;
  request.families = families;
  request.pixelHeight = pixelHeight;
  request.weight = weight;
  return request;
}

TEST(OpenFace, CourierNewBoldIsLiberationMonoBold) {
  auto face = text::OpenFace(Request("Courier New", 18, 700));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->Family(), "Liberation Mono");
  // Bold strokes are wider than regular ones: compare the ink of one letter.
  auto regular = text::OpenFace(Request("Courier New", 18, 400));
  ASSERT_NE(regular, nullptr);
  auto ink = [](const text::Glyph& g) {
    long sum = 0;
    for (int i = 0; i < g.width * g.height; ++i) sum += g.coverage[i];
    return sum;
  };
  EXPECT_GT(ink(face->GetGlyph('H')), ink(regular->GetGlyph('H')) * 5 / 4);
}

TEST(OpenFace, FamilyListFindsAMetricCompatibleSans) {
  auto face = text::OpenFace(Request("MS Sans Serif,Arial,Liberation Sans", 11));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->Family(), "Liberation Sans");
}

TEST(OpenFace, NegativeHeightIsTheEm) {
  auto face = text::OpenFace(Request("Courier New", 18, 700));
  ASSERT_NE(face, nullptr);
  const text::Metrics& m = face->GetMetrics();
  // Liberation Mono: ascender 1705, descender 615, line 2320 of 2048 units; at an 18 px em
  // FreeType rounds ascent up (14.98 -> 15), descent down (-5.4 -> -6) and the line to 20.
  EXPECT_EQ(m.ascent, 15);
  EXPECT_EQ(m.descent, 6);
  EXPECT_EQ(m.lineHeight, 20);
  // A monospaced face: every letter advances the same, 1229/2048 of the em.
  EXPECT_EQ(face->GetGlyph('i').advance, face->GetGlyph('W').advance);
  EXPECT_EQ(face->GetGlyph('W').advance, 11);
  EXPECT_EQ(m.averageWidth, 11);
}

TEST(OpenFace, PositiveCellHeightIsAscentPlusDescent) {
  text::FaceRequest request = Request("Courier New", 0);
  request.cellHeight = 20;
  auto face = text::OpenFace(request);
  ASSERT_NE(face, nullptr);
  // Rounded ascent and descent jump in steps (Liberation Mono: 19 at em 16, 21 at em 17 and 18),
  // so the cell is the tallest that does not exceed the request.
  int cell = face->GetMetrics().ascent + face->GetMetrics().descent;
  EXPECT_LE(cell, 20);
  EXPECT_GE(cell, 19);
  EXPECT_EQ(face->GetMetrics().ascent, 14);
}

TEST(OpenFace, DialogFontBaseUnits) {
  // 8 point at 96 dpi is an 11 px em; the classic dialog base units are 6 x 13.
  auto face = text::OpenFace(Request("MS Sans Serif,Arial,Liberation Sans", 11));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->GetMetrics().averageWidth, 6);
  EXPECT_EQ(face->GetMetrics().lineHeight, 13);
}

TEST(Glyphs, CachedPerCharacter) {
  auto face = text::OpenFace(Request("Arial", 14));
  ASSERT_NE(face, nullptr);
  const text::Glyph& first = face->GetGlyph('g');
  const text::Glyph& again = face->GetGlyph('g');
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(first.coverage, again.coverage);
  // 'g' has a descender: its mask reaches below the baseline.
  EXPECT_GT(first.height, first.top);
  EXPECT_GT(first.advance, 0);
}

TEST(Glyphs, AntialiasedHasGreyEdgesMonoHasNone) {
  auto countGrey = [](const text::Glyph& g) {
    int grey = 0;
    for (int i = 0; i < g.width * g.height; ++i) grey += g.coverage[i] != 0 && g.coverage[i] != 255;
    return grey;
  };
  text::FaceRequest request = Request("Arial", 24);
  auto smooth = text::OpenFace(request);
  request.antialiased = false;
  auto mono = text::OpenFace(request);
  ASSERT_NE(smooth, nullptr);
  ASSERT_NE(mono, nullptr);
  EXPECT_GT(countGrey(smooth->GetGlyph('O')), 0);
  const text::Glyph& o = mono->GetGlyph('O');
  EXPECT_GT(o.width * o.height, 0);
  EXPECT_EQ(countGrey(o), 0);
}

TEST(Glyphs, SpaceHasAdvanceButNoInk) {
  auto face = text::OpenFace(Request("Arial", 14));
  ASSERT_NE(face, nullptr);
  const text::Glyph& space = face->GetGlyph(' ');
  EXPECT_GT(space.advance, 0);
  for (int i = 0; i < space.width * space.height; ++i) EXPECT_EQ(space.coverage[i], 0);
}

TEST(Glyphs, EveryByteGivesAUsableGlyph) {
  auto face = text::OpenFace(Request("Arial", 12));
  ASSERT_NE(face, nullptr);
  for (int c = 0; c < 256; ++c) {
    const text::Glyph& g = face->GetGlyph(static_cast<unsigned char>(c));
    ASSERT_GE(g.width, 0);
    ASSERT_GE(g.height, 0);
    if (g.width * g.height > 0) {
      ASSERT_NE(g.coverage, nullptr) << c;
    }
  }
  // The euro sign sits at 0x80 in the ANSI code page; Liberation Sans has it.
  EXPECT_GT(face->GetGlyph(0x80).width, 0);
}

TEST(MeasureText, SumsAdvances) {
  auto face = text::OpenFace(Request("Arial", 14));
  ASSERT_NE(face, nullptr);
  const char* s = "OK x";
  int expected = 0;
  for (const char* p = s; *p; ++p) expected += face->GetGlyph(static_cast<unsigned char>(*p)).advance;
  EXPECT_EQ(face->MeasureText(s, 4), expected);
  EXPECT_EQ(face->MeasureText(s, -1), expected);  // -1: up to the terminator
  EXPECT_EQ(face->MeasureText(s, 2), face->MeasureText("OK", 2));
  EXPECT_EQ(face->MeasureText(nullptr, 3), 0);
  EXPECT_EQ(face->MeasureText(s, 0), 0);
}

TEST(OpenFace, ImpossibleRequestsEndInAFaceOrNull) {
  const text::FaceRequest requests[] = {
      Request("No Such Family At All", 12),
      Request("", 12),
      Request(",,, ,", 12),
      Request("Arial", 0),           // default size
      Request("Arial", 100000),      // absurd size
      Request("Arial", -5),          // negative pixel height and no cell height: default size
      Request("Arial", 12, 100000),  // absurd weight
      Request("Arial", 12, -3),
  };
  for (const text::FaceRequest& request : requests) {
    auto face = text::OpenFace(request);
    if (face) {
      EXPECT_GT(face->GetMetrics().lineHeight, 0) << request.families;
      EXPECT_GE(face->GetGlyph('A').advance, 0);
    }
  }
  EXPECT_NE(text::OpenFace(Request("No Such Family At All", 12)), nullptr);  // fontconfig's default
  EXPECT_EQ(text::OpenFace(Request("Arial", 100000)), nullptr);
}

}  // namespace
