// ID3DXFont: a face matched through fontconfig, its glyphs cached in one texture at creation, and
// text drawn as pre-transformed, pixel-aligned quads through the device's public interface, so it
// lands in every sample of a multisampled target like any other triangle.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/font_atlas.h"
#include "platform/d3dx8/font_layout.h"
#include "platform/d3dx8/font_state.h"
#include "platform/text/text.h"

namespace d3dx {
namespace {

// Beyond this many pixels the 224 glyphs could not share one texture of kMaxAtlasSize: such
// requests are refused before anything is rasterised.
constexpr int kMaxFontHeight = 512;
constexpr DWORD kMaxAtlasSize = 4096;
// Quads per DrawPrimitiveUP; longer texts go in several batches from the same fixed array.
constexpr int kBatchQuads = 256;

struct FontVertex {
  float x, y, z, rhw;
  D3DCOLOR colour;
  float u, v;
};
static_assert(sizeof(FontVertex) == 28, "matches kFontFVF");

class Font final : public ID3DXFont, private GlyphSink {
 public:
  Font(IDirect3DDevice8* device, const LOGFONTA& logFont, IDirect3DTexture8* texture,
       std::unique_ptr<GlyphAtlas> atlas)
      : device_(device), logFont_(logFont), texture_(texture), atlas_(std::move(atlas)) {
    device_->AddRef();
  }

  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetDevice(IDirect3DDevice8** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
  }

  HRESULT GetLogFont(LOGFONTA* logFont) override {
    if (!logFont) return D3DERR_INVALIDCALL;
    *logFont = logFont_;
    return D3D_OK;
  }

  HRESULT Begin() override {
    if (begun_) return D3DERR_INVALIDCALL;
    snapshot_.Capture(device_);
    ApplyFontState(device_, texture_);
    begun_ = true;
    return D3D_OK;
  }

  HRESULT End() override {
    if (!begun_) return D3DERR_INVALIDCALL;
    snapshot_.Restore(device_);
    begun_ = false;
    return D3D_OK;
  }

  INT DrawTextA(LPCSTR string, INT count, LPRECT rect, DWORD format, D3DCOLOR color) override {
    if (!string || !rect) return 0;
    // A count never reads past the terminating zero.
    const size_t limit = count < 0 ? SIZE_MAX : static_cast<size_t>(count);
    const int length = static_cast<int>(std::min<size_t>(strnlen(string, limit), INT32_MAX));
    if (length == 0) return 0;

    if (format & DT_CALCRECT) {
      RECT bounds;
      const int height = LayOutText(*atlas_, string, length, *rect, format, *rect, nullptr, &bounds);
      *rect = bounds;
      return height;
    }

    const bool ownState = !begun_;
    if (ownState) {
      snapshot_.Capture(device_);
      ApplyFontState(device_, texture_);
    }
    D3DVIEWPORT8 viewport;
    RECT clip = {0, 0, 0x7FFFFFFF, 0x7FFFFFFF};
    if (SUCCEEDED(device_->GetViewport(&viewport))) {
      clip = {static_cast<LONG>(viewport.X), static_cast<LONG>(viewport.Y),
              static_cast<LONG>(viewport.X + viewport.Width), static_cast<LONG>(viewport.Y + viewport.Height)};
    }
    colour_ = color;
    queued_ = 0;
    drawFailed_ = false;
    const int height = LayOutText(*atlas_, string, length, *rect, format, clip, this, nullptr);
    Flush();
    if (ownState) snapshot_.Restore(device_);
    return drawFailed_ ? 0 : height;
  }

  HRESULT OnLostDevice() override { return D3D_OK; }  // the atlas is managed: it survives a reset
  HRESULT OnResetDevice() override { return D3D_OK; }

 private:
  ~Font() override {
    if (begun_) snapshot_.Restore(device_);
    texture_->Release();
    device_->Release();
  }

  // Two triangles per quad; pixel (px, py) spans px - 0.5 .. px + 0.5, so a quad from x0 - 0.5 to
  // x1 - 0.5 covers exactly pixels x0 .. x1 - 1, and each pixel centre samples one texel centre.
  void Add(const GlyphQuad& q) override {
    if (queued_ == kBatchQuads) Flush();
    const float inverseWidth = 1.0f / static_cast<float>(atlas_->width);
    const float inverseHeight = 1.0f / static_cast<float>(atlas_->height);
    const float left = q.x0 - 0.5f, right = q.x1 - 0.5f, top = q.y0 - 0.5f, bottom = q.y1 - 0.5f;
    const float u0 = q.u * inverseWidth, u1 = (q.u + q.x1 - q.x0) * inverseWidth;
    const float v0 = q.v * inverseHeight, v1 = (q.v + q.y1 - q.y0) * inverseHeight;
    FontVertex* v = &vertices_[queued_ * 6];
    const FontVertex topLeft = {left, top, 0, 1, colour_, u0, v0};
    const FontVertex topRight = {right, top, 0, 1, colour_, u1, v0};
    const FontVertex bottomLeft = {left, bottom, 0, 1, colour_, u0, v1};
    const FontVertex bottomRight = {right, bottom, 0, 1, colour_, u1, v1};
    v[0] = topLeft;
    v[1] = topRight;
    v[2] = bottomLeft;
    v[3] = topRight;
    v[4] = bottomRight;
    v[5] = bottomLeft;
    ++queued_;
  }

  void Flush() {
    if (queued_ == 0) return;
    if (FAILED(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, queued_ * 2, vertices_, sizeof(FontVertex)))) {
      drawFailed_ = true;
    }
    queued_ = 0;
  }

  std::atomic<ULONG> references_{1};
  IDirect3DDevice8* const device_;
  const LOGFONTA logFont_;
  IDirect3DTexture8* const texture_;
  const std::unique_ptr<GlyphAtlas> atlas_;
  FontStateSnapshot snapshot_;
  bool begun_ = false;
  // The batch being built, allocated with the font so that drawing never allocates.
  FontVertex vertices_[kBatchQuads * 6];
  int queued_ = 0;
  D3DCOLOR colour_ = 0;
  bool drawFailed_ = false;
};

// LOGFONT to a face request: the face name first (fontconfig adds its metric-compatible
// substitutes), a generic family when there is none.
bool MakeRequest(const LOGFONTA& logFont, text::FaceRequest* request) {
  const int64_t height = logFont.lfHeight;
  if (height < -kMaxFontHeight || height > kMaxFontHeight) return false;
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, logFont.lfFaceName, LF_FACESIZE);
  request->families = face;
  if (request->families.empty()) {
    request->families = (logFont.lfPitchAndFamily & 3) == FIXED_PITCH ? "monospace" : "sans-serif";
  }
  request->weight = logFont.lfWeight <= 0 ? FW_NORMAL : static_cast<int>(logFont.lfWeight);
  request->italic = logFont.lfItalic != 0;
  // Negative: the em height; positive: ascent + descent; 0: the text module's default size.
  if (height < 0) request->pixelHeight = static_cast<int>(-height);
  if (height > 0) request->cellHeight = static_cast<int>(height);
  request->antialiased = logFont.lfQuality != NONANTIALIASED_QUALITY;
  return true;
}

// A managed A8R8G8B8 texture holding the atlas.
HRESULT CreateAtlasTexture(IDirect3DDevice8* device, const GlyphAtlas& atlas, IDirect3DTexture8** texture) {
  IDirect3DTexture8* created = nullptr;
  HRESULT hr = device->CreateTexture(atlas.width, atlas.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &created);
  if (FAILED(hr)) return hr;
  if (!created) return E_FAIL;
  D3DLOCKED_RECT locked;
  hr = created->LockRect(0, &locked, nullptr, 0);
  if (SUCCEEDED(hr) && !locked.pBits) hr = E_FAIL;
  if (FAILED(hr)) {
    created->Release();
    return hr;
  }
  for (int y = 0; y < atlas.height; ++y) {
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch,
                atlas.texels.data() + static_cast<size_t>(y) * atlas.width, atlas.width * sizeof(uint32_t));
  }
  created->UnlockRect(0);
  *texture = created;
  return D3D_OK;
}

}  // namespace
}  // namespace d3dx

HRESULT D3DXCreateFontIndirect(IDirect3DDevice8* device, const LOGFONTA* logFont, ID3DXFont** font) try {
  if (font) *font = nullptr;
  if (!device || !logFont || !font) return D3DERR_INVALIDCALL;
  text::FaceRequest request;
  if (!d3dx::MakeRequest(*logFont, &request)) return D3DERR_INVALIDCALL;
  std::unique_ptr<text::Face> face = text::OpenFace(request);
  if (!face) return E_FAIL;

  // The atlas may be as large as the device's textures, up to a size no sensible font needs.
  DWORD maxSize = d3dx::kMaxAtlasSize;
  D3DCAPS8 caps;
  if (SUCCEEDED(device->GetDeviceCaps(&caps))) {
    maxSize = std::min({maxSize, caps.MaxTextureWidth, caps.MaxTextureHeight});
  }
  auto atlas = std::make_unique<d3dx::GlyphAtlas>();
  if (!d3dx::BuildGlyphAtlas(*face, static_cast<int>(maxSize), atlas.get())) return D3DERR_INVALIDCALL;

  IDirect3DTexture8* texture = nullptr;
  const HRESULT hr = d3dx::CreateAtlasTexture(device, *atlas, &texture);
  if (FAILED(hr)) return hr;
  atlas->texels.clear();  // the texture holds them now
  atlas->texels.shrink_to_fit();
  d3dx::Font* created = new (std::nothrow) d3dx::Font(device, *logFont, texture, std::move(atlas));
  if (!created) {
    texture->Release();
    return E_OUTOFMEMORY;
  }
  *font = created;
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}
