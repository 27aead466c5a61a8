// The demo's frame through the Renderer: clear, the cel-shaded torus (1728 triangles, two
// point-sampled stages), the light sphere, a blended text overlay of pre-transformed quads and
// the resolve, at three sizes, three multisample levels and one or two threads. Beside each
// frame it measures the memory floor of the same configuration: clearing colour and depth of
// every sample once and copying the final frame once.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/pipeline/device_state.h"
#include "platform/d3d8/pipeline/renderer.h"

namespace {

using namespace d3d8::pipeline;

struct Vec3 {
  float x, y, z;
};
Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normalize(Vec3 a) {
  const float l = std::sqrt(Dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

struct Mesh {
  std::vector<Vec3> positions, normals;
  std::vector<uint32_t> indices;
};

// Torus around z: ring radius 4, tube radius 1.5, 24 sides, 36 rings; triangles wound outward.
Mesh MakeTorus() {
  constexpr int kSides = 24, kRings = 36;
  Mesh m;
  for (int i = 0; i < kRings; ++i) {
    const float t = 6.2831853f * i / kRings;
    for (int j = 0; j < kSides; ++j) {
      const float p = 6.2831853f * j / kSides;
      const Vec3 n{std::cos(p) * std::cos(t), std::cos(p) * std::sin(t), std::sin(p)};
      m.normals.push_back(n);
      m.positions.push_back({4.0f * std::cos(t) + 1.5f * n.x, 4.0f * std::sin(t) + 1.5f * n.y, 1.5f * n.z});
    }
  }
  for (int i = 0; i < kRings; ++i) {
    for (int j = 0; j < kSides; ++j) {
      const uint32_t a = i * kSides + j, b = ((i + 1) % kRings) * kSides + j;
      const uint32_t c = i * kSides + (j + 1) % kSides, d = ((i + 1) % kRings) * kSides + (j + 1) % kSides;
      m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
    }
  }
  return m;
}

// Sphere of radius 0.25, 12 slices, 24 stacks, centred on the origin.
Mesh MakeSphere() {
  constexpr int kSlices = 12, kStacks = 24;
  Mesh m;
  m.positions.push_back({0, 0, 0.25f});
  for (int s = 1; s < kStacks; ++s) {
    const float phi = 3.14159265f * s / kStacks;
    for (int k = 0; k < kSlices; ++k) {
      const float th = 6.2831853f * k / kSlices;
      m.positions.push_back({0.25f * std::sin(phi) * std::cos(th), 0.25f * std::sin(phi) * std::sin(th), 0.25f * std::cos(phi)});
    }
  }
  m.positions.push_back({0, 0, -0.25f});
  const uint32_t south = static_cast<uint32_t>(m.positions.size() - 1);
  for (int k = 0; k < kSlices; ++k) m.indices.insert(m.indices.end(), {0u, 1u + (k + 1) % kSlices, 1u + k});
  for (int s = 0; s < kStacks - 2; ++s) {
    for (int k = 0; k < kSlices; ++k) {
      const uint32_t a = 1 + s * kSlices + k, b = 1 + s * kSlices + (k + 1) % kSlices;
      const uint32_t c = a + kSlices, d = b + kSlices;
      m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
    }
  }
  for (int k = 0; k < kSlices; ++k) {
    const uint32_t base = 1 + (kStacks - 2) * kSlices;
    m.indices.insert(m.indices.end(), {south, base + k, base + (k + 1) % kSlices});
  }
  return m;
}

// Row-vector matrices as the platform uses them (p' = p M).
struct Matrix {
  float m[4][4];
};
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    }
  }
  return r;
}
// View from (0, 0, 20) towards the origin, right-handed; perspective pi/4, near 1, far 100.
Matrix ViewProjection(float aspect, float yaw) {
  Matrix world{{{std::cos(yaw), 0, -std::sin(yaw), 0}, {0, 1, 0, 0}, {std::sin(yaw), 0, std::cos(yaw), 0}, {0, 0, 0, 1}}};
  Matrix view{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -20, 1}}};
  const float y = 1.0f / std::tan(0.3926991f), zn = 1.0f, zf = 100.0f;
  Matrix proj{{{y / aspect, 0, 0, 0}, {0, y, 0, 0}, {0, 0, zf / (zn - zf), -1}, {0, 0, zn * zf / (zn - zf), 0}}};
  return Multiply(Multiply(world, view), proj);
}

void Transform(const Matrix& m, Vec3 p, float* out) {
  for (int j = 0; j < 4; ++j) out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
}

void SetColor(float* c, float r, float g, float b, float a) {
  c[0] = r;
  c[1] = g;
  c[2] = b;
  c[3] = a;
}

struct Config {
  int width, height, samples, threads;
};

struct Result {
  double frameSeconds = 0, vertexSeconds = 0, setupSeconds = 0, rasterSeconds = 0, clearSeconds = 0,
         resolveSeconds = 0, floorSeconds = 0;
  size_t frameBytes = 0;
  long peakRssKb = 0;
};
std::map<std::string, Result> g_results;

std::string Name(const Config& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
         (c.samples > 1 ? std::to_string(c.samples) + "x" : std::string("no")) + " MSAA " + std::to_string(c.threads) +
         (c.threads == 1 ? " thread" : " threads");
}

class Frame {
 public:
  explicit Frame(const Config& c)
      : config_(c),
        renderer_(c.threads),
        color_(c.width, c.height, D3DFMT_X8R8G8B8, c.samples),
        depth_(c.width, c.height, D3DFMT_D24S8, c.samples),
        view_(static_cast<size_t>(c.width) * c.height),
        torus_(MakeTorus()),
        sphere_(MakeSphere()) {
    // Brightness ramp: 3 dark texels, 5 middle, 8 bright; outline: 2 black, 6 white.
    for (int i = 0; i < 16; ++i) brightness_[i] = i < 3 ? 0xFF7F7F7Fu : i < 8 ? 0xFFBFBFBFu : 0xFFFFFFFFu;
    for (int i = 0; i < 8; ++i) border_[i] = i < 2 ? 0u : 0xFFFFFFFFu;
    brightnessView_ = TextureView{D3DFMT_A8R8G8B8, 1, {TextureLevel{reinterpret_cast<uint8_t*>(brightness_), 16, 1, 64}}};
    borderView_ = TextureView{D3DFMT_A8R8G8B8, 1, {TextureLevel{reinterpret_cast<uint8_t*>(border_), 8, 1, 32}}};
    // A glyph atlas with soft alpha.
    atlas_.resize(256 * 256);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) atlas_[y * 256 + x] = (static_cast<uint32_t>(((x * 7) ^ (y * 13)) & 0xFF) << 24) | 0xFFFFFFu;
    }
    atlasView_ = TextureView{D3DFMT_A8R8G8B8, 1, {TextureLevel{reinterpret_cast<uint8_t*>(atlas_.data()), 256, 256, 1024}}};
    torusVertices_.resize(torus_.positions.size());
    sphereVertices_.resize(sphere_.positions.size());
    std::memset(torusVertices_.data(), 0, torusVertices_.size() * sizeof(ShadedVertex));
    std::memset(sphereVertices_.data(), 0, sphereVertices_.size() * sizeof(ShadedVertex));
    frameBytes_ = static_cast<size_t>(c.width) * c.height * (4u * c.samples + 4u * c.samples + 4u);
  }

  size_t FrameBytes() const { return frameBytes_; }
  Renderer& renderer() { return renderer_; }

  // One frame; returns the time spent transforming vertices.
  double Draw(float yaw) {
    const float aspect = static_cast<float>(config_.width) / config_.height;
    DeviceState state;
    ResetDeviceState(&state, config_.width, config_.height, true);
    state.renderState[D3DRS_CULLMODE] = D3DCULL_CW;
    state.renderState[D3DRS_LIGHTING] = FALSE;
    renderer_.Clear(state, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF33A00Eu, 1.0f, 0, &color_, &depth_);

    // Torus: what the cel vertex shader computes.
    const auto vertexStart = std::chrono::steady_clock::now();
    const Matrix vp = ViewProjection(aspect, yaw);
    const Vec3 light{5 * std::cos(-yaw) - 5 * std::sin(-yaw) * 0, 5, 5};
    const Vec3 eye{-20 * std::sin(yaw), 0, 20 * std::cos(yaw)};
    for (size_t i = 0; i < torus_.positions.size(); ++i) {
      ShadedVertex& v = torusVertices_[i];
      Transform(vp, torus_.positions[i], v.position);
      const Vec3 n = torus_.normals[i];
      v.texcoord[0][0] = Dot(n, Normalize(Sub(light, torus_.positions[i])));
      v.texcoord[1][0] = Dot(n, Normalize(Sub(eye, torus_.positions[i])));
      SetColor(v.diffuse, 0.75f, 0.95f, 1.0f, 1.0f);
    }
    Matrix sphereWorld = vp;
    for (size_t i = 0; i < sphere_.positions.size(); ++i) {
      const Vec3 p = sphere_.positions[i];
      Transform(sphereWorld, Vec3{p.x + 5, p.y + 5, p.z + 5}, sphereVertices_[i].position);
      SetColor(sphereVertices_[i].diffuse, 1, 1, 0, 1);
    }
    const double vertexSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - vertexStart).count();

    state.textures[0] = &brightnessView_;
    state.textures[1] = &borderView_;
    for (int s = 0; s < 2; ++s) {
      state.stageState[s][D3DTSS_ADDRESSU] = D3DTADDRESS_CLAMP;
      state.stageState[s][D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
      state.stageState[s][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
      state.stageState[s][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    }
    state.stageState[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
    state.stageState[1][D3DTSS_COLORARG2] = D3DTA_CURRENT;
    DrawCall torus{D3DPT_TRIANGLELIST, static_cast<UINT>(torus_.indices.size() / 3), torusVertices_.data(),
                   static_cast<UINT>(torusVertices_.size()), torus_.indices.data(), false};
    renderer_.Draw(state, torus, &color_, &depth_);

    state.textures[0] = state.textures[1] = nullptr;
    state.stageState[0][D3DTSS_COLORARG1] = D3DTA_DIFFUSE;
    state.stageState[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
    state.stageState[1][D3DTSS_COLORARG1] = D3DTA_CURRENT;
    state.stageState[1][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
    DrawCall sphere{D3DPT_TRIANGLELIST, static_cast<UINT>(sphere_.indices.size() / 3), sphereVertices_.data(),
                    static_cast<UINT>(sphereVertices_.size()), sphere_.indices.data(), false};
    renderer_.Draw(state, sphere, &color_, &depth_);

    // Overlay: "FPS: 123.45", eleven glyph quads at (0, 8), blended, without depth.
    state.renderState[D3DRS_ZENABLE] = D3DZB_FALSE;
    state.renderState[D3DRS_ALPHABLENDENABLE] = TRUE;
    state.renderState[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
    state.renderState[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
    state.renderState[D3DRS_CULLMODE] = D3DCULL_NONE;
    state.textures[0] = &atlasView_;
    state.stageState[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    state.stageState[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
    state.stageState[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    state.stageState[0][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    state.stageState[0][D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
    state.stageState[0][D3DTSS_ALPHAOP] = D3DTOP_MODULATE;
    state.stageState[1][D3DTSS_COLOROP] = D3DTOP_DISABLE;
    text_.clear();
    for (int g = 0; g < 11; ++g) {
      const float x0 = 11.0f * g, y0 = 8, x1 = x0 + 11, y1 = 28;
      const float u0 = (g % 16) / 16.0f, v0 = (g / 16) / 16.0f, du = 11 / 256.0f, dv = 20 / 256.0f;
      const float corners[4][4] = {{x0, y0, u0, v0}, {x1, y0, u0 + du, v0}, {x0, y1, u0, v0 + dv}, {x1, y1, u0 + du, v0 + dv}};
      const int order[6] = {0, 1, 2, 1, 3, 2};
      for (int k : order) {
        ShadedVertex v{};
        v.position[0] = corners[k][0] - 0.5f;
        v.position[1] = corners[k][1] - 0.5f;
        v.position[2] = 0;
        v.position[3] = 1;
        SetColor(v.diffuse, 1, 1, 0, 1);
        v.texcoord[0][0] = corners[k][2];
        v.texcoord[0][1] = corners[k][3];
        text_.push_back(v);
      }
    }
    DrawCall text{D3DPT_TRIANGLELIST, static_cast<UINT>(text_.size() / 3), text_.data(), static_cast<UINT>(text_.size()),
                  nullptr, true};
    renderer_.Draw(state, text, &color_, &depth_);

    win32::PixelView view{reinterpret_cast<uint8_t*>(view_.data()), config_.width * 4, config_.width, config_.height,
                          win32::PixelFormat{32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu}};
    renderer_.ResolveToView(color_, view);
    return vertexSeconds;
  }

  // The same bytes written once: colour and depth of every sample, then the frame copied.
  double MemoryFloor() {
    const size_t samples = static_cast<size_t>(config_.width) * config_.height * config_.samples;
    std::vector<uint32_t> colour(samples), depth(samples), frame(static_cast<size_t>(config_.width) * config_.height),
        out(frame.size());
    double best = 1e9;
    for (int rep = 0; rep < 8; ++rep) {
      const auto start = std::chrono::steady_clock::now();
      std::fill(colour.begin(), colour.end(), 0xFF33A00Eu);
      std::fill(depth.begin(), depth.end(), 0x00FFFFFFu);
      std::memcpy(out.data(), frame.data(), frame.size() * 4);
      benchmark::DoNotOptimize(colour.data());
      benchmark::DoNotOptimize(depth.data());
      benchmark::DoNotOptimize(out.data());
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
  }

 private:
  Config config_;
  Renderer renderer_;
  ColorBuffer color_;
  DepthBuffer depth_;
  std::vector<uint32_t> view_;
  Mesh torus_, sphere_;
  std::vector<ShadedVertex> torusVertices_, sphereVertices_, text_;
  uint32_t brightness_[16], border_[8];
  std::vector<uint32_t> atlas_;
  TextureView brightnessView_, borderView_, atlasView_;
  size_t frameBytes_ = 0;
};

void BM_Frame(benchmark::State& st, Config config) {
  Frame frame(config);
  frame.Draw(0.3f);  // warm up
  frame.renderer().ResetTimes();
  double vertex = 0;
  int64_t frames = 0;
  float yaw = 0.3f;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : st) {
    vertex += frame.Draw(yaw);
    yaw += 0.01f;
    ++frames;
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const Renderer::StageTimes t = frame.renderer().Times();
  Result r;
  r.frameSeconds = total / frames;
  r.vertexSeconds = vertex / frames;
  r.setupSeconds = t.setupSeconds / frames;
  r.rasterSeconds = t.rasterSeconds / frames;
  r.clearSeconds = t.clearSeconds / frames;
  r.resolveSeconds = t.resolveSeconds / frames;
  r.floorSeconds = frame.MemoryFloor();
  r.frameBytes = frame.FrameBytes();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  r.peakRssKb = usage.ru_maxrss;
  st.counters["fps"] = 1.0 / r.frameSeconds;
  st.counters["x_floor"] = r.frameSeconds / r.floorSeconds;
  g_results[Name(config)] = r;
}

void PrintTable() {
  std::printf("\n%-32s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %9s\n", "configuration", "fps", "frame ms", "vertex",
              "setup", "raster", "clear", "resolve", "floor ms", "x floor", "buffers", "peak RSS");
  for (const auto& [name, r] : g_results) {
    std::printf("%-32s %8.1f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.2f %6.1fMB %7.1fMB\n", name.c_str(),
                1.0 / r.frameSeconds, r.frameSeconds * 1e3, r.vertexSeconds * 1e3, r.setupSeconds * 1e3,
                r.rasterSeconds * 1e3, r.clearSeconds * 1e3, r.resolveSeconds * 1e3, r.floorSeconds * 1e3,
                r.frameSeconds / r.floorSeconds, r.frameBytes / 1048576.0, r.peakRssKb / 1024.0);
  }
  std::printf("(per-stage columns in ms per frame; peak RSS is the process's so far)\n");
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& size : {std::pair{640, 480}, std::pair{800, 600}, std::pair{1024, 768}}) {
    for (int samples : {1, 4, 16}) {
      for (int threads : {1, 2}) {
        const Config c{size.first, size.second, samples, threads};
        benchmark::RegisterBenchmark(("frame/" + Name(c)).c_str(), BM_Frame, c)->Unit(benchmark::kMillisecond)->UseRealTime();
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable();
  return 0;
}
