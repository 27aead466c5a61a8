// The one pixel-format codec: 0xAARRGGBB words to and from the pixels of window surfaces, of the
// screen and of our own drawing, whatever their layout (16, 24 or 32 bits, channels by masks).
// Everything that converts pixels between those goes through here, so every path rounds alike.
//
// One rounding rule, to the nearest level, for a channel of any width whose largest value is max:
//   packing an 8-bit c:   n = (c * max + 127) / 255
//   unpacking n:          c = (n * 255 + max / 2) / max
// So 8-bit 7 packs to 5-bit 1 (7 * 31 / 255 = 0.85); a channel of up to 8 bits survives an unpack
// and a pack unchanged, and an 8-bit value survives a pack and an unpack in any channel of 8 bits
// or more.
#pragma once

#include <cstdint>

namespace win32 {

// The layout of one pixel of a window surface or of the screen: its size and where each channel
// sits. Pixels are little-endian words; bits outside the masks are written as 0 and ignored when read.
struct PixelFormat {
  int bitsPerPixel;
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
  bool operator==(const PixelFormat&) const = default;
};

inline constexpr PixelFormat kXrgb8888{32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
inline constexpr PixelFormat kRgb565{16, 0xF800u, 0x07E0u, 0x001Fu};

// A format's channels worked out once, for converting many pixels.
class PixelCodec {
 public:
  explicit PixelCodec(const PixelFormat& format);

  // Whether pixels of the format can be loaded and stored: 2, 3 or 4 bytes each, every mask one
  // run of bits inside the pixel, no two overlapping. Pack and Unpack work from the masks alone.
  bool Storable() const { return bytesPerPixel_ != 0; }
  int BytesPerPixel() const { return bytesPerPixel_; }

  uint32_t Pack(uint32_t argb) const;     // alpha is dropped: the formats carry none
  uint32_t Unpack(uint32_t pixel) const;  // alpha 255; a channel without a mask reads 0
  // The colour as a pixel of the format shows it.
  uint32_t Quantise(uint32_t argb) const { return Unpack(Pack(argb)); }

  uint32_t Load(const uint8_t* at) const;
  void Store(uint8_t* at, uint32_t pixel) const;

  // Rows of `count` pixels, storable formats only; the common layouts take word-at-a-time loops.
  void PackRow(const uint32_t* argb, int count, uint8_t* pixels) const;
  void UnpackRow(const uint8_t* pixels, int count, uint32_t* argb) const;
  void QuantiseRow(uint32_t* argb, int count) const;  // in place

 private:
  struct Channel {
    int shift = 0;
    uint32_t max = 0;  // the mask shifted down; 0 for no channel
    uint32_t Pack(uint32_t c8) const;
    uint32_t Unpack(uint32_t pixel) const;
  };
  enum class Layout { kMasked, kXrgb8888, kRgb565 };

  Channel red_, green_, blue_;
  int bytesPerPixel_ = 0;
  Layout layout_ = Layout::kMasked;
};

}  // namespace win32
