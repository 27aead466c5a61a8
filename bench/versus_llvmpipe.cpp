// Our frame beside Mesa's llvmpipe drawing the same scene, at every size and multisample level,
// then the demo's whole frame (Present included) beside llvmpipe's render plus read-back, then
// both at 1, 2, 4 and 8 workers. The two engines take turns, configuration by configuration,
// for several rounds, and the medians are reported, so that a noisy machine cancels out; the
// ratio is the median of each round's ratio. llvmpipe gets as many rasteriser threads
// (LP_NUM_THREADS) as our renderer has workers: one per core this process may run on, so
// `taskset -c 0,1` gives both two.
//
//   versus_llvmpipe [--rounds N] [--seconds S]    S: time each engine draws per turn
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_scene.h"
#include "bench/llvmpipe_frame.h"
#include "bench/our_frame.h"

namespace {

using namespace bench;
using Clock = std::chrono::steady_clock;

struct Options {
  int rounds = 5;
  double seconds = 0.25;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "versus_llvmpipe: %s\n", what.c_str());
  std::exit(1);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Frames a second of `frame`, drawn for at least the given time and three frames.
double Rate(const std::function<void()>& frame, double seconds) {
  const Clock::time_point start = Clock::now();
  int frames = 0;
  double elapsed = 0;
  do {
    frame();
    ++frames;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds || frames < 3);
  return frames / elapsed;
}

// One line of a table: our frame and llvmpipe's (none where llvmpipe cannot draw it).
struct Contest {
  std::string name;
  std::function<void()> ours, theirs;
  double floorSeconds = 0;
  std::vector<double> ourRates, theirRates, ratios;
};

// First frames: llvmpipe compiles its shader variants, caches fill.
void WarmUp(const Contest& c) {
  for (int i = 0; i < 3; ++i) {
    c.ours();
    if (c.theirs) c.theirs();
  }
}

// One round's turn of a contest. Each engine goes first every other round, so that neither
// always inherits the other's caches.
void Turn(Contest* c, int round, double seconds) {
  double ours = 0, theirs = 0;
  if (round % 2 == 0 || !c->theirs) ours = Rate(c->ours, seconds);
  if (c->theirs) theirs = Rate(c->theirs, seconds);
  if (round % 2 == 1 && c->theirs) ours = Rate(c->ours, seconds);
  c->ourRates.push_back(ours);
  if (c->theirs) {
    c->theirRates.push_back(theirs);
    c->ratios.push_back(ours / theirs);
  }
}

void Progress(int round, const Options& options) {
  if (!isatty(STDERR_FILENO)) return;
  if (round < options.rounds) {
    std::fprintf(stderr, "\rround %d of %d", round + 1, options.rounds);
  } else {
    std::fprintf(stderr, "\r\033[K");
  }
}

void RunRounds(std::vector<Contest>* contests, const Options& options) {
  for (const Contest& c : *contests) WarmUp(c);
  for (int round = 0; round < options.rounds; ++round) {
    Progress(round, options);
    for (Contest& c : *contests) Turn(&c, round, options.seconds);
  }
  Progress(options.rounds, options);
}

std::string Format(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// ---- What the machine is ----------------------------------------------------------------------

std::string CpuModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown processor";
}

std::string Today() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// ---- Both draw the same scene -----------------------------------------------------------------

// The largest difference between our vertex stage's results and GL's, over clip position,
// the two texture coordinates' u and the colour.
double VertexDifference(const std::vector<d3d8::raster::ShadedVertex>& ours, const std::vector<GlVertex>& theirs) {
  double worst = ours.size() == theirs.size() ? 0 : INFINITY;
  for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
    for (int c = 0; c < 4; ++c) {
      worst = std::max(worst, std::fabs(double{ours[i].position[c]} - theirs[i].position[c]));
      worst = std::max(worst, std::fabs(double{ours[i].diffuse[c]} - theirs[i].diffuse[c]));
    }
    for (int set = 0; set < 2; ++set) {
      worst = std::max(worst, std::fabs(double{ours[i].texcoord[set][0]} - theirs[i].texcoord[set]));
    }
  }
  return worst;
}

void CompareFrames(const Scene& scene, int workers) {
  constexpr int kWidth = 640, kHeight = 480;
  std::string error;
  std::unique_ptr<OurFrame> ours = OurFrame::Make(scene, kWidth, kHeight, 1, workers, &error);
  if (!ours) Fail(error);
  std::unique_ptr<LlvmpipeFrame> theirs = LlvmpipeFrame::Make(scene, kWidth, kHeight, 1, &error);
  if (!theirs) Fail(error);
  ours->Draw();
  const std::vector<uint32_t> ourPixels = ours->Pixels();
  std::vector<uint32_t> theirPixels(ourPixels.size());
  theirs->DrawAndRead(theirPixels.data());
  size_t differing = 0;
  int worst = 0;
  for (size_t i = 0; i < ourPixels.size(); ++i) {
    int largest = 0;
    for (int shift = 0; shift < 24; shift += 8) {  // red, green and blue; alpha never shows
      largest = std::max(largest, std::abs(static_cast<int>((ourPixels[i] >> shift) & 0xFF) -
                                           static_cast<int>((theirPixels[i] >> shift) & 0xFF)));
    }
    if (largest) ++differing;
    worst = std::max(worst, largest);
  }
  std::printf("Same scene, checked at 640 x 480: per-vertex results differ by at most %.2g (torus) and %.2g "
              "(sphere);\n%zu of %zu pixels differ, by at most %d in a channel.\n",
              VertexDifference(ours->TorusVertices(), theirs->ShadedVertices(true)),
              VertexDifference(ours->SphereVertices(), theirs->ShadedVertices(false)), differing, ourPixels.size(),
              worst);
}

// ---- The tables -------------------------------------------------------------------------------

std::string LevelName(int samples) { return samples > 1 ? std::to_string(samples) + "x" : "none"; }

void MainTable(const Scene& scene, RunningDemo* demo, int workers, const std::vector<int>& llvmpipeSamples,
               const Options& options) {
  std::vector<std::unique_ptr<OurFrame>> ourFrames;
  std::vector<std::unique_ptr<LlvmpipeFrame>> theirFrames;
  std::vector<Contest> contests;
  std::string error;
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{800, 600}, std::pair{1024, 768}}) {
    for (int samples : {1, 4, 16}) {
      Contest c;
      c.name = std::to_string(width) + " x " + std::to_string(height) + ", " + LevelName(samples);
      ourFrames.push_back(OurFrame::Make(scene, width, height, samples, workers, &error));
      if (!ourFrames.back()) Fail(error);
      c.ours = [frame = ourFrames.back().get()] { frame->Draw(); };
      if (std::find(llvmpipeSamples.begin(), llvmpipeSamples.end(), samples) != llvmpipeSamples.end() ||
          samples == 1) {
        theirFrames.push_back(LlvmpipeFrame::Make(scene, width, height, samples, &error));
        if (!theirFrames.back()) Fail(error);
        c.theirs = [frame = theirFrames.back().get()] { frame->Draw(); };
      }
      c.floorSeconds = MemoryFloorSeconds(width, height, samples);
      contests.push_back(std::move(c));
    }
  }
  // The demo as it runs (the overlay and Present into the headless window included) against
  // llvmpipe's frame read back into memory, at the demo's own 640 x 480 without multisampling.
  {
    Contest c;
    c.name = "640 x 480, none, whole frame";
    c.ours = [demo] {
      if (!demo->Pass()) Fail("the demo quit");
    };
    theirFrames.push_back(LlvmpipeFrame::Make(scene, 640, 480, 1, &error));
    if (!theirFrames.back()) Fail(error);
    auto pixels = std::make_shared<std::vector<uint32_t>>(640 * 480);
    c.theirs = [frame = theirFrames.back().get(), pixels] { frame->DrawAndRead(pixels->data()); };
    c.floorSeconds = MemoryFloorSeconds(640, 480, 1);
    contests.push_back(std::move(c));
  }
  RunRounds(&contests, options);

  std::printf("\n| configuration | our fps | llvmpipe fps | ratio | our ms | floor ms | our ms / floor |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
  for (const Contest& c : contests) {
    const double ours = Median(c.ourRates);
    const std::string theirs = c.theirs ? Format("%.1f", Median(c.theirRates)) : "-";
    const std::string ratio = c.theirs ? Format("%.2fx", Median(c.ratios)) : "-";
    std::printf("| %s | %.1f | %s | %s | %.2f | %.3f | %.1fx |\n", c.name.c_str(), ours, theirs.c_str(), ratio.c_str(),
                1e3 / ours, c.floorSeconds * 1e3, 1.0 / ours / c.floorSeconds);
  }
  std::printf("\nA frame: the vertex stage, the clear, the torus and the sphere, the resolve when multisampled;\n"
              "llvmpipe's ends in glFinish. Whole frame: the demo's own UpdateFrame (its overlay and Present into\n"
              "the headless window included) against llvmpipe's frame read back with glReadPixels. Ratio: the\n"
              "median of the rounds' ratios. Floor: clearing colour and depth of every sample once and copying\n"
              "the final frame once, on one thread. \"-\": a level llvmpipe does not offer.\n");
}

// Every round visits every worker count, so that the machine's changing load falls on all of
// them alike; the speed-ups are medians of each round's own.
void ScalingTable(const Scene& scene, const Options& options) {
  constexpr int kWidth = 1024, kHeight = 768, kSamples = 4;
  const std::vector<int> counts = {1, 2, 4, 8};
  std::vector<std::unique_ptr<OurFrame>> ourFrames;
  std::vector<Contest> contests(counts.size());
  std::vector<int> threadsSeen(counts.size());
  std::string error;
  for (size_t i = 0; i < counts.size(); ++i) {
    ourFrames.push_back(OurFrame::Make(scene, kWidth, kHeight, kSamples, counts[i], &error));
    if (!ourFrames.back()) Fail(error);
    contests[i].ours = [frame = ourFrames.back().get()] { frame->Draw(); };
  }
  for (int round = 0; round < options.rounds; ++round) {
    Progress(round, options);
    for (size_t i = 0; i < counts.size(); ++i) {
      // LP_NUM_THREADS is read when a display is initialised: a context of its own for each turn.
      std::unique_ptr<LlvmpipeContext> context = LlvmpipeContext::Make(counts[i], &error);
      if (!context) Fail(error);
      std::unique_ptr<LlvmpipeFrame> theirs = LlvmpipeFrame::Make(scene, kWidth, kHeight, kSamples, &error);
      if (!theirs) Fail(error);
      threadsSeen[i] = LlvmpipeThreads();
      contests[i].theirs = [&theirs] { theirs->Draw(); };
      WarmUp(contests[i]);
      Turn(&contests[i], round, options.seconds);
      contests[i].theirs = nullptr;
    }
  }
  Progress(options.rounds, options);

  auto speedUp = [&](size_t i, std::vector<double> Contest::*rates) {
    std::vector<double> perRound;
    for (int round = 0; round < options.rounds; ++round) {
      perRound.push_back((contests[i].*rates)[round] / (contests[0].*rates)[round]);
    }
    return Median(perRound);
  };
  std::printf("\nScaling at 1024 x 768, 4x:\n\n| workers | our fps | llvmpipe fps | ratio | ours against 1 worker | "
              "llvmpipe against 1 thread |\n|---:|---:|---:|---:|---:|---:|\n");
  for (size_t i = 0; i < counts.size(); ++i) {
    const std::string seen = threadsSeen[i] == counts[i] ? "" : " (llvmpipe " + std::to_string(threadsSeen[i]) + ")";
    std::printf("| %d%s | %.1f | %.1f | %.2fx | %.2fx | %.2fx |\n", counts[i], seen.c_str(),
                Median(contests[i].ourRates), Median(contests[i].theirRates), Median(contests[i].ratios),
                speedUp(i, &Contest::ourRates), speedUp(i, &Contest::theirRates));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      options.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--seconds" && i + 1 < argc) {
      options.seconds = std::max(0.01, std::atof(argv[++i]));
    } else {
      Fail("usage: versus_llvmpipe [--rounds N] [--seconds S]");
    }
  }

  RunningDemo demo;
  Scene scene;
  if (const std::string error = CaptureScene(&demo, &scene); !error.empty()) Fail(error);
  const int workers = d3d8::raster::Renderer().ThreadCount();  // one per core we may run on

  std::string error;
  std::vector<int> llvmpipeSamples;
  {
    std::unique_ptr<LlvmpipeContext> context = LlvmpipeContext::Make(workers, &error);
    if (!context) Fail(error);
    llvmpipeSamples = context->SampleCounts();
    std::string levels;
    for (int s : llvmpipeSamples) levels += (levels.empty() ? "" : ", ") + std::to_string(s) + "x";
    std::printf("%s, %s; %d of %u cores for this process: %d workers ours, LP_NUM_THREADS=%d for llvmpipe "
                "(%d threads seen).\nllvmpipe: %s; multisampling %s.\n",
                Today().c_str(), CpuModel().c_str(), workers, std::thread::hardware_concurrency(), workers, workers,
                LlvmpipeThreads(), context->Renderer().c_str(), levels.empty() ? "none" : levels.c_str());
    CompareFrames(scene, workers);
    std::printf("%d rounds, each engine %.2f s a turn; medians.\n", options.rounds, options.seconds);
    std::fflush(stdout);
    MainTable(scene, &demo, workers, llvmpipeSamples, options);
  }
  demo.Stop();
  std::fflush(stdout);
  ScalingTable(scene, options);
  return 0;
}
