// The screen font on a recording device: face matching, the atlas texture, the quads DrawTextA
// sends, the state it draws with and puts back, and that a warmed-up draw allocates nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "fake_device.h"
#include "platform/d3dx8/d3dx8.h"

// Counts heap allocations made while counting is on.
namespace {
// Both operator new forms that call malloc test this flag, so setup work and gtest's own
// allocations stay out of the count. It is atomic because operator new can run on any thread.
std::atomic<bool> countAllocations{false};
// Nothing resets this count. One test turns counting on, and it checks the total over its counted
// frames.
std::atomic<int> allocations{0};
}  // namespace

// GCC takes the malloc inside a replaced operator new for a mismatch with the free below.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Every plain form is replaced, so that no allocation of one family is freed by another.
void* operator new(std::size_t size) {
  if (countAllocations) ++allocations;
  // malloc(0) may return null, which would look like a failure here, while operator new must give
  // a non-null pointer even for size 0. Asking for one byte settles that.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the plain form, so an array allocation is counted there, once.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // Counts for itself, because it calls malloc directly instead of going through the throwing
  // form.
  if (countAllocations) ++allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Matches the vertex format the font draws with: 16 bytes of transformed position, 4 of diffuse
// colour and 8 of texture coordinates, 28 in all. The tests cast the recorded bytes to this type,
// so the assertion below must hold or they would read the wrong fields.
struct FontVertex {
  float x, y, z, rhw;
  D3DCOLOR colour;
  float u, v;
};
static_assert(sizeof(FontVertex) == 28);

// A negative lfHeight asks for an em of 18 pixels; a positive one would ask for a cell height. The
// braces zero the remaining fields and the tail of the face name, which lets a test compare whole
// structures with memcmp.
LOGFONTA OverlayLogFont() {
  LOGFONTA lf{};
  lf.lfHeight = -18;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfQuality = ANTIALIASED_QUALITY;
  std::strcpy(lf.lfFaceName, "Courier New");
  return lf;
}

// Replays the recorded quads the way the device would with point sampling: a pixel is covered by
// a triangle when its centre is inside (ties to the top-left), and shows the texel under it.
struct Canvas {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // the alpha of the last texel drawn, colour from the vertex
  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
  // Rows are stored from the top, and nothing checks the range: x must lie in 0 to width - 1 and y
  // in 0 to height - 1.
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Walks the draws in order and copies texels into a viewport-sized canvas. The one atlas is used
// for all draws, and each quad takes its colour from its first vertex, so this suits text in a
// single colour per quad.
Canvas Replay(const fake::Device& device, const fake::Texture& atlas) {
  Canvas canvas(static_cast<int>(device.viewport.Width), static_cast<int>(device.viewport.Height));
  for (const fake::UpDraw& draw : device.upDraws) {
    // The vertex bytes of the draws share one buffer, and firstByte says where this draw begins.
    const auto* v = reinterpret_cast<const FontVertex*>(device.upVertices.data() + draw.firstByte);
    for (UINT quad = 0; quad < draw.primitiveCount / 2; ++quad, v += 6) {
      // Quads come as two triangles sharing the diagonal: the box is the extent of the six.
      float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y, u0 = v[0].u, v0 = v[0].v;
      for (int i = 1; i < 6; ++i) {
        x0 = std::min(x0, v[i].x), x1 = std::max(x1, v[i].x);
        y0 = std::min(y0, v[i].y), y1 = std::max(y1, v[i].y);
        u0 = std::min(u0, v[i].u), v0 = std::min(v0, v[i].v);
      }
      // Pixel centres lie on integers, so a quad 11 pixels wide at the left border runs from -0.5
      // to 10.5. Rounding the start up gives 0 and the loop ends after 10, which is 11 pixels. A
      // centre exactly on the left or top edge counts as inside, one on the right or bottom edge
      // does not.
      for (int py = static_cast<int>(std::ceil(y0)); py < y1; ++py) {
        for (int px = static_cast<int>(std::ceil(x0)); px < x1; ++px) {
          if (px < 0 || py < 0 || px >= canvas.width || py >= canvas.height) continue;
          // With x0 at -0.5 and u0 * width at 20, pixel 0 gives 20.5 and so texel 20, and pixel 3
          // gives 23.5 and so texel 23. The half pixel keeps the sum in the middle of a texel,
          // away from rounding trouble at its borders.
          const int tx = static_cast<int>(std::floor(u0 * atlas.width + (px - x0)));
          const int ty = static_cast<int>(std::floor(v0 * atlas.height + (py - y0)));
          const uint32_t alpha = atlas.Texel(tx, ty) >> 24;
          // Clear texels are skipped, so the empty margin of one glyph's quad cannot erase ink
          // that an earlier quad left. Partly covered texels are stored as they are, not blended.
          if (alpha) canvas.pixels[static_cast<size_t>(py) * canvas.width + px] = (alpha << 24) | (v[0].colour & 0xFFFFFF);
        }
      }
    }
  }
  return canvas;
}

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override { device.ReserveDraws(); }
  // Releasing the font must drop the last reference to it, and with it the atlas texture and the
  // hold on the device. The one device reference that remains is its own. A test that releases the
  // font itself has to set the pointer to null, or it would be released twice.
  void TearDown() override {
    if (font) {
      EXPECT_EQ(font->Release(), 0u);
    }
    EXPECT_EQ(device.aliveTextures, 0);
    EXPECT_EQ(device.references, 1u);
  }
  // Overwrites the font pointer, so a test that creates several fonts must release each one before
  // the next call. A failed ASSERT leaves this helper only, not the calling test.
  void Create(const LOGFONTA& lf = OverlayLogFont()) {
    ASSERT_EQ(D3DXCreateFontIndirect(&device, &lf, &font), D3D_OK);
    ASSERT_NE(font, nullptr);
  }
  // Takes the texture bound at the first recorded draw, so something must have been drawn before;
  // at() throws when the list is empty.
  fake::Texture* Atlas() { return static_cast<fake::Texture*>(device.upDraws.at(0).texture0); }
  int Draw(const char* text, int x, int y, D3DCOLOR colour = 0xFFFFFF00) {
    RECT rect = {x, y, 10000, 10000};
    return font->DrawTextA(text, -1, &rect, 0, colour);
  }
  fake::Device device;
  ID3DXFont* font = nullptr;
};

TEST_F(FontTest, CourierNewBoldGivesAMonospacedFaceAtTheRequestedEm) {
  Create();
  LOGFONTA back;
  ASSERT_EQ(font->GetLogFont(&back), D3D_OK);
  const LOGFONTA asked = OverlayLogFont();
  EXPECT_EQ(std::memcmp(&back, &asked, sizeof back), 0);
  ASSERT_EQ(device.calls.size(), 1u);
  // rfind with position 0 can match at the start only, which makes this a prefix test.
  EXPECT_EQ(device.calls[0].rfind("CreateTexture ", 0), 0u);
  EXPECT_NE(device.calls[0].find(" 1 21 1"), std::string::npos) << device.calls[0];  // 1 level, A8R8G8B8, managed
  EXPECT_EQ(device.references, 2u);  // the font holds its device

  // Liberation Mono (what fontconfig gives for Courier New) advances 0.6 em: 10.8, so 11 pixels.
  RECT narrow = {0, 0, 0, 0}, wide = {0, 0, 0, 0};
  const int height = font->DrawTextA("iiiiiiiiii", -1, &narrow, DT_CALCRECT, 0);
  font->DrawTextA("MMMMMMMMMM", -1, &wide, DT_CALCRECT, 0);
  // Ten thin and ten wide letters measure the same. The advance is rounded for each character, not
  // for the whole line: 10 * 11 is 110, where 10 * 10.8 would give 108.
  EXPECT_EQ(narrow.right, wide.right);
  EXPECT_EQ(narrow.right, 110);
  EXPECT_GE(height, 20);
  EXPECT_LE(height, 22);
  EXPECT_EQ(narrow.bottom, height);
  EXPECT_TRUE(device.upDraws.empty()) << "measuring draws nothing";
}

TEST_F(FontTest, DrawsPixelAlignedQuadsWithTheFontState) {
  Create();
  const int height = Draw("FPS: 59.50", 0, 8);
  EXPECT_GT(height, 0);
  ASSERT_EQ(device.upDraws.size(), 1u);
  const fake::UpDraw& draw = device.upDraws[0];
  EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(draw.primitiveCount, 2u * 9);  // nine characters with ink; the space has none
  EXPECT_EQ(draw.stride, 28u);
  EXPECT_EQ(draw.vertexShader, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));

  // These values were recorded with the draw. The device itself cannot be asked afterwards, since
  // DrawTextA outside Begin and End has put the old state back by the time it returns.
  const DWORD* rs = draw.renderStates;
  EXPECT_EQ(rs[D3DRS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(rs[D3DRS_SRCBLEND], static_cast<DWORD>(D3DBLEND_SRCALPHA));
  EXPECT_EQ(rs[D3DRS_DESTBLEND], static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(rs[D3DRS_ZENABLE], static_cast<DWORD>(D3DZB_FALSE));
  EXPECT_EQ(rs[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_NONE));
  EXPECT_EQ(rs[D3DRS_LIGHTING], 0u);
  EXPECT_EQ(rs[D3DRS_ALPHATESTENABLE], 0u);
  // Texture times vertex colour, for colour and alpha alike, lets one atlas serve text of whatever
  // colour the caller passes.
  EXPECT_EQ(draw.stage0[D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(draw.stage0[D3DTSS_COLORARG1], static_cast<DWORD>(D3DTA_TEXTURE));
  EXPECT_EQ(draw.stage0[D3DTSS_COLORARG2], static_cast<DWORD>(D3DTA_DIFFUSE));
  EXPECT_EQ(draw.stage0[D3DTSS_ALPHAOP], static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(draw.stage0[D3DTSS_ALPHAARG1], static_cast<DWORD>(D3DTA_TEXTURE));
  EXPECT_EQ(draw.stage0[D3DTSS_ALPHAARG2], static_cast<DWORD>(D3DTA_DIFFUSE));
  EXPECT_EQ(draw.stage0[D3DTSS_MINFILTER], static_cast<DWORD>(D3DTEXF_POINT));
  EXPECT_EQ(draw.stage0[D3DTSS_MAGFILTER], static_cast<DWORD>(D3DTEXF_POINT));
  EXPECT_EQ(draw.stage0[D3DTSS_ADDRESSU], static_cast<DWORD>(D3DTADDRESS_CLAMP));
  EXPECT_EQ(draw.stage0[D3DTSS_ADDRESSV], static_cast<DWORD>(D3DTADDRESS_CLAMP));
  // Disabling stage 1 ends the texture cascade, so stages left on by the application cannot tint
  // the text.
  EXPECT_EQ(draw.stage1[D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_EQ(draw.stage1[D3DTSS_ALPHAOP], static_cast<DWORD>(D3DTOP_DISABLE));

  const fake::Texture* atlas = Atlas();
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(atlas->pool, D3DPOOL_MANAGED);
  const auto* v = reinterpret_cast<const FontVertex*>(device.upVertices.data());
  for (UINT i = 0; i < draw.primitiveCount * 3; ++i) {
    // Edges on pixel boundaries (centres on integers), texture coordinates on texel boundaries.
    EXPECT_EQ(v[i].x + 0.5f, std::round(v[i].x + 0.5f));
    EXPECT_EQ(v[i].y + 0.5f, std::round(v[i].y + 0.5f));
    // Positions on half pixels are exact in a float, so they are compared exactly above. Texture
    // coordinates come from a division by the atlas size, which may round, hence the looser
    // comparison.
    EXPECT_FLOAT_EQ(v[i].u * atlas->width, std::round(v[i].u * atlas->width));
    EXPECT_FLOAT_EQ(v[i].v * atlas->height, std::round(v[i].v * atlas->height));
    EXPECT_EQ(v[i].z, 0.0f);
    EXPECT_EQ(v[i].rhw, 1.0f);
    EXPECT_EQ(v[i].colour, 0xFFFFFF00u);
  }

  // The ink: inside the line's cell below y 8, from x 0 on, as wide as ten 11-pixel cells.
  const Canvas canvas = Replay(device, *atlas);
  // The extents start out impossible, so a canvas without ink fails the checks below: inkTop would
  // stay at INT_MAX and inkRight at -1.
  int inkTop = INT_MAX, inkBottom = -1, inkLeft = INT_MAX, inkRight = -1, solid = 0;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const uint32_t p = canvas.At(x, y);
      if (!p) continue;
      EXPECT_EQ(p & 0xFFFFFF, 0xFFFF00u);
      solid += (p >> 24) == 255;
      inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
      inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
    }
  }
  EXPECT_GE(inkTop, 8);
  EXPECT_LE(inkTop, 8 + 6) << "capitals reach near the top of the cell";
  EXPECT_LT(inkBottom, 8 + height);
  EXPECT_GE(inkLeft, 0);
  EXPECT_LE(inkLeft, 3);
  // Ten cells cover pixels 0 to 109, so 110 is the first column outside the text.
  EXPECT_LT(inkRight, 110);
  EXPECT_GT(inkRight, 100);
  EXPECT_GT(solid, 100) << "bold strokes have fully covered pixels";
}

TEST_F(FontTest, LineFeedStartsASecondLineBelowAtTheSameX) {
  Create();
  RECT rect = {30, 40, 10000, 10000};
  const int oneLine = font->DrawTextA("H", -1, &rect, 0, 0xFFFFFFFF);
  const int twoLines = font->DrawTextA("H\nH", -1, &rect, 0, 0xFFFFFFFF);
  EXPECT_EQ(twoLines, 2 * oneLine);
  ASSERT_EQ(device.upDraws.size(), 2u);
  const auto* first = reinterpret_cast<const FontVertex*>(device.upVertices.data() + device.upDraws[1].firstByte);
  ASSERT_EQ(device.upDraws[1].primitiveCount, 4u);
  // Each quad has six vertices, so index 6 is the first vertex of the second H, matching index 0
  // of the first. The line feed itself makes no quad, which is why four triangles are expected.
  EXPECT_EQ(first[6].x, first[0].x);
  EXPECT_EQ(first[6].y, first[0].y + oneLine);
}

TEST_F(FontTest, NullOrEmptyTextDrawsNothing) {
  Create();
  RECT rect = {0, 0, 100, 100};
  EXPECT_EQ(font->DrawTextA(nullptr, -1, &rect, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(font->DrawTextA("", -1, &rect, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(font->DrawTextA("abc", 0, &rect, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(font->DrawTextA("abc", -1, nullptr, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(font->DrawTextA("   ", -1, &rect, 0, 0xFFFFFFFF), 20) << "blank text still has its line's height";
  EXPECT_TRUE(device.upDraws.empty());
  // A count shorter than the string draws only that many characters; a longer one stops at the
  // terminating zero.
  EXPECT_GT(font->DrawTextA("ab", 1, &rect, 0, 0xFFFFFFFF), 0);
  EXPECT_GT(font->DrawTextA("ab", 1000, &rect, 0, 0xFFFFFFFF), 0);
  ASSERT_EQ(device.upDraws.size(), 2u);
  EXPECT_EQ(device.upDraws[0].primitiveCount, 2u);
  EXPECT_EQ(device.upDraws[1].primitiveCount, 4u);
}

TEST_F(FontTest, TextOutsideTheTargetIsClippedAway) {
  Create();
  // The fields are x, y, width, height and the depth range. Pixel 49 is the last column and ends
  // at 49.5, and row 29 ends at 29.5. The check is on the vertices themselves, so the font has to
  // cut or drop quads before it sends them.
  device.viewport = {0, 0, 50, 30, 0, 1};
  Draw("WWWWWWWWWW", 0, 0);  // 110 pixels wide: only the first five cells fit
  ASSERT_EQ(device.upDraws.size(), 1u);
  const auto* v = reinterpret_cast<const FontVertex*>(device.upVertices.data());
  for (UINT i = 0; i < device.upDraws[0].primitiveCount * 3; ++i) {
    EXPECT_LE(v[i].x, 49.5f);
    EXPECT_LE(v[i].y, 29.5f);
  }
  device.upDraws.clear();
  // The line starts at y 40, below the 30 rows of the target. No draw call may be made at all, not
  // even an empty one.
  Draw("W", 0, 40);
  EXPECT_TRUE(device.upDraws.empty());
}

TEST_F(FontTest, LongTextGoesInSeveralBatches) {
  Create();
  const std::string text(600, 'X');
  RECT rect = {0, 0, 100000, 100};
  // At 11 pixels each, 600 characters need 6600 pixels, so the target is widened to keep clipping
  // from removing quads. The test sets no batch size, it wants every quad sent and more than one
  // draw.
  device.viewport.Width = 100000;
  font->DrawTextA(text.c_str(), -1, &rect, 0, 0xFFFFFFFF);
  UINT quads = 0;
  for (const fake::UpDraw& draw : device.upDraws) quads += draw.primitiveCount / 2;
  EXPECT_EQ(quads, 600u);
  EXPECT_GT(device.upDraws.size(), 1u);
}

// Every state the font touches gets a value the font never uses, then must come back.
void ScrambleState(fake::Device& device, IDirect3DVertexBuffer8* stream, IDirect3DBaseTexture8* texture) {
  // Each slot gets a number of its own, so two states restored into each other's place would show
  // as well as one not restored. The render states end at 0x10FF and the stage states begin at
  // 0x2000, so the two sets never overlap.
  for (DWORD i = 0; i < 256; ++i) device.renderStates[i] = 0x1000 + i;
  for (DWORD s = 0; s < 8; ++s) {
    for (DWORD i = 0; i < 32; ++i) device.stageStates[s][i] = 0x2000 + s * 32 + i;
  }
  // The pointers are stored without taking references. The caller must clear them from the device
  // before it releases the objects.
  device.textures[0] = texture;
  device.vertexShader = 0x12345;
  device.stream0 = stream;
  device.stream0Stride = 44;
}

// Comparing the whole arrays also catches a state that the font changes but forgets to save. Of
// textures and streams, only slot 0 is compared.
void ExpectSameState(const fake::Device& a, const fake::Device& b) {
  EXPECT_EQ(std::memcmp(a.renderStates, b.renderStates, sizeof a.renderStates), 0);
  EXPECT_EQ(std::memcmp(a.stageStates, b.stageStates, sizeof a.stageStates), 0);
  EXPECT_EQ(a.textures[0], b.textures[0]);
  EXPECT_EQ(a.vertexShader, b.vertexShader);
  EXPECT_EQ(a.stream0, b.stream0);
  EXPECT_EQ(a.stream0Stride, b.stream0Stride);
}

TEST_F(FontTest, EndRestoresTheStateBeforeBegin) {
  Create();
  IDirect3DVertexBuffer8* stream = nullptr;
  ASSERT_EQ(device.CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &stream), D3D_OK);
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  ScrambleState(device, stream, texture);
  // A second device scrambled with the same values serves as the expected state, which spares the
  // test a copy of its own.
  fake::Device before;
  ScrambleState(before, stream, texture);

  EXPECT_EQ(font->End(), D3DERR_INVALIDCALL) << "End without Begin";
  ASSERT_EQ(font->Begin(), D3D_OK);
  // The refused call must not take a new snapshot. That would save the font's own state over the
  // application's, and End would then restore the wrong one.
  EXPECT_EQ(font->Begin(), D3DERR_INVALIDCALL) << "Begin twice";
  EXPECT_EQ(device.renderStates[D3DRS_ALPHABLENDENABLE], 1u) << "Begin sets the font's state";
  Draw("Hello", 0, 0);
  Draw("again", 0, 30);
  ASSERT_EQ(font->End(), D3D_OK);
  ExpectSameState(device, before);
  EXPECT_EQ(device.upDraws.size(), 2u);

  // Outside Begin and End, DrawTextA saves and restores by itself.
  Draw("Alone", 0, 0);
  ExpectSameState(device, before);
  EXPECT_EQ(device.upDraws.size(), 3u);

  // The references the snapshot took are all given back.
  EXPECT_EQ(static_cast<fake::VertexBuffer*>(stream)->references, 1u);
  EXPECT_EQ(static_cast<fake::Texture*>(texture)->references, 1u);
  // ScrambleState set these without references, so they are cleared by hand. The texture must also
  // be gone before TearDown, which expects no living textures.
  device.textures[0] = nullptr;
  device.stream0 = nullptr;
  stream->Release();
  texture->Release();
}

TEST_F(FontTest, AWarmedUpFrameAllocatesNothing) {
  Create();
  // Writing the call log would itself allocate and spoil the count.
  device.logCalls = false;
  char text[32];
  for (int frame = 0; frame < 3; ++frame) {
    std::snprintf(text, sizeof text, "FPS: %.2f", 59.5 + frame);
    // Frame 0 runs uncounted so that buffers can grow to their working size. The text is formatted
    // before counting starts, and its digits change from 59.50 to 60.50 to 61.50, so the result
    // does not hang on drawing the same string again.
    countAllocations = frame > 0;
    font->Begin();
    Draw(text, 0, 8);
    font->End();
    countAllocations = false;
  }
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(device.upDraws.size(), 3u);
}

TEST_F(FontTest, DrawFailureReturnsZero) {
  Create();
  // The device now refuses the draw. TearDown still checks that the failed call left no extra
  // references behind.
  device.upResult = D3DERR_INVALIDCALL;
  EXPECT_EQ(Draw("text", 0, 0), 0);
}

TEST_F(FontTest, UnknownFacesFallBackAndQualitiesAllWork) {
  for (BYTE quality : {BYTE{DEFAULT_QUALITY}, BYTE{NONANTIALIASED_QUALITY}, BYTE{ANTIALIASED_QUALITY}}) {
    LOGFONTA lf = OverlayLogFont();
    std::strcpy(lf.lfFaceName, "No Such Face Anywhere");
    lf.lfQuality = quality;
    lf.lfItalic = 1;
    lf.lfWeight = FW_NORMAL;
    lf.lfHeight = 24;  // a cell height this time
    Create(lf);
    RECT rect = {0, 0, 0, 0};
    EXPECT_LE(font->DrawTextA("Xg", -1, &rect, DT_CALCRECT, 0), 24) << "the cell fits the request";
    EXPECT_GE(font->DrawTextA("Xg", -1, &rect, DT_CALCRECT, 0), 20);
    Draw("Xg", 0, 0);
    ASSERT_FALSE(device.upDraws.empty());
    // Without antialiasing every texel is either clear or fully covered.
    const fake::Texture* atlas = Atlas();
    bool partial = false;
    // Scans the whole atlas, not just the two glyphs drawn, for alpha strictly between 0 and 255.
    for (uint32_t t : atlas->texels) partial |= (t >> 24) != 0 && (t >> 24) != 255;
    EXPECT_EQ(partial, quality != NONANTIALIASED_QUALITY) << "quality " << int{quality};
    device.upDraws.clear();
    device.upVertices.clear();
    EXPECT_EQ(font->Release(), 0u);
    font = nullptr;
  }
}

TEST_F(FontTest, CreationFailuresLeaveNoFont) {
  // Starting from a pointer that is not null proves that a failing call writes null, not that it
  // leaves the variable alone.
  ID3DXFont* out = reinterpret_cast<ID3DXFont*>(0x1);
  const LOGFONTA good = OverlayLogFont();
  EXPECT_EQ(D3DXCreateFontIndirect(nullptr, &good, &out), D3DERR_INVALIDCALL);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(D3DXCreateFontIndirect(&device, nullptr, &out), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateFontIndirect(&device, &good, nullptr), D3DERR_INVALIDCALL);
  // INT_MIN has no positive counterpart in an int, so plain negation would overflow. The height
  // -100000 negates well but asks for glyphs far too large for an atlas, and the largest positive
  // value tests the cell height path.
  for (LONG height : {LONG{0x7FFFFFFF}, LONG{INT_MIN}, LONG{-100000}}) {
    LOGFONTA lf = good;
    lf.lfHeight = height;
    out = reinterpret_cast<ID3DXFont*>(0x1);
    EXPECT_TRUE(FAILED(D3DXCreateFontIndirect(&device, &lf, &out))) << "height " << height;
    EXPECT_EQ(out, nullptr);
  }
  device.failTextures = true;
  EXPECT_TRUE(FAILED(D3DXCreateFontIndirect(&device, &good, &out)));
  EXPECT_EQ(out, nullptr);
  device.failTextures = false;
  device.maxTextureSize = 32;  // far too small for 224 glyphs
  EXPECT_TRUE(FAILED(D3DXCreateFontIndirect(&device, &good, &out)));
  EXPECT_EQ(out, nullptr);
  // Creation can fail after it has taken hold of the device, so each failure above must also undo
  // what was done until then.
  EXPECT_EQ(device.aliveTextures, 0);
  EXPECT_EQ(device.references, 1u);
}

}  // namespace
