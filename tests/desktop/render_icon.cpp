// Renders the demo's first frame headless (1024 x 768 windowed, 16x multisampling) and writes the
// program's icon from it: a square around the torus and the light, scaled down to each size the
// icon ships in. scripts/icon runs it; look at the result before committing it.
// Usage: render_icon <directory>   (writes celshade-<size>.png into it)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/scene/image_probe.h"
#include "tests/support/headless_demo.h"

namespace {

// The square of the 1018 x 743 client area that holds the torus and the light with a margin.
constexpr int kCropLeft = 255, kCropTop = 40, kCropSize = 600;
constexpr std::array kSizes = {48, 64, 128, 256};

double ToLinear(int value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int ToSrgb(double linear) {
  const double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return std::clamp(static_cast<int>(std::lround(c * 255.0)), 0, 255);
}

// What each of `to` cells takes from the `from` cells it covers: an area (box) filter, the fair
// average of every source pixel under an icon pixel.
struct Tap {
  int source;
  double weight;
};
std::vector<std::vector<Tap>> AreaTaps(int from, int to) {
  std::vector<std::vector<Tap>> taps(to);
  const double scale = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    const double begin = i * scale, end = (i + 1) * scale;
    for (int s = static_cast<int>(begin); s < from && s < end; ++s) {
      const double overlap = std::min<double>(s + 1, end) - std::max<double>(s, begin);
      if (overlap > 0) taps[i].push_back({s, overlap / scale});
    }
  }
  return taps;
}

// Scales the crop down in linear light, so that the black outline and the bands' edges keep their
// weight instead of darkening as an average of gamma-coded values would make them.
demotest::Image Scaled(const demotest::Image& frame, int size) {
  const std::vector<std::vector<Tap>> taps = AreaTaps(kCropSize, size);
  demotest::Image icon{size, size, std::vector<uint32_t>(static_cast<size_t>(size) * size)};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::array<double, 3> sum{};
      for (const Tap& row : taps[y]) {
        for (const Tap& column : taps[x]) {
          const uint32_t c = frame.At(kCropLeft + column.source, kCropTop + row.source);
          const double weight = row.weight * column.weight;
          sum[0] += weight * ToLinear(demotest::Red(c));
          sum[1] += weight * ToLinear(demotest::Green(c));
          sum[2] += weight * ToLinear(demotest::Blue(c));
        }
      }
      icon.pixels[static_cast<size_t>(y) * size + x] =
          0xFF000000u | uint32_t(ToSrgb(sum[0])) << 16 | uint32_t(ToSrgb(sum[1])) << 8 | uint32_t(ToSrgb(sum[2]));
    }
  }
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: render_icon <directory>\n");
    return 2;
  }
  const std::filesystem::path output = std::filesystem::absolute(argv[1]);
  demotest::Options options;
  options.dialog.resolutionId = 1003;
  options.dialog.samples = 16;
  demotest::HeadlessDemo harness(options);
  if (const std::string problem = harness.Start(); !problem.empty() || !harness.Pass()) {
    std::fprintf(stderr, "render_icon: the demo did not start: %s\n", problem.c_str());
    return 1;
  }
  demotest::Image frame;
  frame.pixels = win32::headless::WindowPixels(harness.demo.framework.hwnd, &frame.width, &frame.height);
  CleanupDemo(harness.demo);
  if (frame.width < kCropLeft + kCropSize || frame.height < kCropTop + kCropSize) {
    std::fprintf(stderr, "render_icon: the frame is %d x %d, too small for the icon's square\n", frame.width,
                 frame.height);
    return 1;
  }
  for (const int size : kSizes) {
    const std::filesystem::path file = output / ("celshade-" + std::to_string(size) + ".png");
    if (!demotest::SavePng(file.string(), Scaled(frame, size))) {
      std::fprintf(stderr, "render_icon: cannot write %s\n", file.c_str());
      return 1;
    }
    std::printf("render_icon: wrote %s\n", file.c_str());
  }
  return 0;
}
