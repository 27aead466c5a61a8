// Bitmaps written from in-memory surfaces, read back byte by byte and through stb_image.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fake_device.h"
#include "platform/d3dx8/d3dx8.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

// Saves small fake surfaces as bitmaps and checks the files in two ways: the headers and one
// stored row byte by byte, and the pixels through a separate decoder. Surface32 fills a padded
// surface from a colour formula, the save call writes it under the test's own file name, and
// ExpectImage decodes that file and compares it with the same formula. Further tests cover row
// padding, source rectangles, 16-bit formats and failures, which must leave neither a file nor a
// locked surface.
std::vector<uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// The top byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted by
// 24 does not fit a signed int.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// A distinct colour per pixel, so that a mirrored, shifted or swapped image shows.
uint32_t Colour(int x, int y) { return 0xFF000000u | (x * 40 + 7) << 16 | (y * 50 + 3) << 8 | ((x + y) * 13 + 1); }

class SaveSurfaceTest : public ::testing::Test {
 protected:
  // The file is named after the running test, so tests do not share one. A leftover from an
  // earlier run is removed, since it could pass for a fresh result.
  void SetUp() override {
    name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".bmp";
    std::remove(name.c_str());
  }
  void TearDown() override {
    std::remove(name.c_str());
    // A count of zero shows that saving kept no reference to the surface.
    for (fake::Surface* s : surfaces) EXPECT_EQ(s->Release(), 0u);
  }
  // A 32-bit surface whose rows are padded beyond the pixels, filled with Colour().
  fake::Surface* Surface32(UINT width, UINT height, D3DFORMAT format = D3DFMT_X8R8G8B8) {
    // The pitch is 12 bytes more than the pixels need: width 3 gives rows of 24 bytes with 12 in
    // use. Code that stepped by width * 4 would read padding as the second row.
    auto* s = new fake::Surface(width, height, format, static_cast<INT>(width * 4 + 12));
    for (UINT y = 0; y < height; ++y) {
      for (UINT x = 0; x < width; ++x) {
        const uint32_t c = Colour(x, y);
        std::memcpy(s->Row(y) + x * 4, &c, 4);
      }
    }
    // The fixture takes over the reference from new and releases it in teardown; tests must not
    // release the surface themselves.
    surfaces.push_back(s);
    return s;
  }
  // Decodes the written file and checks every pixel against `expected(x, y)` as 0xRRGGBB.
  template <typename Expected>
  void ExpectImage(int width, int height, Expected expected) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* image = stbi_load(name.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(image, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    // Bounded by both sizes, so that a wrong size is reported above without reading past the
    // decoded image.
    for (int y = 0; y < h && y < height; ++y) {
      for (int x = 0; x < w && x < width; ++x) {
        const stbi_uc* p = image + (y * w + x) * 3;
        const uint32_t rgb = (p[0] << 16) | (p[1] << 8) | p[2];
        ASSERT_EQ(rgb, expected(x, y) & 0xFFFFFFu) << "pixel " << x << ", " << y;
      }
    }
    stbi_image_free(image);
  }
  std::string name;
  std::vector<fake::Surface*> surfaces;
};

TEST_F(SaveSurfaceTest, WritesA24BitBottomUpBitmapWithStandardHeaders) {
  fake::Surface* surface = Surface32(3, 2);  // 9 bytes of pixels a row, padded to 12
  ASSERT_EQ(D3DXSaveSurfaceToFileA(name.c_str(), D3DXIFF_BMP, surface, nullptr, nullptr), D3D_OK);
  EXPECT_FALSE(surface->locked);
  const std::vector<uint8_t> b = ReadFile(name);
  // 14 bytes of file header, 40 of info header and two rows of 12 make 78.
  ASSERT_EQ(b.size(), 14u + 40u + 2 * 12);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le32(b, 2), b.size());   // bfSize
  EXPECT_EQ(Le32(b, 10), 54u);       // bfOffBits
  EXPECT_EQ(Le32(b, 14), 40u);       // biSize: BITMAPINFOHEADER
  EXPECT_EQ(Le32(b, 18), 3u);        // biWidth
  EXPECT_EQ(Le32(b, 22), 2u);        // biHeight > 0: bottom-up
  EXPECT_EQ(Le16(b, 26), 1u);        // biPlanes
  EXPECT_EQ(Le16(b, 28), 24u);       // biBitCount
  EXPECT_EQ(Le32(b, 30), 0u);        // BI_RGB
  // The first stored row is the bottom one, blue-green-red, then zero padding.
  for (int x = 0; x < 3; ++x) {
    const uint32_t c = Colour(x, 1);
    EXPECT_EQ(b[54 + x * 3], c & 0xFF);
    EXPECT_EQ(b[54 + x * 3 + 1], (c >> 8) & 0xFF);
    EXPECT_EQ(b[54 + x * 3 + 2], (c >> 16) & 0xFF);
  }
  // The three pixels end at 54 + 9 = 63, and these three bytes fill the row up to 12.
  EXPECT_EQ(b[63], 0);
  EXPECT_EQ(b[64], 0);
  EXPECT_EQ(b[65], 0);
  ExpectImage(3, 2, Colour);
}

TEST_F(SaveSurfaceTest, RoundTripsEveryWidthPadding) {
  for (UINT width : {1u, 2u, 3u, 4u, 5u, 17u}) {
    fake::Surface* surface = Surface32(width, 3, D3DFMT_A8R8G8B8);
    ASSERT_EQ(D3DXSaveSurfaceToFileA(name.c_str(), D3DXIFF_BMP, surface, nullptr, nullptr), D3D_OK);
    // Rows round up to a multiple of four: width 5 needs 15 bytes and takes 16, so the file has 54
    // + 48 = 102 bytes, while width 4 needs exactly 12 and gets no padding.
    EXPECT_EQ(ReadFile(name).size(), 54u + 3 * ((width * 3 + 3) / 4 * 4)) << "width " << width;
    ExpectImage(static_cast<int>(width), 3, Colour);
  }
}

TEST_F(SaveSurfaceTest, SourceRectangleSelectsPartOfTheSurface) {
  fake::Surface* surface = Surface32(6, 5);
  // Right and bottom are exclusive: columns 2 to 4 and rows 1 to 3, a 3 by 3 image.
  const RECT part = {2, 1, 5, 4};
  ASSERT_EQ(D3DXSaveSurfaceToFileA(name.c_str(), D3DXIFF_BMP, surface, nullptr, &part), D3D_OK);
  ExpectImage(3, 3, [](int x, int y) { return Colour(x + 2, y + 1); });

  // In turn: past the right edge, past the bottom, a negative left, zero width, and top below
  // bottom. The file is removed before each call because the valid save above left one.
  for (const RECT& bad : {RECT{0, 0, 7, 5}, RECT{0, 0, 6, 6}, RECT{-1, 0, 3, 3}, RECT{3, 0, 3, 3}, RECT{0, 4, 3, 2}}) {
    std::remove(name.c_str());
    EXPECT_EQ(D3DXSaveSurfaceToFileA(name.c_str(), D3DXIFF_BMP, surface, nullptr, &bad), D3DERR_INVALIDCALL);
    EXPECT_FALSE(Exists(name));
  }
}

TEST_F(SaveSurfaceTest, SixteenBitSurfacesWidenToFullScale) {
  auto* surface = new fake::Surface(4, 1, D3DFMT_R5G6B5, 12);
  surfaces.push_back(surface);
  const uint16_t pixels[4] = {0xFFFF, 0xF800, 0x07E0, 0x0841};  // white, red, green, (1, 2, 1)
  std::memcpy(surface->Row(0), pixels, sizeof pixels);
  ASSERT_EQ(D3DXSaveSurfaceToFileA(name.c_str(), D3DXIFF_BMP, surface, nullptr, nullptr), D3D_OK);
  // The lowest steps widen to the same value: 1 of 31 and 2 of 63 both become 8, so 0x0841 turns
  // into an even grey. Full channels must reach 255, where a bare shift would stop at 248 or 252.
  const uint32_t expected[4] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x080808};
  ExpectImage(4, 1, [&](int x, int) { return expected[x]; });

  auto* surface555 = new fake::Surface(2, 1, D3DFMT_X1R5G5B5, 4);
  surfaces.push_back(surface555);
  const uint16_t pixels555[2] = {0x7C00, 0x801F};  // red; blue with the unused top bit set
  std::memcpy(surface555->Row(0), pixels555, sizeof pixels555);
  ASSERT_EQ(D3DXSaveSurfaceToFileA(name.c_str(), D3DXIFF_BMP, surface555, nullptr, nullptr), D3D_OK);
  ExpectImage(2, 1, [](int x, int) { return x == 0 ? 0xFF0000u : 0x0000FFu; });
}

TEST_F(SaveSurfaceTest, ErrorsLeaveNoFile) {
  fake::Surface* surface = Surface32(2, 2);
  auto* depth = new fake::Surface(2, 2, D3DFMT_D24S8, 8);
  surfaces.push_back(depth);
  EXPECT_EQ(D3DXSaveSurfaceToFileA(name.c_str(), D3DXIFF_BMP, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXSaveSurfaceToFileA(nullptr, D3DXIFF_BMP, surface, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXSaveSurfaceToFileA(name.c_str(), D3DXIFF_PNG, surface, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXSaveSurfaceToFileA(name.c_str(), D3DXIFF_JPG, surface, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXSaveSurfaceToFileA(name.c_str(), D3DXIFF_BMP, depth, nullptr, nullptr), D3DERR_INVALIDCALL);
  // The depth format is refused before the surface is ever locked.
  EXPECT_EQ(depth->lockCount, 0);
  surface->failLock = true;
  EXPECT_TRUE(FAILED(D3DXSaveSurfaceToFileA(name.c_str(), D3DXIFF_BMP, surface, nullptr, nullptr)));
  // Checked once for all the calls above, since any one of them could have created the file.
  EXPECT_FALSE(Exists(name));

  surface->failLock = false;
  // Here the surface can be locked and it is the path that cannot be opened; the surface must
  // still end up unlocked.
  EXPECT_TRUE(FAILED(D3DXSaveSurfaceToFileA("no-such-directory/x.bmp", D3DXIFF_BMP, surface, nullptr, nullptr)));
  EXPECT_FALSE(surface->locked);
}

}  // namespace
