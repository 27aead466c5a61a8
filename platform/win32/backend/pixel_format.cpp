/*
 * Converts 0xAARRGGBB colours to and from packed pixels whose channels are given by masks. The
 * constructor turns each mask into a shift and a maximum, checks whether such pixels can sit in
 * memory, and picks a row loop. The row methods switch on that choice: two common layouts have
 * their own loops, and the rest go pixel by pixel through Pack and Store, or Load and Unpack.
 * Nothing changes after construction, so the conversions depend only on their arguments and the
 * format.
 */
#include "platform/win32/backend/pixel_format.h"

#include <bit>
#include <cstring>

namespace win32 {

// The row loops load and store whole words in the machine's order, which is the pixels' order only
// on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

uint32_t PixelCodec::Channel::Pack(uint32_t c8) const {
  // The product is 64-bit because a wide mask can make max too large for 32 bits. With c8 = 128
  // and max = 31, 4095 / 255 gives 16. A max of 0 gives 0.
  return static_cast<uint32_t>((uint64_t{c8} * max + 127) / 255) << shift;
}

uint32_t PixelCodec::Channel::Unpack(uint32_t pixel) const {
  // A channel without a mask would otherwise divide by zero below.
  if (max == 0) return 0;
  const uint64_t n = (pixel >> shift) & max;
  return static_cast<uint32_t>((n * 255 + max / 2) / max);
}

PixelCodec::PixelCodec(const PixelFormat& format) {
  bool storable = format.bitsPerPixel == 16 || format.bitsPerPixel == 24 || format.bitsPerPixel == 32;
  // Shifted in 64 bits, since shifting a 32-bit one by 32 is undefined.
  const uint64_t inside = storable ? (uint64_t{1} << format.bitsPerPixel) - 1 : 0;
  uint32_t used = 0;
  Channel* channels[] = {&red_, &green_, &blue_};
  const uint32_t masks[] = {format.redMask, format.greenMask, format.blueMask};
  for (int i = 0; i < 3; ++i) {
    const uint32_t mask = masks[i];
    if (mask == 0) {
      storable = false;
      // The remaining masks are still worked out, as Pack and Unpack use them even when the format
      // is not storable.
      continue;
    }
    Channel& channel = *channels[i];
    channel.shift = std::countr_zero(mask);
    channel.max = mask >> channel.shift;
    // One run of bits, inside the pixel, apart from the other channels.
    if ((channel.max & (channel.max + 1)) != 0 || mask > inside || (used & mask) != 0) storable = false;
    used |= mask;
  }
  if (!storable) return;
  bytesPerPixel_ = format.bitsPerPixel / 8;
  if (format == kXrgb8888) layout_ = Layout::kXrgb8888;
  if (format == kRgb565) layout_ = Layout::kRgb565;
}

uint32_t PixelCodec::Pack(uint32_t argb) const {
  return red_.Pack((argb >> 16) & 0xFF) | green_.Pack((argb >> 8) & 0xFF) | blue_.Pack(argb & 0xFF);
}

uint32_t PixelCodec::Unpack(uint32_t pixel) const {
  return 0xFF000000u | red_.Unpack(pixel) << 16 | green_.Unpack(pixel) << 8 | blue_.Unpack(pixel);
}

uint32_t PixelCodec::Load(const uint8_t* at) const {
  uint32_t pixel = 0;
  // Going by bytes needs no alignment and never reads past a 3-byte pixel.
  for (int i = 0; i < bytesPerPixel_; ++i) pixel |= uint32_t{at[i]} << (8 * i);
  return pixel;
}

void PixelCodec::Store(uint8_t* at, uint32_t pixel) const {
  for (int i = 0; i < bytesPerPixel_; ++i) at[i] = static_cast<uint8_t>(pixel >> (8 * i));
}

namespace {

// The rule at 5 and 6 bits, with its constants in view of the compiler.
constexpr uint32_t To5(uint32_t c) { return (c * 31 + 127) / 255; }
constexpr uint32_t To6(uint32_t c) { return (c * 63 + 127) / 255; }
constexpr uint32_t From5(uint32_t n) { return (n * 255 + 15) / 31; }
constexpr uint32_t From6(uint32_t n) { return (n * 255 + 31) / 63; }

uint16_t PackRgb565(uint32_t c) {
  return static_cast<uint16_t>(To5((c >> 16) & 0xFF) << 11 | To6((c >> 8) & 0xFF) << 5 | To5(c & 0xFF));
}
uint32_t UnpackRgb565(uint32_t p) {
  return 0xFF000000u | From5(p >> 11) << 16 | From6((p >> 5) & 63) << 8 | From5(p & 31);
}

}  // namespace

void PixelCodec::PackRow(const uint32_t* argb, int count, uint8_t* pixels) const {
  switch (layout_) {
    case Layout::kXrgb8888:
      for (int x = 0; x < count; ++x) {
        // Clears alpha, so the unused top byte is stored as 0.
        const uint32_t pixel = argb[x] & 0x00FFFFFFu;
        std::memcpy(pixels + 4 * x, &pixel, 4);
      }
      return;
    case Layout::kRgb565:
      for (int x = 0; x < count; ++x) {
        const uint16_t pixel = PackRgb565(argb[x]);
        std::memcpy(pixels + 2 * x, &pixel, 2);
      }
      return;
    case Layout::kMasked:
      for (int x = 0; x < count; ++x) Store(pixels + x * bytesPerPixel_, Pack(argb[x]));
      return;
  }
}

void PixelCodec::UnpackRow(const uint8_t* pixels, int count, uint32_t* argb) const {
  switch (layout_) {
    case Layout::kXrgb8888:
      for (int x = 0; x < count; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, pixels + 4 * x, 4);
        argb[x] = 0xFF000000u | pixel;
      }
      return;
    case Layout::kRgb565:
      for (int x = 0; x < count; ++x) {
        uint16_t pixel;
        std::memcpy(&pixel, pixels + 2 * x, 2);
        argb[x] = UnpackRgb565(pixel);
      }
      return;
    case Layout::kMasked:
      for (int x = 0; x < count; ++x) argb[x] = Unpack(Load(pixels + x * bytesPerPixel_));
      return;
  }
}

void PixelCodec::QuantiseRow(uint32_t* argb, int count) const {
  switch (layout_) {
    case Layout::kXrgb8888:
      for (int x = 0; x < count; ++x) argb[x] |= 0xFF000000u;
      return;
    case Layout::kRgb565:
      // Grey 0xFF808080 becomes 0xFF848284: 128 packs to 16 of 31 and 32 of 63, which unpack to
      // 132 and 130.
      for (int x = 0; x < count; ++x) argb[x] = UnpackRgb565(PackRgb565(argb[x]));
      return;
    case Layout::kMasked:
      for (int x = 0; x < count; ++x) argb[x] = Quantise(argb[x]);
      return;
  }
}

}  // namespace win32
