/*
 * Converts between the RGBA bytes of stb and the packed pixels of Image, and measures how far two
 * colours lie apart. The stb code is compiled into this file as static functions, so it cannot
 * clash with another copy at link time.
 */
#include "tests/scene/image_probe.h"

#include <cstdlib>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace demotest {

Image LoadImage(const std::string& path) {
  Image image;
  int channels = 0;
  unsigned char* rgba = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
  if (!rgba) return Image{};
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const unsigned char* p = rgba + 4 * i;
    // The bytes 33 A0 0E FF (red, green, blue, alpha) become 0xFF33A00E.
    image.pixels[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
  stbi_image_free(rgba);
  return image;
}

// Alpha is not kept: a picture read back through LoadImage equals the saved one only if its pixels
// all had alpha 0xFF.
bool SavePng(const std::string& path, const Image& image) {
  std::vector<unsigned char> rgba(image.pixels.size() * 4);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const uint32_t c = image.pixels[i];
    rgba[4 * i + 0] = (c >> 16) & 0xFF;
    rgba[4 * i + 1] = (c >> 8) & 0xFF;
    rgba[4 * i + 2] = c & 0xFF;
    rgba[4 * i + 3] = 0xFF;  // what a screen shows is opaque
  }
  return stbi_write_png(path.c_str(), image.width, image.height, 4, rgba.data(), image.width * 4) != 0;
}

int ColourDistance(uint32_t a, uint32_t b) {
  const int r = std::abs(Red(a) - Red(b));
  const int g = std::abs(Green(a) - Green(b));
  const int bl = std::abs(Blue(a) - Blue(b));
  return r > g ? (r > bl ? r : bl) : (g > bl ? g : bl);
}

}  // namespace demotest
