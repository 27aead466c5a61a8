// Feeds arbitrary triangles and state through the Renderer (or the reference rasteriser the tests
// compare it with): NaN, infinities, huge and tiny coordinates, degenerate and random primitives
// must never crash, hang or write outside.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/d3d8/raster/device_state.h"
#include "platform/d3d8/raster/renderer.h"
#include "tests/support/d3d8/reference_raster.h"

namespace {

using namespace d3d8::raster;

// Reads the input front to back; zeros once it runs out.
struct Reader {
  const uint8_t* data;
  size_t size;
  // Once size reaches 0 the pointer no longer moves and the result is 0, so an input of any
  // length, even an empty one, still describes a complete draw.
  uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  // The first byte is the lowest: 01 02 00 00 gives 0x201, or 513. If the input ends part way, the
  // remaining high bytes are zero.
  uint32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return v;
  }
  float Float() {
    // Half the floats are raw bits (NaN, infinities, denormals), half are tame screen-sized values.
    const uint8_t kind = Byte();
    // Read before the branch, so that either kind of float takes five bytes and the fields after
    // it keep their place in the input.
    const uint32_t bits = Word();
    if (kind & 1) {
      float f;
      std::memcpy(&f, &bits, sizeof(f));
      return f;
    }
    // The signed remainder runs from -199999 to 199999, which gives -199.999 to 199.999 in steps
    // of a thousandth. A remainder of 37500 becomes 37.5, just past the right edge of the 37-pixel
    // target.
    return static_cast<float>(static_cast<int32_t>(bits) % 200000) / 1000.0f;
  }
};

constexpr int kWidth = 37, kHeight = 23;
constexpr D3DFORMAT kFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5};
constexpr D3DFORMAT kDepthFormats[] = {D3DFMT_D24S8, D3DFMT_D16, D3DFMT_D32};
constexpr int kSampleCounts[] = {1, 2, 4, 5, 16};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Renderer renderer(2);
  Reader in{data, size};
  // The literal 5, like the 3 used for the formats below, is the length of its table and has to
  // change along with it.
  const int samples = kSampleCounts[in.Byte() % 5];
  ColorBuffer color(kWidth, kHeight, kFormats[in.Byte() % 3], samples);
  DepthBuffer depth(kWidth, kHeight, kDepthFormats[in.Byte() % 3], samples);
  static std::vector<uint8_t> texels(8 * 8 * 4, 0x7F);
  TextureView texture;
  texture.format = kFormats[in.Byte() % 3];
  texture.levelCount = 1;
  texture.levels[0] = TextureLevel{texels.data(), 8, 4, 32};

  DeviceState state;
  ResetDeviceState(&state, kWidth, kHeight, true);
  // Random values for the states the pipeline reads, any value at all.
  constexpr D3DRENDERSTATETYPE kStates[] = {
      D3DRS_ZENABLE, D3DRS_SHADEMODE, D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND,
      D3DRS_CULLMODE, D3DRS_ZFUNC, D3DRS_ALPHAREF, D3DRS_ALPHAFUNC, D3DRS_ALPHABLENDENABLE, D3DRS_SPECULARENABLE,
      D3DRS_STENCILENABLE, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_STENCILFUNC,
      D3DRS_STENCILREF, D3DRS_TEXTUREFACTOR, D3DRS_MULTISAMPLEANTIALIAS, D3DRS_MULTISAMPLEMASK,
      D3DRS_COLORWRITEENABLE, D3DRS_BLENDOP, D3DRS_FOGENABLE, D3DRS_FOGTABLEMODE, D3DRS_FOGSTART, D3DRS_FOGEND,
      D3DRS_FOGDENSITY, D3DRS_FOGCOLOR};
  const uint8_t stateCount = in.Byte() % 8;
  // Since C++17 the right side of an assignment is evaluated first, so the input holds the four
  // value bytes and then the byte that picks the state. A state picked twice keeps the later
  // value; those not picked keep what ResetDeviceState gave them.
  for (int i = 0; i < stateCount; ++i) state.renderState[kStates[in.Byte() % (sizeof(kStates) / sizeof(kStates[0]))]] = in.Word();
  const uint8_t stageCount = in.Byte() % 3;
  for (int s = 0; s < stageCount; ++s) {
    state.textures[s] = (in.Byte() & 1) ? &texture : nullptr;
    // Slots 1 to 27 receive values 0 to 39, with the value byte again ahead of the slot byte.
    for (int k = 0; k < 4; ++k) state.stageState[s][1 + in.Byte() % 27] = in.Byte() % 40;
  }
  // The viewport may reach past the target (7 + 47 = 54 against a width of 37) or be empty, and
  // MinZ may exceed MaxZ or be NaN.
  state.viewport.X = in.Byte() % 8;
  state.viewport.Y = in.Byte() % 8;
  state.viewport.Width = in.Byte() % 48;
  state.viewport.Height = in.Byte() % 32;
  state.viewport.MinZ = in.Float();
  state.viewport.MaxZ = in.Float();

  DrawCall call;
  call.primitiveType = static_cast<D3DPRIMITIVETYPE>(1 + in.Byte() % 6);
  call.pretransformed = in.Byte() & 1;
  // At least one vertex: the index remainder below divides by this count, and the line strip
  // subtracts one from it when there are no indices.
  const int vertexCount = 1 + in.Byte() % 24;
  std::vector<ShadedVertex> vertices(vertexCount);
  for (ShadedVertex& v : vertices) {
    for (float& f : v.position) f = in.Float();
    for (float& f : v.diffuse) f = static_cast<float>(in.Byte()) / 255.0f;
    for (float& f : v.specular) f = static_cast<float>(in.Byte()) / 255.0f;
    for (auto& t : v.texcoord) t[0] = t[1] = t[2] = t[3] = 0;
    v.texcoord[0][0] = in.Float();
    v.texcoord[0][1] = in.Float();
    v.texcoord[1][0] = in.Float();
    v.fog = in.Float();
    v.pointSize = 0;
  }
  // Indices stay inside the vertices, as the device guarantees.
  std::vector<uint32_t> indices(in.Byte() % 40);
  for (uint32_t& i : indices) i = in.Byte() % vertexCount;
  const UINT used = indices.empty() ? static_cast<UINT>(vertexCount) : static_cast<UINT>(indices.size());
  switch (call.primitiveType) {
    case D3DPT_POINTLIST: call.primitiveCount = used; break;
    case D3DPT_LINELIST: call.primitiveCount = used / 2; break;
    case D3DPT_LINESTRIP: call.primitiveCount = used - 1; break;
    case D3DPT_TRIANGLELIST: call.primitiveCount = used / 3; break;
    // Strips and fans: 7 vertices make 5 triangles. The counts are unsigned, so without the test 1
    // - 2 would wrap to a huge number.
    default: call.primitiveCount = used >= 3 ? used - 2 : 0; break;
  }
  call.vertices = vertices.data();
  call.vertexCount = static_cast<UINT>(vertexCount);
  call.indices = indices.empty() ? nullptr : indices.data();

  const bool reference = in.Byte() & 1;
  // The renderer clears for both paths, so either rasteriser starts from the same buffer contents.
  renderer.Clear(state, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, in.Word(), in.Float(),
                 in.Word(), &color, &depth);
  if (reference) {
    reference::Draw(state, call, &color, &depth);
  } else {
    renderer.Draw(state, call, &color, &depth);
  }
  std::vector<uint32_t> out(kWidth * kHeight);
  // The pitch is in bytes, 37 * 4 = 148. The pixels are not examined; the call puts whatever the
  // draw left in the samples through the resolve as well.
  renderer.ResolveToArgb(color, out.data(), kWidth * 4);
  return 0;
}
