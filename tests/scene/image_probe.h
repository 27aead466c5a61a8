// Pictures as 0xAARRGGBB pixels, PNG reading and writing for reference images, and the probes the
// render tests make of a frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demotest {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row from the top

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool empty() const { return pixels.empty(); }
};

// Any format stb_image reads (PNG, BMP); empty when the file cannot be read.
Image LoadImage(const std::string& path);
bool SavePng(const std::string& path, const Image& image);

inline int Red(uint32_t c) { return (c >> 16) & 0xFF; }
inline int Green(uint32_t c) { return (c >> 8) & 0xFF; }
inline int Blue(uint32_t c) { return c & 0xFF; }
// Largest difference over the three colour channels.
int ColourDistance(uint32_t a, uint32_t b);

}  // namespace demotest
