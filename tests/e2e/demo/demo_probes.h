// What the demo's picture shows, probed on a screen capture or a screenshot: the background, the
// torus's bands and rim, the light's yellow disc, the frame-rate read-out; the log lines of every
// run; and the user's drag that turns the torus.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "demo_run.h"
#include "program_process.h"
#include "tests/scene/image_probe.h"

namespace demoe2e {

using demotest::Image;
using e2e::Geometry;
using e2e::Lines;

constexpr uint32_t kBackground = 0xFF33A00E;
constexpr uint32_t kYellow = 0xFFFFFF00;

struct TorusFacts {
  std::map<uint32_t, int> colours;  // besides background, black and yellow
  int black = 0;
  int Bands() const;                // colours covering more than 400 pixels
};
// The square of 340 pixels around the client area's centre.
TorusFacts ScanTorus(const Image& image, const Geometry& client);

// Where (5, 5, 5) lands on a client area, with the demo's fixed 4:3 projection.
std::pair<int, int> LightOnScreen(const Geometry& client);

// The read-out's box in the client area's top-left corner, and whether a pixel lies in it.
bool InReadout(const Geometry& client, int x, int y);
std::vector<uint32_t> Readout(const Image& image, const Geometry& client);
int ReadoutWidth(const Image& image, const Geometry& client);

// The whole screen now; empty when it could not be read.
Image Capture(const e2e::DemoRun& run, const std::string& name = "capture.png");
// A left-button drag of 180 pixels to the right from 200 pixels inside the client area's corner.
void DragAcross(e2e::DemoRun& run, const Geometry& client);
// Pixels that differ between two pictures inside the client area, away from its edges.
int ChangedInside(const Image& a, const Image& b, const Geometry& client);

inline const Lines kStartLines = demotest::StartUpLines();  // a start with every format accepted
using demotest::kEndLines;
extern const Lines kScreenshotLines;  // the first F1

}  // namespace demoe2e
