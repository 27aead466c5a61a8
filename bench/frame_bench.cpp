// The demo's frame through our pipeline, stage by stage: the vertex stage (the interpreter running
// celVS.txt for the torus, fixed function for the sphere), the clear, the torus and sphere draws
// and the resolve, at three sizes, three multisample levels and one or two workers. Beside each
// frame, the memory floor of the same configuration: clearing colour and depth of every sample
// once and copying the final frame once. The stages are timed here, around the pipeline's
// public calls; the pipeline itself keeps no clock.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_scene.h"
#include "bench/our_frame.h"

namespace {

using namespace bench;

struct Config {
  int width, height, samples, threads;
};

struct Result {
  double frameSeconds = 0, floorSeconds = 0;
  OurFrame::StageTimes stages;  // per frame
  long peakRssKb = 0;
};
std::map<std::string, Result> results;  // the last run of each benchmark
std::vector<std::string> order;          // as registered

RunningDemo demo;
Scene scene;
std::string sceneError;

std::string Name(const Config& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
         (c.samples > 1 ? std::to_string(c.samples) + "x" : std::string("no")) + " MSAA " + std::to_string(c.threads) +
         (c.threads == 1 ? " thread" : " threads");
}

void BM_Frame(benchmark::State& state, Config config) {
  if (!sceneError.empty()) {
    state.SkipWithError(sceneError.c_str());
    return;
  }
  std::string error;
  std::unique_ptr<OurFrame> frame = OurFrame::Make(scene, config.width, config.height, config.samples, config.threads, &error);
  if (!frame) {
    state.SkipWithError(error.c_str());
    return;
  }
  frame->Draw();  // warm up
  OurFrame::StageTimes stages;
  int64_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    frame->Draw(&stages);
    ++frames;
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Result r;
  r.frameSeconds = total / frames;
  r.stages = {stages.vertex / frames, stages.clear / frames, stages.draw / frames, stages.resolve / frames};
  r.floorSeconds = MemoryFloorSeconds(config.width, config.height, config.samples);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  r.peakRssKb = usage.ru_maxrss;
  state.counters["fps"] = 1.0 / r.frameSeconds;
  state.counters["x_floor"] = r.frameSeconds / r.floorSeconds;
  results[Name(config)] = r;
}

void PrintTable() {
  std::printf("\n%-32s %8s %8s %8s %8s %8s %8s %8s %8s %9s\n", "configuration", "fps", "frame ms", "vertex", "clear",
              "draws", "resolve", "floor ms", "x floor", "peak RSS");
  for (const std::string& name : order) {
    if (!results.count(name)) continue;
    const Result& r = results[name];
    std::printf("%-32s %8.1f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.2f %7.1fMB\n", name.c_str(), 1.0 / r.frameSeconds,
                r.frameSeconds * 1e3, r.stages.vertex * 1e3, r.stages.clear * 1e3, r.stages.draw * 1e3,
                r.stages.resolve * 1e3, r.floorSeconds * 1e3, r.frameSeconds / r.floorSeconds, r.peakRssKb / 1024.0);
  }
  std::printf("(stage columns in ms per frame; draws: assembly, clipping, setup, rasterisation, pixel stages and\n"
              "output of both meshes, the last four in the resolve when multisampled: the renderer holds the\n"
              "draws until the pixels are needed; peak RSS is the process's so far)\n");
}

}  // namespace

int main(int argc, char** argv) {
  sceneError = CaptureScene(&demo, &scene);
  demo.Stop();
  for (const auto& size : {std::pair{640, 480}, std::pair{800, 600}, std::pair{1024, 768}}) {
    for (int samples : {1, 4, 16}) {
      for (int threads : {1, 2}) {
        const Config c{size.first, size.second, samples, threads};
        order.push_back(Name(c));
        benchmark::RegisterBenchmark(("frame/" + Name(c)).c_str(), BM_Frame, c)->Unit(benchmark::kMillisecond)->UseRealTime();
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable();
  return 0;
}
