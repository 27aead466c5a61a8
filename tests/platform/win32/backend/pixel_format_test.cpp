// The pixel-format codec, by one table over every layout it meets: what each colour packs to, what
// each pixel unpacks to, the rounding rule at every level, and the row converters against the
// per-pixel ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "platform/win32/backend/pixel_format.h"

namespace {

using win32::PixelCodec;
using win32::PixelFormat;

struct Sample {
  uint32_t argb;   // packed...
  uint32_t pixel;  // ...to this, which unpacks to...
  uint32_t shown;  // ...this
};

struct FormatCase {
  const char* name;
  PixelFormat format;
  std::vector<Sample> samples;
};

// 0xD4D0C8 is the dialog face; 0x070707 the dark grey whose 7 must become 5-bit 1, not 0.
const FormatCase kFormats[] = {
    {"X8R8G8B8", win32::kXrgb8888,
     {{0xFFD4D0C8, 0x00D4D0C8, 0xFFD4D0C8}, {0x12070707, 0x00070707, 0xFF070707}, {0, 0, 0xFF000000}}},
    {"X8B8G8R8", {32, 0x000000FF, 0x0000FF00, 0x00FF0000},
     {{0xFFD4D0C8, 0x00C8D0D4, 0xFFD4D0C8}, {0x00FF0000, 0x000000FF, 0xFFFF0000}}},
    {"R8G8B8", {24, 0xFF0000, 0x00FF00, 0x0000FF}, {{0xFFD4D0C8, 0xD4D0C8, 0xFFD4D0C8}, {0x00FFFFFF, 0xFFFFFF, 0xFFFFFFFF}}},
    // 212 -> 26 of 31 -> 214; 208 -> 51 of 63 -> 206; 200 -> 24 of 31 -> 197.
    {"R5G6B5", win32::kRgb565,
     {{0xFFD4D0C8, 26u << 11 | 51u << 5 | 24u, 0xFFD6CEC5},
      {0xFF070707, 1u << 11 | 2u << 5 | 1u, 0xFF080808},
      {0xFF030303, 1u << 5, 0xFF000400},
      {0xFF020202, 0, 0xFF000000},
      {0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF}}},
    {"X1R5G5B5", {16, 0x7C00, 0x03E0, 0x001F},
     {{0xFFD4D0C8, 26u << 10 | 25u << 5 | 24u, 0xFFD6CEC5}, {0xFF070707, 1u << 10 | 1u << 5 | 1u, 0xFF080808}}},
    {"X4R4G4B4", {16, 0x0F00, 0x00F0, 0x000F}, {{0xFF888888, 0x0888, 0xFF888888}, {0xFF080808, 0x0000, 0xFF000000}}},
    // Channels wider than 8 bits keep every 8-bit value.
    {"X2R10G10B10", {32, 0x3FF00000, 0x000FFC00, 0x000003FF},
     {{0xFFFFFFFF, 0x3FFFFFFF, 0xFFFFFFFF}, {0xFF800180, 514u << 20 | 4u << 10 | 514u, 0xFF800180}}},
};

TEST(PixelFormat, PacksAndUnpacksEveryLayoutByOneRule) {
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.name);
    const PixelCodec codec(c.format);
    ASSERT_TRUE(codec.Storable());
    EXPECT_EQ(codec.BytesPerPixel(), c.format.bitsPerPixel / 8);
    for (const Sample& s : c.samples) {
      EXPECT_EQ(codec.Pack(s.argb), s.pixel) << std::hex << s.argb;
      EXPECT_EQ(codec.Unpack(s.pixel), s.shown) << std::hex << s.pixel;
      EXPECT_EQ(codec.Quantise(s.argb), s.shown) << std::hex << s.argb;
    }

    // Every level of every channel: the nearest of the format's levels, and back to the nearest
    // 8-bit value. A channel of up to 8 bits keeps its levels, a wider one keeps the 8-bit value.
    for (const uint32_t mask : {c.format.redMask, c.format.greenMask, c.format.blueMask}) {
      const int shift = std::countr_zero(mask);
      const uint32_t max = mask >> shift;
      const int argbShift = mask == c.format.redMask ? 16 : mask == c.format.greenMask ? 8 : 0;
      for (uint32_t c8 = 0; c8 < 256; ++c8) {
        const uint32_t level = (codec.Pack(c8 << argbShift) & mask) >> shift;
        const double exact = c8 * static_cast<double>(max) / 255.0;
        ASSERT_LE(std::abs(level - exact), 0.5) << c8;
        if (max >= 255) {
          ASSERT_EQ((codec.Unpack(level << shift) >> argbShift) & 0xFF, c8);
        }
      }
      for (uint32_t level = 0; level <= std::min<uint32_t>(max, 255); ++level) {
        const uint32_t c8 = (codec.Unpack(level << shift) >> argbShift) & 0xFF;
        ASSERT_LE(std::abs(c8 - level * 255.0 / max), 0.5) << level;
        if (max <= 255) {
          ASSERT_EQ((codec.Pack(c8 << argbShift) & mask) >> shift, level);
        }
      }
    }
  }
}

// The rows' word-at-a-time loops give what pixel by pixel gives, with nothing written past a row.
TEST(PixelFormat, RowsAreThePixelsOneByOne) {
  std::vector<uint32_t> colours;
  for (uint32_t i = 0; i < 509; ++i) colours.push_back(i * 0x9E3779B9u);
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.name);
    const PixelCodec codec(c.format);
    const size_t bytes = static_cast<size_t>(codec.BytesPerPixel()) * colours.size();
    std::vector<uint8_t> row(bytes + 8, 0xAB), one(bytes + 8, 0xAB);
    codec.PackRow(colours.data(), static_cast<int>(colours.size()), row.data());
    for (size_t x = 0; x < colours.size(); ++x) codec.Store(one.data() + x * codec.BytesPerPixel(), codec.Pack(colours[x]));
    EXPECT_EQ(row, one);
    std::vector<uint32_t> back(colours.size() + 1, 0x12345678u);
    codec.UnpackRow(row.data(), static_cast<int>(colours.size()), back.data());
    for (size_t x = 0; x < colours.size(); ++x) {
      ASSERT_EQ(back[x], codec.Unpack(codec.Load(row.data() + x * codec.BytesPerPixel()))) << x;
      ASSERT_EQ(back[x], codec.Quantise(colours[x])) << x;
    }
    EXPECT_EQ(back.back(), 0x12345678u);
    std::vector<uint32_t> quantised = colours;
    codec.QuantiseRow(quantised.data(), static_cast<int>(quantised.size()));
    back.pop_back();
    EXPECT_EQ(quantised, back);
  }
}

// Bits outside the masks are ignored when read; a pixel is a little-endian word.
TEST(PixelFormat, PixelsAreLittleEndianWordsAndUnusedBitsAreIgnored) {
  const PixelCodec xrgb(win32::kXrgb8888);
  const uint8_t bytes[4] = {0x33, 0x22, 0x11, 0xEE};
  EXPECT_EQ(xrgb.Load(bytes), 0xEE112233u);
  EXPECT_EQ(xrgb.Unpack(xrgb.Load(bytes)), 0xFF112233u);
  const PixelCodec rgb(PixelFormat{24, 0xFF0000, 0x00FF00, 0x0000FF});
  uint8_t out[4] = {0, 0, 0, 0x5A};
  rgb.Store(out, rgb.Pack(0xFF102030));
  EXPECT_EQ(out[0], 0x30);
  EXPECT_EQ(out[2], 0x10);
  EXPECT_EQ(out[3], 0x5A);  // a 3-byte pixel ends at its third byte
}

TEST(PixelFormat, LayoutsThatCannotBeStoredAreRefused) {
  const PixelFormat refused[] = {
      {8, 0xE0, 0x1C, 0x03},                  // a byte a pixel
      {15, 0x7C00, 0x03E0, 0x001F},           // no whole bytes
      {16, 0x1F0000, 0x07E0, 0x001F},         // red outside the pixel
      {32, 0x00FF0000, 0x00FFFF00, 0x000000FF},  // red and green overlap
      {32, 0x00F0F000, 0x0000FF00, 0x000000FF},  // red in two runs
      {32, 0, 0, 0},                           // a palette's indices
  };
  for (const PixelFormat& format : refused) {
    const PixelCodec codec(format);
    EXPECT_FALSE(codec.Storable()) << format.bitsPerPixel << " " << std::hex << format.redMask;
    EXPECT_EQ(codec.BytesPerPixel(), 0);
  }
  // Packing needs the masks only.
  EXPECT_EQ(PixelCodec(PixelFormat{8, 0xE0, 0x1C, 0x03}).Pack(0xFFFFFFFF), 0xFFu);
  EXPECT_EQ(PixelCodec(PixelFormat{32, 0, 0, 0}).Unpack(0x00123456), 0xFF000000u);
}

}  // namespace
