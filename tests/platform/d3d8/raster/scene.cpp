/*
 * Backs the raster tests with a scene that owns a renderer, a device state, and a colour and a
 * depth buffer. A test edits the state, then clears and draws; each draw is turned into a DrawCall
 * and goes either to the renderer or to the reference rasteriser, both working on the same two
 * buffers. The probes read those buffers back, colour through the buffer's own resolve and depth
 * straight from the stored samples. Each draw also logs a routine name, so a test can tell which
 * pixel path it took.
 */
#include "tests/platform/d3d8/raster/scene.h"

#include <cstring>

#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/target_storage.h"
#include "tests/support/d3d8/reference_raster.h"

namespace d3d8::raster::testing {

namespace {

// Alpha moves from the top byte to the last float: 0x80FF0000 becomes {1, 0, 0, 0.502}.
void SetColor(float* out, uint32_t argb) {
  out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// Zeroing the whole record first gives the fields not set here a fixed value. Every texture
// coordinate set gets the same u, v, so a stage sees them whichever set it reads.
ShadedVertex MakeVertex(float x, float y, float z, float w, uint32_t argb, float u, float v) {
  ShadedVertex s;
  std::memset(&s, 0, sizeof(s));
  s.position[0] = x;
  s.position[1] = y;
  s.position[2] = z;
  s.position[3] = w;
  SetColor(s.diffuse, argb);
  for (auto& t : s.texcoord) {
    t[0] = u;
    t[1] = v;
  }
  return s;
}

}  // namespace

// Builds the same record as ClipVertex; the `pretransformed` argument of Draw is what tells the
// two kinds apart.
ShadedVertex ScreenVertex(float x, float y, float z, float rhw, uint32_t argb, float u, float v) {
  return MakeVertex(x, y, z, rhw, argb, u, v);
}

ShadedVertex ClipVertex(float x, float y, float z, float w, uint32_t argb, float u, float v) {
  return MakeVertex(x, y, z, w, argb, u, v);
}

// Both buffers take the same size and sample count. `routines` keeps the table the renderer was
// given, because Draw derives the logged name from it.
Scene::Scene(int w, int h, D3DFORMAT format, int samples, D3DFORMAT depthFormat, int threads, PixelRoutines table)
    : width(w),
      height(h),
      routines(table),
      renderer(std::make_unique<Renderer>(threads, table)),
      color(std::make_unique<ColorBuffer>(w, h, format, samples)),
      depth(std::make_unique<DepthBuffer>(w, h, depthFormat, samples)) {
  ResetState();
}

// Touches `state` alone: pixels, depth and the routine log stay, so a test can call it between
// draws.
void Scene::ResetState() {
  ResetDeviceState(&state, width, height, true);
  state.renderState[D3DRS_CULLMODE] = D3DCULL_NONE;
  state.renderState[D3DRS_LIGHTING] = FALSE;
  state.stageState[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
  state.stageState[0][D3DTSS_COLORARG1] = D3DTA_DIFFUSE;
  state.stageState[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
  state.stageState[0][D3DTSS_ALPHAARG1] = D3DTA_DIFFUSE;
}

// Goes through the renderer even when `reference` is set.
void Scene::Clear(uint32_t argb, float z, DWORD stencil) {
  renderer->Clear(state, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, argb, z, stencil,
                  color.get(), depth.get());
}

void Scene::Draw(const std::vector<ShadedVertex>& vertices, D3DPRIMITIVETYPE type, bool pretransformed,
                 const std::vector<uint32_t>& indices) {
  DrawCall call;
  call.primitiveType = type;
  // Elements are the indices if there are any, else the vertices. Division drops an incomplete
  // last primitive: 7 elements make 2 listed triangles. The strip cases test n first because it is
  // unsigned, and 1 - 2 would wrap to a huge count.
  const UINT n = static_cast<UINT>(indices.empty() ? vertices.size() : indices.size());
  switch (type) {
    case D3DPT_POINTLIST: call.primitiveCount = n; break;
    case D3DPT_LINELIST: call.primitiveCount = n / 2; break;
    case D3DPT_LINESTRIP: call.primitiveCount = n >= 1 ? n - 1 : 0; break;
    case D3DPT_TRIANGLELIST: call.primitiveCount = n / 3; break;
    default: call.primitiveCount = n >= 2 ? n - 2 : 0; break;
  }
  // The call only borrows the caller's arrays; DrawQuad passes a temporary that is gone once Draw
  // returns.
  call.vertices = vertices.data();
  call.vertexCount = static_cast<UINT>(vertices.size());
  call.indices = indices.empty() ? nullptr : indices.data();
  call.pretransformed = pretransformed;
  if (reference) {
    routinesDrawn.push_back(kGeneralRoutineName);
    reference::Draw(state, call, color.get(), depth.get());
  } else {
    routinesDrawn.push_back(DeriveDrawState(state, *color, depth.get(), routines).routine.name);
    renderer->Draw(state, call, color.get(), depth.get());
  }
}

// The corners run in strip order, so the two triangles share the diagonal from top right to bottom
// left. An rhw of 1 at every corner keeps u and v linear across the screen.
void Scene::DrawQuad(float x0, float y0, float x1, float y1, uint32_t argb, float z) {
  Draw({ScreenVertex(x0, y0, z, 1, argb, 0, 0), ScreenVertex(x1, y0, z, 1, argb, 1, 0),
        ScreenVertex(x0, y1, z, 1, argb, 0, 1), ScreenVertex(x1, y1, z, 1, argb, 1, 1)},
       D3DPT_TRIANGLESTRIP);
}

std::vector<uint32_t> Scene::Resolve() const {
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  color->ResolveToArgb(out.data(), width * 4);
  return out;
}

// Resolves the whole frame for one pixel, so loops over many pixels do better with a single
// Resolve.
uint32_t Scene::Pixel(int x, int y) const { return Resolve()[static_cast<size_t>(y) * width + x]; }

float Scene::Depth(int x, int y, int sample) const {
  DepthBuffer::Impl& b = *depth->impl();
  b.Settle();
  // A pixel's samples lie side by side: in a buffer 8 wide with 4 samples, sample 3 of pixel (2,
  // 1) is at (1 * 8 + 2) * 4 + 3 = 43.
  const uint32_t v = b.depth.at((static_cast<size_t>(y) * b.width + x) * b.samples + sample);
  // 32 bits need their own case, as shifting a 32-bit 1 by 32 is undefined; 24 bits give 16777215.
  // Doubles hold each of these maxima exactly, which floats do not.
  const double maxValue = static_cast<double>(b.depthBits >= 32 ? 0xFFFFFFFFu : ((1u << b.depthBits) - 1));
  return static_cast<float>(v / maxValue);
}

// The view points into `texels`, so resizing that vector, or copying the Texture, leaves a view on
// the wrong storage. The pitch is four bytes a texel whatever the format.
Texture::Texture(int width, int height, D3DFORMAT format) : texels(static_cast<size_t>(width) * height, 0) {
  view.format = format;
  view.levelCount = 1;
  view.levels[0] = TextureLevel{reinterpret_cast<const uint8_t*>(texels.data()), width, height, width * 4};
}

void Texture::Set(int x, int y, uint32_t argb) { texels[static_cast<size_t>(y) * view.levels[0].width + x] = argb; }

void PrintTo(const TargetConfig& t, std::ostream* out) {
  *out << "format " << t.format << ", " << t.samples << " samples, depth " << t.depthFormat << ", " << t.threads
       << " threads";
}

std::vector<TargetConfig> HeldFrameTargets() {
  return {{D3DFMT_X8R8G8B8, 1, D3DFMT_D24S8, 1},
          {D3DFMT_X8R8G8B8, 1, D3DFMT_D24S8, 3},
          {D3DFMT_R5G6B5, 1, D3DFMT_D16, 3},
          {D3DFMT_A8R8G8B8, 4, D3DFMT_D24S8, 3},
          {D3DFMT_R5G6B5, 4, D3DFMT_D15S1, 2}};
}

}  // namespace d3d8::raster::testing
