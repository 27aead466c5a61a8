// CopyRects copies rectangles of pixels between the device's colour surfaces (image surfaces,
// render targets, texture levels), converting between the colour formats it stores and resolving
// a multisampled source; UpdateTexture copies a system-memory texture's levels into a
// default-pool texture, matched by size. Misuse is D3DERR_INVALIDCALL with no pixel changed.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/d3d8/conformance/probe.h"

namespace d3d8_test {
namespace {

// Compares known raw pixels before and after a copy. Fill, Poke and FillLevels write them through
// locks, CopyRects or UpdateTexture moves them, and RawPixels or LevelValues reads them back, so
// most tests need no drawing. Destinations whose old content matters are first filled with
// kUntouched, so a stray or missing write shows in the compare. The multisampling tests replace
// the fixture's device before creating any surface, and the misuse tests add a second device to
// own a foreign resource. Objects a test creates go to the fixture through Hold or held.
constexpr uint32_t kUntouched = 0xCDCDCDCD;

// Raw pixels of a lockable surface, widened to 32 bits (R5G6B5 pixels as their 16-bit values).
std::vector<uint32_t> RawPixels(IDirect3DSurface8* surface) {
  // The result is packed row by row without padding, so callers find pixel (x, y) at y * width +
  // x.
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  D3DLOCKED_RECT locked{};
  std::vector<uint32_t> pixels;
  // A failed lock has to be recorded here: a caller that loops over the returned empty vector
  // would compare nothing and pass. The function returns a value, so it cannot use ASSERT_EQ as
  // Fill does.
  if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
    ADD_FAILURE() << "surface not lockable";
    return pixels;
  }
  for (UINT y = 0; y < desc.Height; ++y) {
    // Pitch is the distance between rows in bytes and may exceed the width of the pixels, so each
    // row starts from it and not from Width.
    const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
    for (UINT x = 0; x < desc.Width; ++x) {
      // Every format except R5G6B5 is taken as four bytes a pixel. A format of another size would
      // need its own branch here, in Fill and in Poke.
      if (desc.Format == D3DFMT_R5G6B5) {
        uint16_t p;
        std::memcpy(&p, row + 2 * x, sizeof p);
        pixels.push_back(p);
      } else {
        uint32_t p;
        std::memcpy(&p, row + 4 * x, sizeof p);
        pixels.push_back(p);
      }
    }
  }
  surface->UnlockRect();
  return pixels;
}

// Fills every pixel of a lockable surface with one raw value.
void Fill(IDirect3DSurface8* surface, uint32_t value) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  D3DLOCKED_RECT locked{};
  // A failed assertion returns from Fill alone; the calling test is marked as failed but runs on.
  ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
  for (UINT y = 0; y < desc.Height; ++y) {
    uint8_t* row = static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch;
    for (UINT x = 0; x < desc.Width; ++x) {
      if (desc.Format == D3DFMT_R5G6B5) {
        // Only the low 16 bits are kept, so 0xFC08 is stored whole while kUntouched would become
        // 0xCDCD.
        const auto p = static_cast<uint16_t>(value);
        std::memcpy(row + 2 * x, &p, sizeof p);
      } else {
        std::memcpy(row + 4 * x, &value, sizeof value);
      }
    }
  }
  surface->UnlockRect();
}

// Sets one raw pixel.
void Poke(IDirect3DSurface8* surface, int x, int y, uint32_t value) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  D3DLOCKED_RECT locked{};
  // The right and bottom edges of a RECT are exclusive, so x + 1 and y + 1 enclose one pixel. The
  // lock then returns pBits at that pixel, and no pitch or offset is needed.
  RECT one{x, y, x + 1, y + 1};
  ASSERT_EQ(surface->LockRect(&locked, &one, 0), D3D_OK);
  if (desc.Format == D3DFMT_R5G6B5) {
    const auto p = static_cast<uint16_t>(value);
    std::memcpy(locked.pBits, &p, sizeof p);
  } else {
    std::memcpy(locked.pBits, &value, sizeof value);
  }
  surface->UnlockRect();
}

// Helpers that create resources on whatever `device` points to at the time of the call. A test
// that swaps devices must therefore call them while the intended owner is in place.
class Copies : public Probe {
 protected:
  // EXPECT_EQ is used because the helper returns a value; after a failed creation the test goes on
  // with whatever pointer came back.
  IDirect3DSurface8* Image(UINT width, UINT height, D3DFORMAT format = D3DFMT_A8R8G8B8) {
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(device->CreateImageSurface(width, height, format, &surface), D3D_OK);
    return Hold(surface);
  }
  // Always square and with usage 0; a render-target texture has to be created directly by the
  // test.
  IDirect3DTexture8* Texture(UINT size, UINT levels, D3DPOOL pool, D3DFORMAT format = D3DFMT_A8R8G8B8) {
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(size, size, levels, 0, format, pool, &texture), D3D_OK);
    return Hold(texture);
  }
  // GetSurfaceLevel adds a reference, which is given back at once. The returned pointer is
  // borrowed: it is good while the texture lives and must be neither held nor released by the
  // caller.
  IDirect3DSurface8* Level(IDirect3DTexture8* texture, UINT level) {
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
    if (surface != nullptr) surface->Release();  // the texture keeps it
    return surface;
  }
};

// Runs all nine pairs of the three formats. Going down to R5G6B5, 255 >> 3 = 31, 128 >> 2 = 32 and
// 64 >> 3 = 8, packed as 0xF800 + 0x0400 + 0x0008 = 0xFC08. Going up, the high bits are repeated
// below: 32 becomes 128 + 2 = 130 (0x82) and 8 becomes 64 + 2 = 66 (0x42), which gives 0xFF8242.
TEST_F(Copies, TheColourFormatsConvertIntoEachOther) {
  struct Case {
    D3DFORMAT from;
    uint32_t source;
    D3DFORMAT to;
    uint32_t expected;  // raw; the X byte of X8R8G8B8 is not compared
  };
  // (255, 128, 64) with alpha 128, and its R5G6B5 value (31, 32, 8), which widens to (255, 130, 66).
  const Case cases[] = {
      {D3DFMT_A8R8G8B8, 0x80FF8040, D3DFMT_A8R8G8B8, 0x80FF8040},
      {D3DFMT_A8R8G8B8, 0x80FF8040, D3DFMT_X8R8G8B8, 0x00FF8040},
      {D3DFMT_A8R8G8B8, 0x80FF8040, D3DFMT_R5G6B5, 0xFC08},
      {D3DFMT_X8R8G8B8, 0x12FF8040, D3DFMT_A8R8G8B8, 0xFFFF8040},  // no alpha reads as opaque
      {D3DFMT_X8R8G8B8, 0x12FF8040, D3DFMT_X8R8G8B8, 0x00FF8040},
      {D3DFMT_X8R8G8B8, 0x12FF8040, D3DFMT_R5G6B5, 0xFC08},
      {D3DFMT_R5G6B5, 0xFC08, D3DFMT_A8R8G8B8, 0xFFFF8242},
      {D3DFMT_R5G6B5, 0xFC08, D3DFMT_X8R8G8B8, 0x00FF8242},
      {D3DFMT_R5G6B5, 0xFC08, D3DFMT_R5G6B5, 0xFC08},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    IDirect3DSurface8* source = Image(4, 4, c.from);
    IDirect3DSurface8* destination = Image(4, 4, c.to);
    Fill(source, c.source);
    ASSERT_EQ(device->CopyRects(source, nullptr, 0, destination, nullptr), D3D_OK);
    // The full mask for R5G6B5 works because RawPixels widens its 16-bit values with zeros above.
    const uint32_t mask = c.to == D3DFMT_X8R8G8B8 ? 0x00FFFFFFu : 0xFFFFFFFFu;
    for (uint32_t pixel : RawPixels(destination)) EXPECT_EQ(pixel & mask, c.expected) << std::hex << pixel;
  }
}

// Each source pixel encodes its own position, so a misplaced pixel tells where it came from: (3,
// 5) holds 0xFF000053. One hex digit per coordinate is enough for an 8 x 8 surface.
TEST_F(Copies, RectanglesGoToTheirPointsOrWhereTheyLie) {
  // A source whose pixel (x, y) is 0xFF0000yx, over destinations of the untouched value.
  IDirect3DSurface8* source = Image(8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) Poke(source, x, y, 0xFF000000u | (y << 4) | x);
  }
  // Must stay the same formula as the one poked into the source above, since the expectations are
  // built from it.
  auto pixelAt = [](int x, int y) { return 0xFF000000u | (y << 4) | x; };
  // The rectangles are 2 x 1 and 2 x 3 pixels; different shapes keep one from passing for the
  // other.
  const RECT rects[] = {{1, 1, 3, 2}, {6, 5, 8, 8}};
  const POINT points[] = {{0, 0}, {4, 0}};
  struct Case {
    std::string name;
    const RECT* rects;
    UINT count;
    const POINT* points;
    std::function<uint32_t(int, int)> expected;  // over the 8 x 8 destination
  };
  // The meaning of the count hangs on the array. With no array the whole surface is copied
  // whatever the count says; with an array and a count of 0 the call succeeds and copies nothing.
  const Case cases[] = {
      {"whole surface", nullptr, 0, nullptr, pixelAt},
      {"whole surface, the count ignored", nullptr, 5, nullptr, pixelAt},
      {"whole surface to a point", nullptr, 0, points + 1, nullptr},  // too large there: refused below
      {"rectangles where they lie", rects, 2, nullptr,
       [&](int x, int y) {
         const bool first = x >= 1 && x < 3 && y == 1, second = x >= 6 && y >= 5;
         return first || second ? pixelAt(x, y) : kUntouched;
       }},
      {"rectangles to points", rects, 2, points,
       [&](int x, int y) {
         // These map a destination pixel back to its source by adding the rectangle's corner and
         // subtracting the point. The second rectangle goes from (6, 5) to (4, 0), hence x + 2 and
         // y + 5: destination (5, 2) expects source (7, 7), 0xFF000077.
         if (x < 2 && y == 0) return pixelAt(x + 1, 1);
         if (x >= 4 && x < 6 && y < 3) return pixelAt(x + 2, y + 5);
         return kUntouched;
       }},
      {"no rectangles of an array", rects, 0, points, [](int, int) { return kUntouched; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new destination for each case, so nothing copied by an earlier one can satisfy a later
    // compare.
    IDirect3DSurface8* destination = Image(8, 8);
    Fill(destination, kUntouched);
    // An empty `expected` marks a case that must be refused: 8 columns placed at x = 4 would end
    // at 12, past the destination's 8.
    if (!c.expected) {
      EXPECT_EQ(device->CopyRects(source, c.rects, c.count, destination, c.points), D3DERR_INVALIDCALL);
      continue;
    }
    ASSERT_EQ(device->CopyRects(source, c.rects, c.count, destination, c.points), D3D_OK);
    const std::vector<uint32_t> pixels = RawPixels(destination);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) EXPECT_EQ(pixels[y * 8 + x], c.expected(x, y)) << x << "," << y;
    }
  }
  // A whole small surface to a point of a larger one.
  IDirect3DSurface8* small = Image(2, 2);
  Fill(small, kRed);
  IDirect3DSurface8* destination = Image(8, 8);
  Fill(destination, kUntouched);
  // The 2 x 2 block covers x 5 to 6 and y 6 to 7, ending exactly on the bottom edge, which is
  // still allowed. The checks take its two opposite corners and the neighbours above and to the
  // left.
  const POINT at{5, 6};
  ASSERT_EQ(device->CopyRects(small, nullptr, 0, destination, &at), D3D_OK);
  const std::vector<uint32_t> pixels = RawPixels(destination);
  EXPECT_EQ(pixels[6 * 8 + 5], kRed);
  EXPECT_EQ(pixels[7 * 8 + 6], kRed);
  EXPECT_EQ(pixels[5 * 8 + 5], kUntouched);
  EXPECT_EQ(pixels[6 * 8 + 4], kUntouched);
}

TEST_F(Copies, RenderTargetsAndTextureLevelsAreSourcesAndDestinations) {
  // The back buffer's left half red, right half green, copied into a texture level and from it
  // into an offscreen target, then back onto the back buffer's other half.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
  const D3DRECT left{0, 0, kWidth / 2, kHeight};
  device->Clear(1, &left, D3DCLEAR_TARGET, kRed, 1.0f, 0);
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  Hold(backBuffer);
  IDirect3DTexture8* texture = Texture(16, 1, D3DPOOL_MANAGED, D3DFMT_R5G6B5);
  // Sixteen columns centred on the colour boundary: texels 0 to 7 of a row are red and 8 to 15
  // green, so the first and last texel of row 0 show both sides.
  const RECT straddling{kWidth / 2 - 8, 0, kWidth / 2 + 8, 16};
  const POINT origin{0, 0};
  ASSERT_EQ(device->CopyRects(backBuffer, &straddling, 1, Level(texture, 0), &origin), D3D_OK);
  const std::vector<uint32_t> level = RawPixels(Level(texture, 0));
  EXPECT_EQ(level[0], 0xF800u);
  EXPECT_EQ(level[15], 0x07E0u);

  IDirect3DSurface8* target = nullptr;
  ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &target), D3D_OK);
  Hold(target);
  // Full red and full green survive the trip through R5G6B5 exactly (31 and 63 widen to 255), so
  // the final compares can ask for the original colours.
  ASSERT_EQ(device->CopyRects(Level(texture, 0), nullptr, 0, target, nullptr), D3D_OK);
  const RECT all{0, 0, 16, 16};
  // The block lands flush in the bottom right corner, inside the green half. Its red part spans
  // kWidth - 16 to kWidth - 9, so the checks on kWidth - 17 and kWidth - 8 bracket it with green
  // on both sides.
  const POINT corner{kWidth - 16, kHeight - 16};
  ASSERT_EQ(device->CopyRects(target, &all, 1, backBuffer, &corner), D3D_OK);
  EXPECT_EQ(BackBufferPixel(kWidth - 16, kHeight - 1), kRed);
  EXPECT_EQ(BackBufferPixel(kWidth - 9, kHeight - 16), kRed);
  EXPECT_EQ(BackBufferPixel(kWidth - 8, kHeight - 16), kGreen);
  EXPECT_EQ(BackBufferPixel(kWidth - 17, kHeight - 1), kGreen);
}

TEST_F(Copies, AMultisampledSourceIsResolvedAsPresentResolvesIt) {
  NewDevice();
  device->Release();
  // The back buffer's multisample type is given when the device is created, so the fixture's
  // device is replaced. The later calls work on the one MakeDevice leaves in `device`.
  device = nullptr;
  MakeDevice(kWidth, kHeight, D3DMULTISAMPLE_4_SAMPLES);
  // Without culling, the triangle is drawn whatever the winding of its vertices.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // A red triangle over green: pixels inside, outside and on its edges.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGreen, 1.0f, 0);
  const ScreenVertex triangle[] = {{4, 4, 0.5f, 1, kRed}, {60, 10, 0.5f, 1, kRed}, {20, 44, 0.5f, 1, kRed}};
  device->SetVertexShader(kScreenVertexFvf);
  device->BeginScene();
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ScreenVertex)), D3D_OK);
  device->EndScene();
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  Hold(backBuffer);
  IDirect3DSurface8* copy = Image(kWidth, kHeight);
  // Copied before Present, because multisampling requires the discard swap effect, which leaves
  // the back buffer's content undefined afterwards.
  ASSERT_EQ(device->CopyRects(backBuffer, nullptr, 0, copy, nullptr), D3D_OK);
  const std::vector<uint32_t> copied = RawPixels(copy);

  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(device->GetDisplayMode(&mode), D3D_OK);
  // GetFrontBuffer delivers the whole display, so the image takes the display mode's size. The
  // compare below reads its top left kWidth x kHeight pixels, stepping rows by mode.Width in one
  // array and by kWidth in the other.
  IDirect3DSurface8* front = Image(mode.Width, mode.Height);
  ASSERT_EQ(device->GetFrontBuffer(front), D3D_OK);
  const std::vector<uint32_t> shown = RawPixels(front);
  int partial = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t pixel = copied[y * kWidth + x];
      // Alpha is forced to opaque on both sides so that only the colours are compared.
      EXPECT_EQ(pixel | 0xFF000000u, shown[y * mode.Width + x] | 0xFF000000u) << x << "," << y;
      // Counts pixels that are neither pure colour. Without this check, a copy and a Present that
      // both ignored multisampling would agree and pass.
      if (pixel != kRed && pixel != kGreen) ++partial;
    }
  }
  EXPECT_GT(partial, 0);  // the edges are blends of their samples
  EXPECT_EQ(copied[20 * kWidth + 24], kRed);
  EXPECT_EQ(copied[40 * kWidth + 60], kGreen);
}

// Draws the same scene into the back buffer and into an offscreen target, each with its own depth
// surface, and requires the resolved images to match in all 32 bits of each pixel.
TEST_F(Copies, AMultisampledOffscreenTargetDrawsAsAMultisampledBackBuffer) {
  device->Release();
  device = nullptr;
  MakeDevice(kWidth, kHeight, D3DMULTISAMPLE_4_SAMPLES);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // The triangles cross in depth, so without the depth test the second would simply cover the
  // first.
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device->SetVertexShader(kScreenVertexFvf);
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  Hold(backBuffer);
  // Fetched while the device's own depth surface is still bound, since the loop's SetRenderTarget
  // calls replace that binding.
  IDirect3DSurface8* autoDepth = nullptr;
  ASSERT_EQ(device->GetDepthStencilSurface(&autoDepth), D3D_OK);
  Hold(autoDepth);
  IDirect3DSurface8* target = nullptr;
  ASSERT_EQ(device->CreateRenderTarget(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, FALSE, &target),
            D3D_OK);
  Hold(target);
  IDirect3DSurface8* depth = nullptr;
  // The depth surface needs the same sample count as the colour target it is bound with.
  ASSERT_EQ(device->CreateDepthStencilSurface(kWidth, kHeight, D3DFMT_D24S8, D3DMULTISAMPLE_4_SAMPLES, &depth), D3D_OK);
  Hold(depth);
  // Two triangles crossing in depth, into each pair of surfaces, each resolved by a copy.
  const ScreenVertex triangles[] = {{4, 4, 0.2f, 1, kRed},     {60, 10, 0.8f, 1, kRed},     {20, 44, 0.2f, 1, kRed},
                                    {58, 2, 0.5f, 1, 0xFF0000FF}, {50, 46, 0.5f, 1, 0xFF0000FF}, {2, 30, 0.5f, 1, 0xFF0000FF}};
  std::vector<uint32_t> resolved[2];
  IDirect3DSurface8* pairs[2][2] = {{backBuffer, autoDepth}, {target, depth}};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(device->SetRenderTarget(pairs[i][0], pairs[i][1]), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGreen, 1.0f, 0);
    device->BeginScene();
    // Red runs from depth 0.2 on the left to 0.8 on the right, and blue stays at 0.5. They meet
    // where red reaches 0.5, on the line from (32, 7) to (40, 27), with red in front to its left
    // and blue to its right. Blended pixels can thus arise inside the shapes as well as on their
    // outlines.
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, triangles, sizeof(ScreenVertex)), D3D_OK);
    device->EndScene();
    IDirect3DSurface8* copy = Image(kWidth, kHeight);
    ASSERT_EQ(device->CopyRects(pairs[i][0], nullptr, 0, copy, nullptr), D3D_OK);
    resolved[i] = RawPixels(copy);
  }
  EXPECT_EQ(resolved[1], resolved[0]);
  int partial = 0;
  // Each comparison chain adds 0 or 1, counting pixels that are none of the three pure colours and
  // so proving that samples were blended.
  for (uint32_t pixel : resolved[1]) partial += pixel != kRed && pixel != kGreen && pixel != 0xFF0000FF;
  EXPECT_GT(partial, 0);
}

// Only the pixels of `destination` are read back, even in cases that name another surface as the
// target. The valid sources are red, so a copy that went through would show against kUntouched.
TEST_F(Copies, CopyMisuseIsRefusedAndChangesNoPixel) {
  IDirect3DSurface8* source = Image(8, 8);
  Fill(source, kRed);
  IDirect3DSurface8* destination = Image(8, 8);
  IDirect3DSurface8* multisampled = nullptr;
  ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_2_SAMPLES, FALSE, &multisampled), D3D_OK);
  Hold(multisampled);
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
  Hold(depth);
  IDirect3DSurface8* locked = Image(8, 8);
  D3DLOCKED_RECT lock{};
  // Stays locked through the whole table and is released only at the end of the test; the two
  // locked cases depend on it.
  ASSERT_EQ(locked->LockRect(&lock, nullptr, 0), D3D_OK);
  // MakeDevice works through `device`, so the first device is set aside, the second one made and
  // taken out, and the first put back. The calls under test then run on the first device, with
  // `foreign` belonging to the second.
  IDirect3DDevice8* first = device;
  device = nullptr;
  MakeDevice(kWidth, kHeight);
  IDirect3DDevice8* other = device;
  device = first;
  Hold(other);
  IDirect3DSurface8* foreign = nullptr;
  ASSERT_EQ(other->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &foreign), D3D_OK);
  held.insert(held.begin(), foreign);  // before its device
  Fill(foreign, kRed);

  const RECT inside{0, 0, 4, 4};
  const RECT outside{6, 6, 9, 8};
  const RECT empty{2, 2, 2, 4};
  const RECT inverted{4, 4, 2, 2};
  const RECT negative{-1, 0, 2, 2};
  // The width, INT32_MAX - INT32_MIN, does not fit in 32 signed bits and would wrap to -1, so
  // bounds have to be checked without relying on that subtraction.
  const RECT huge{INT32_MIN, 0, INT32_MAX, 2};
  // A 4-pixel-wide rectangle placed at x = 6 would end at 10 in a surface 8 wide.
  const POINT overflowing{6, 0};
  const POINT before{-1, 0};
  struct Case {
    std::string name;
    IDirect3DSurface8* from;
    const RECT* rect;
    IDirect3DSurface8* to;
    const POINT* point;
  };
  const Case cases[] = {
      {"no source", nullptr, nullptr, destination, nullptr},
      {"no destination", source, nullptr, nullptr, nullptr},
      {"the same surface", source, &inside, source, &overflowing},
      {"a depth surface as the source", depth, nullptr, destination, nullptr},
      {"a depth surface as the destination", source, nullptr, depth, nullptr},
      {"a multisampled destination", source, nullptr, multisampled, nullptr},
      {"a locked source", locked, nullptr, destination, nullptr},
      {"a locked destination", source, nullptr, locked, nullptr},
      {"another device's source", foreign, nullptr, destination, nullptr},
      {"another device's destination", source, nullptr, foreign, nullptr},
      {"a rectangle outside the source", source, &outside, destination, nullptr},
      {"an empty rectangle", source, &empty, destination, nullptr},
      {"an inverted rectangle", source, &inverted, destination, nullptr},
      {"a rectangle left of the source", source, &negative, destination, nullptr},
      {"a rectangle wider than any surface", source, &huge, destination, nullptr},
      {"a point that takes the rectangle outside", source, &inside, destination, &overflowing},
      {"a point left of the destination", source, &inside, destination, &before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(destination, kUntouched);
    // The count follows the rectangle: 1 when there is one, 0 with a null array to ask for the
    // whole surface.
    EXPECT_EQ(device->CopyRects(c.from, c.rect, c.rect != nullptr ? 1 : 0, c.to, c.point), D3DERR_INVALIDCALL);
    EXPECT_EQ(RawPixels(destination), std::vector<uint32_t>(64, kUntouched));
  }
  // A refused rectangle among good ones: none of them is copied.
  Fill(destination, kUntouched);
  // The good rectangle comes first, so a copy that checked each one only as it reached it would
  // already have written a 4 x 4 block before refusing.
  const RECT mixed[] = {inside, outside};
  EXPECT_EQ(device->CopyRects(source, mixed, 2, destination, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(RawPixels(destination), std::vector<uint32_t>(64, kUntouched));
  locked->UnlockRect();
}

// Each level of a texture filled with its own value: base + n for level n.
void FillLevels(IDirect3DTexture8* texture, uint32_t base) {
  for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
    // Distinct values per level show which source level arrived: from base 0xFF000010, level 3
    // holds 0xFF000013.
    Fill(surface, base + level);
    surface->Release();
  }
}

// Reduces a texture to one value per level, so a single vector compare checks both the number of
// levels and their content. Like FillLevels it locks default-pool and render-target textures too,
// and the tests need the device to allow that.
std::vector<uint32_t> LevelValues(IDirect3DTexture8* texture) {
  std::vector<uint32_t> values;
  for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
    const std::vector<uint32_t> pixels = RawPixels(surface);
    surface->Release();
    // One value per level when the whole level holds it, else a marker that fails the compare.
    bool uniform = true;
    for (uint32_t p : pixels) uniform = uniform && p == pixels[0];
    // The marker's top byte is 0, unlike the 0xFF and 0xCD of the values the tests expect, so it
    // cannot match by chance.
    values.push_back(uniform ? pixels[0] : 0xBADBAD);
  }
  return values;
}

// Levels pair up by dimensions and not by index. For a 4 x 4 destination, level 0 takes the
// source's level 1 and so expects 0xFF000011; a 2 x 2 one starts at source level 2.
TEST_F(Copies, UpdateTextureCopiesTheLevelsMatchedBySize) {
  IDirect3DTexture8* source = Texture(8, 4, D3DPOOL_SYSTEMMEM);  // 8, 4, 2, 1
  FillLevels(source, 0xFF000010);
  struct Case {
    std::string name;
    UINT size;
    UINT levels;
    DWORD usage;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {"every level", 8, 4, 0, {0xFF000010, 0xFF000011, 0xFF000012, 0xFF000013}},
      {"the top level alone", 8, 1, 0, {0xFF000010}},
      {"a smaller texture takes the levels of its sizes", 4, 3, 0, {0xFF000011, 0xFF000012, 0xFF000013}},
      {"into a render-target texture", 2, 2, D3DUSAGE_RENDERTARGET, {0xFF000012, 0xFF000013}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture8* destination = nullptr;
    ASSERT_EQ(device->CreateTexture(c.size, c.size, c.levels, c.usage, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &destination),
              D3D_OK);
    Hold(destination);
    // Overwritten first, so the expected values can only come from UpdateTexture.
    FillLevels(destination, kUntouched);
    ASSERT_EQ(device->UpdateTexture(source, destination), D3D_OK);
    EXPECT_EQ(LevelValues(destination), c.expected);
  }
}

TEST_F(Copies, UpdateTextureMisuseIsRefusedAndChangesNoPixel) {
  IDirect3DTexture8* source = Texture(8, 2, D3DPOOL_SYSTEMMEM);
  FillLevels(source, 0xFF000010);
  IDirect3DTexture8* managedSource = Texture(8, 2, D3DPOOL_MANAGED);
  IDirect3DTexture8* otherFormat = Texture(8, 2, D3DPOOL_SYSTEMMEM, D3DFMT_X8R8G8B8);
  IDirect3DTexture8* lockedSource = Texture(8, 2, D3DPOOL_SYSTEMMEM);
  D3DLOCKED_RECT lock{};
  // Level 1 is locked and the top level is not, so looking at level 0 alone would miss the reason
  // to refuse.
  ASSERT_EQ(lockedSource->LockRect(1, &lock, nullptr, 0), D3D_OK);
  IDirect3DTexture8* destination = Texture(8, 2, D3DPOOL_DEFAULT);
  IDirect3DTexture8* managedDestination = Texture(8, 2, D3DPOOL_MANAGED);
  IDirect3DTexture8* systemDestination = Texture(8, 2, D3DPOOL_SYSTEMMEM);
  // Its levels are 8, 4 and 2, while the source stops at 4, so the last has no partner.
  // `otherSize` fails at the other end, with a top level of 16.
  IDirect3DTexture8* moreLevels = Texture(8, 3, D3DPOOL_DEFAULT);
  IDirect3DTexture8* otherSize = Texture(16, 2, D3DPOOL_DEFAULT);
  IDirect3DDevice8* first = device;
  device = nullptr;
  MakeDevice(kWidth, kHeight);
  IDirect3DDevice8* other = device;
  device = first;
  Hold(other);
  IDirect3DTexture8* foreign = nullptr;
  ASSERT_EQ(other->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &foreign), D3D_OK);
  held.insert(held.begin(), foreign);
  struct Case {
    std::string name;
    // The source may be typed as the base interface because it is only passed on; the destination
    // is a 2D texture because FillLevels and LevelValues need its levels.
    IDirect3DBaseTexture8* from;
    IDirect3DTexture8* to;
  };
  const Case cases[] = {
      {"no source", nullptr, destination},
      {"no destination", source, nullptr},
      {"the same texture", systemDestination, systemDestination},
      {"a managed source", managedSource, destination},
      {"a managed destination", source, managedDestination},
      {"a system-memory destination", source, systemDestination},
      {"formats that differ", otherFormat, destination},
      {"a destination of more levels", source, moreLevels},
      {"a destination larger than the source", source, otherSize},
      {"a locked source level", lockedSource, destination},
      {"another device's source", foreign, destination},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.to != nullptr) FillLevels(c.to, kUntouched);
    EXPECT_EQ(device->UpdateTexture(c.from, c.to), D3DERR_INVALIDCALL);
    if (c.to != nullptr) {
      std::vector<uint32_t> untouched;
      // Rebuilds what FillLevels wrote, kUntouched plus the level number, so a change in any level
      // of the refused destination shows.
      for (DWORD level = 0; level < c.to->GetLevelCount(); ++level) untouched.push_back(kUntouched + level);
      EXPECT_EQ(LevelValues(c.to), untouched);
    }
  }
  lockedSource->UnlockRect(1);
}

}  // namespace
}  // namespace d3d8_test
