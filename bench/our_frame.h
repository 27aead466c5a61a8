// The scene's frame through our own pipeline, as the device runs it for the demo: the vertex
// stage (input assembly from the meshes' vertices, the interpreter running celVS.txt for the torus,
// fixed-function transform and lighting for the sphere), then the Renderer's clear, the two
// draws and, for a multisampled target, the resolve.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_scene.h"
#include "platform/d3d8/raster/renderer.h"
#include "platform/d3d8/vertex/input_assembly.h"
#include "platform/d3d8/vertex/shader/vertex_shader.h"

namespace bench {

class OurFrame {
 public:
  // samples: 1 for no multisampling. threads: the Renderer's, the calling thread included. Null,
  // with the reason in error, when the scene's shader or layouts do not build.
  static std::unique_ptr<OurFrame> Make(const Scene& scene, int width, int height, int samples, int threads,
                                        std::string* error);

  // Time per stage, measured around the pipeline's public calls by whoever asks for it.
  struct StageTimes {
    double vertex = 0;   // input assembly and vertex processing of both meshes
    double clear = 0;
    double draw = 0;     // both draws: assembly, clipping, setup, rasterisation, pixel stages
    double resolve = 0;  // multisampled targets only; the draws are rasterised here then
  };
  // One frame; adds each stage's time to times when it is given.
  void Draw(StageTimes* times = nullptr);

  // The frame last drawn, resolved, as 0xAARRGGBB rows.
  std::vector<uint32_t> Pixels();
  // The vertex stage's output of the frame last drawn.
  const std::vector<d3d8::raster::ShadedVertex>& TorusVertices() const { return torusOut_; }
  const std::vector<d3d8::raster::ShadedVertex>& SphereVertices() const { return sphereOut_; }

 private:
  OurFrame(const Scene& scene, int width, int height, int samples, int threads);
  void ShadeTorus();
  void ShadeSphere();

  const Scene& scene_;
  const int width_, height_, samples_;
  d3d8::raster::Renderer renderer_;
  d3d8::raster::ColorBuffer color_;
  d3d8::raster::DepthBuffer depth_;
  std::vector<uint32_t> resolved_;
  d3d8::raster::TextureView brightness_, border_;
  d3d8::raster::DeviceState torusState_, sphereState_;
  d3d8::InputLayout torusLayout_, sphereLayout_;
  d3d8::shader::ProgramPtr program_;
  float constants_[d3d8::shader::kConstantRegisters][4] = {};
  std::vector<d3d8::raster::ShadedVertex> torusOut_, sphereOut_;
};

// Seconds for the least work a frame of this configuration can take: clearing colour and depth of
// every sample once and copying the final frame once (the fastest of several runs, one thread).
double MemoryFloorSeconds(int width, int height, int samples);

}  // namespace bench
