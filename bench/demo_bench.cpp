// The demo's own frame, start-up included: InitDirect3D and InitDemo through the real screen-mode
// dialog (640 x 480, 800 x 600 or 1024 x 768 windowed, no, 4x or 16x multisampling clicked in it), then per
// iteration one pass of the main loop: the message pump and UpdateFrame, which ends in
// RenderFrame's Present. Beside every frame, Present alone on the same device: the resolve and the
// copy into the window. Both run on the headless window system (Present lands in memory) and,
// when DISPLAY is set and the SDL2 window system is linked in, in a real X window.
//
// One demo runs at a time; it stays up across the invocations of one configuration's benchmarks
// and is cleaned up when the next configuration starts, so start-up is never timed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_scene.h"

namespace {

using namespace bench;

std::string Name(const DemoConfig& c) {
  const int height = c.width * 3 / 4;
  return std::string(c.system == WindowSystem::kSdl ? "x11" : "headless") + "/" + std::to_string(c.width) + "x" +
         std::to_string(height) + "/" + (c.samples ? std::to_string(c.samples) + "x" : "none");
}

RunningDemo demo;

void BM_Frame(benchmark::State& state, DemoConfig config) {
  if (const std::string error = demo.Start(config); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    if (!demo.Pass()) {
      state.SkipWithError("the demo quit");
      break;
    }
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PresentAlone(benchmark::State& state, DemoConfig config) {
  if (const std::string error = demo.Start(config); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  IDirect3DDevice8* device = demo.demo().scene.device;
  for (auto _ : state) {
    if (FAILED(device->Present(nullptr, nullptr, nullptr, nullptr))) {
      state.SkipWithError("Present failed");
      break;
    }
  }
  demo.demo().framework.PumpMessages();  // what the window system queued meanwhile
  state.counters["presents/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void RegisterAll() {
  std::vector<WindowSystem> systems = {WindowSystem::kHeadless};
  if (const std::string why = WhyNoX11(); why.empty())
    systems.push_back(WindowSystem::kSdl);
  else
    std::fprintf(stderr, "demo_bench: headless only: %s\n", why.c_str());
  for (WindowSystem system : systems)
    for (int width : {640, 800, 1024})
      for (int samples : {0, 4, 16}) {
        const DemoConfig config{system, width, samples};
        benchmark::RegisterBenchmark(("demo_frame/" + Name(config)).c_str(), BM_Frame, config)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("present_alone/" + Name(config)).c_str(), BM_PresentAlone, config)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
  benchmark::RunSpecifiedBenchmarks();
  demo.Stop();
  benchmark::Shutdown();
  return 0;
}
