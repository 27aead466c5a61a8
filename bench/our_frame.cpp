/*
 * Draws one frame of the scene and can time each stage of it. Make builds the vertex layouts and
 * the shader program once; each Draw then shades both meshes into torusOut_ and sphereOut_,
 * clears, submits the two triangle lists from those arrays, and either finishes or resolves.
 * Pixels relies on what the last Draw left in color_ or resolved_, so it must follow one. A
 * separate function measures the time that bare memory traffic of the same size takes, as a lower
 * bound.
 */
#include "bench/our_frame.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/d3d8/vertex/ff_lighting.h"
#include "platform/d3d8/vertex/vertex_stage.h"

namespace bench {

using namespace d3d8;
using Clock = std::chrono::steady_clock;

namespace {

raster::TextureView RowTexture(const Texture& texture) {
  raster::TextureView view;
  view.format = D3DFMT_A8R8G8B8;
  view.levelCount = 1;
  const int width = static_cast<int>(texture.texels.size());
  view.levels[0] = raster::TextureLevel{reinterpret_cast<const uint8_t*>(texture.texels.data()), width, 1, 4 * width};
  return view;
}

StreamData Stream(const Mesh& mesh) { return StreamData{mesh.vertices.data(), mesh.vertices.size(), mesh.stride}; }

// The call borrows the index and vertex arrays, so both must outlive its use. Three indices make a
// triangle, so 36 give 12, and the division drops an incomplete last one.
raster::DrawCall TriangleList(const Mesh& mesh, const std::vector<raster::ShadedVertex>& vertices) {
  raster::DrawCall call;
  call.primitiveType = D3DPT_TRIANGLELIST;
  call.primitiveCount = static_cast<UINT>(mesh.indices.size() / 3);
  call.vertices = vertices.data();
  call.vertexCount = static_cast<UINT>(vertices.size());
  call.indices = mesh.indices.data();
  return call;
}

}  // namespace

// Keeps a reference to scene, which must therefore outlive the frame. Members are initialised in
// the order of their declaration, so brightness_ and border_ are filled before PassState receives
// their addresses; moving them below the states in the class would break that.
OurFrame::OurFrame(const Scene& scene, int width, int height, int samples, int threads)
    : scene_(scene),
      width_(width),
      height_(height),
      samples_(samples),
      renderer_(threads),
      color_(width, height, scene.colorFormat, samples),
      depth_(width, height, scene.depthFormat, samples),
      resolved_(static_cast<size_t>(width) * height),
      brightness_(RowTexture(scene.brightness)),
      border_(RowTexture(scene.border)),
      torusState_(PassState(scene.torusPass, width, height, &brightness_, &border_)),
      sphereState_(PassState(scene.spherePass, width, height, &brightness_, &border_)),
      torusOut_(scene.torus.vertexCount),
      sphereOut_(scene.sphere.vertexCount) {
  // The size comes from the source, so scene.constants must not be larger than constants_.
  std::memcpy(constants_, scene.constants, sizeof scene.constants);
}

std::unique_ptr<OurFrame> OurFrame::Make(const Scene& scene, int width, int height, int samples, int threads,
                                         std::string* error) {
  // The constructor is private, which is why this is a plain new: std::make_unique could not reach
  // it.
  std::unique_ptr<OurFrame> frame(new OurFrame(scene, width, height, samples, threads));
  shader::Declaration declaration;
  // The order matters: the layout and the program are both made from the parsed declaration, and
  // the first failure stops the chain.
  if (FAILED(shader::ParseDeclaration(scene.declaration.data(), &declaration)) ||
      !LayoutFromDeclaration(declaration, &frame->torusLayout_) ||
      FAILED(shader::CreateProgram(scene.shaderCode.data(), declaration, &frame->program_))) {
    *error = "the torus's vertex shader does not build";
    return nullptr;
  }
  if (!LayoutFromFvf(scene.sphere.fvf, &frame->sphereLayout_)) {
    *error = "the sphere's vertex format has no layout";
    return nullptr;
  }
  return frame;
}

void OurFrame::ShadeTorus() {
  // Only stream 0 is filled; the remaining entries are value-initialised.
  const StreamData streams[caps::kMaxStreams] = {Stream(scene_.torus)};
  ShadeVertices(VertexWork{&torusLayout_, streams, 0, program_.get(), constants_, nullptr}, torusOut_.size(),
                torusOut_.data(), renderer_);
}

void OurFrame::ShadeSphere() {
  ff::Setup setup;
  // The setup is rebuilt every frame, so its cost counts towards the vertex stage. The sphere
  // passes it in place of the program and constants that the torus passes.
  ff::PrepareSetup(sphereState_, sphereLayout_, &setup);
  const StreamData streams[caps::kMaxStreams] = {Stream(scene_.sphere)};
  ShadeVertices(VertexWork{&sphereLayout_, streams, 0, nullptr, nullptr, &setup}, sphereOut_.size(), sphereOut_.data(),
                renderer_);
}

void OurFrame::Draw(StageTimes* times) {
  // Adds the time since the last lap to one stage, when timing.
  Clock::time_point since = times ? Clock::now() : Clock::time_point{};
  // Each lap ends where the next begins, so no time between stages is lost. Times are added, not
  // assigned: two frames of 2 ms leave 4 ms, and the caller has to divide by its frame count.
  auto lap = [&](double StageTimes::*stage) {
    if (!times) return;
    const Clock::time_point now = Clock::now();
    times->*stage += std::chrono::duration<double>(now - since).count();
    since = now;
  };
  ShadeTorus();
  ShadeSphere();
  lap(&StageTimes::vertex);
  // No rectangles are given, so the whole target is cleared, with depth set to the far value 1.0.
  // Stencil is not among the flags.
  renderer_.Clear(torusState_, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, scene_.background, 1.0f, 0, &color_,
                  &depth_);
  lap(&StageTimes::clear);
  renderer_.Draw(torusState_, TriangleList(scene_.torus, torusOut_), &color_, &depth_);
  renderer_.Draw(sphereState_, TriangleList(scene_.sphere, sphereOut_), &color_, &depth_);
  // The draws are held until the pixels are needed: the resolve runs them, or this without one.
  if (samples_ == 1) renderer_.Finish();
  lap(&StageTimes::draw);
  if (samples_ > 1) {
    renderer_.ResolveToArgb(color_, resolved_.data(), 4 * width_);
    lap(&StageTimes::resolve);
  }
}

std::vector<uint32_t> OurFrame::Pixels() {
  // Without multisampling Draw leaves resolved_ untouched, so the conversion happens here, outside
  // the timed stages. With multisampling Draw has already filled it.
  if (samples_ == 1) renderer_.ResolveToArgb(color_, resolved_.data(), 4 * width_);
  return resolved_;
}

double MemoryFloorSeconds(int width, int height, int samples) {
  // The cast comes first so that the whole product is computed in size_t. At 640 by 480 with 4
  // samples this is 1,228,800 elements for colour and as many for depth.
  const size_t sampleCount = static_cast<size_t>(width) * height * samples;
  std::vector<uint32_t> colour(sampleCount), depth(sampleCount), frame(static_cast<size_t>(width) * height),
      out(frame.size());
  double best = 1e9;
  for (int rep = 0; rep < 8; ++rep) {
    const Clock::time_point start = Clock::now();
    std::fill(colour.begin(), colour.end(), 0xFF808080u);
    std::fill(depth.begin(), depth.end(), 0x00FFFFFFu);  // depth 1.0
    std::memcpy(out.data(), frame.data(), frame.size() * 4);
    // Keeps the stores: the compiler has to assume that the buffers are read here.
    asm volatile("" : : "r"(colour.data()), "r"(depth.data()), "r"(out.data()) : "memory");
    // The minimum discards runs slowed by other activity. The large starting value makes the first
    // run replace it.
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace bench
