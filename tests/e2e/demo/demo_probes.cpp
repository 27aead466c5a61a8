/*
 * Turns pictures of the running demo into a few numbers that the tests can compare without a
 * reference image. The probes take the client area as a rectangle in the picture's own
 * coordinates, so the same code serves a window, a scaled fullscreen scene and a saved screenshot.
 * Capture supplies such pictures from a live run, and DragAcross changes what the next one shows.
 */
#include "demo_probes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace demoe2e {

int TorusFacts::Bands() const {
  int bands = 0;
  for (const auto& [colour, count] : colours) bands += count > 400;
  return bands;
}

TorusFacts ScanTorus(const Image& image, const Geometry& client) {
  TorusFacts facts;
  const int cx = client.x + client.width / 2, cy = client.y + client.height / 2;
  // The box has a fixed size and is not clipped, so it must fit in the picture. A client area of
  // 634 x 455 at (3, 22) has its centre at (320, 249), and rows 79 to 418 are read.
  for (int y = cy - 170; y < cy + 170; ++y) {
    for (int x = cx - 170; x < cx + 170; ++x) {
      const uint32_t c = image.At(x, y) | 0xFF000000;
      if (c == 0xFF000000) {
        ++facts.black;
      } else if (c != kBackground && c != kYellow) {
        ++facts.colours[c];
      }
    }
  }
  return facts;
}

std::pair<int, int> LightOnScreen(const Geometry& client) {
  // A 45 degree field of view; dividing by the depth of 15 gives positions from -1 to 1, with y
  // turned over because rows count downwards. For 634 x 455 at (3, 22) the result is (511, 66).
  const double yScale = 1.0 / std::tan(M_PI / 8), xScale = yScale / (4.0 / 3.0);
  return {client.x + static_cast<int>(std::lround((5.0 * xScale / 15.0 + 1.0) * client.width / 2.0)),
          client.y + static_cast<int>(std::lround((1.0 - 5.0 * yScale / 15.0) * client.height / 2.0))};
}

bool InReadout(const Geometry& client, int x, int y) {
  return x >= client.x && x < client.x + 200 && y >= client.y && y < client.y + 36;
}

std::vector<uint32_t> Readout(const Image& image, const Geometry& client) {
  std::vector<uint32_t> pixels;
  for (int y = client.y + 6; y < client.y + 32; ++y) {
    for (int x = client.x; x < client.x + 160; ++x) pixels.push_back(image.At(x, y));
  }
  return pixels;
}

int ReadoutWidth(const Image& image, const Geometry& client) {
  // Starting at -1 makes the width 0 when no yellowish pixel is found.
  int right = -1;
  for (int y = client.y + 6; y < client.y + 32; ++y) {
    for (int x = client.x; x < client.x + 200; ++x) {
      const uint32_t c = image.At(x, y);
      if (demotest::Red(c) > 200 && demotest::Green(c) > 200 && demotest::Blue(c) < 90) right = std::max(right, x - client.x);
    }
  }
  return right + 1;
}

Image Capture(const e2e::DemoRun& run, const std::string& name) {
  const auto file = run.CaptureScreen(name);
  return file ? demotest::LoadImage(file->string()) : Image{};
}

void DragAcross(e2e::DemoRun& run, const Geometry& client) {
  using namespace std::chrono_literals;
  run.Xdotool("mousemove " + std::to_string(client.x + 200) + " " + std::to_string(client.y + 200));
  run.Xdotool("mousemove_relative -- 1 0");
  std::this_thread::sleep_for(300ms);
  run.Xdotool("mousedown 1");
  std::this_thread::sleep_for(300ms);
  for (int step = 0; step < 6; ++step) {
    run.Xdotool("mousemove_relative -- 30 0");
    std::this_thread::sleep_for(60ms);
  }
  run.Xdotool("mouseup 1");
  std::this_thread::sleep_for(500ms);
}

int ChangedInside(const Image& a, const Image& b, const Geometry& client) {
  int changed = 0;
  // The margins keep out the read-out, which ends 36 rows down, so a changing frame rate does not
  // count as a turned torus.
  for (int y = client.y + 60; y < client.y + client.height - 60; ++y) {
    for (int x = client.x + 150; x < client.x + client.width - 150; ++x) changed += a.At(x, y) != b.At(x, y);
  }
  return changed;
}

const Lines kScreenshotLines = {"<-> Saving screen000.bmp", "<-> Saved Screenshot: screen000.bmp"};

}  // namespace demoe2e
