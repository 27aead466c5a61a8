// The device's draws are held until something needs the pixels; each draw still reads the
// state, the constants, the texture and its texels, and the vertices as they were when it was
// called, whatever the program changes, locks, overwrites or releases before the pixels are read.
#include <cstring>
#include <vector>

#include "tests/platform/d3d8/conformance/probe.h"

namespace d3d8_test {
namespace {

struct TexturedVertex {
  float x, y, z, rhw;
  float u, v;
};
constexpr DWORD kTexturedFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

// A quad over [x0, x1) x [y0, y1) as a strip, the whole texture over it.
std::vector<TexturedVertex> TexturedQuad(float x0, float y0, float x1, float y1) {
  x0 -= 0.5f, y0 -= 0.5f, x1 -= 0.5f, y1 -= 0.5f;
  return {{x0, y0, 0.5f, 1, 0, 0}, {x1, y0, 0.5f, 1, 1, 0}, {x0, y1, 0.5f, 1, 0, 1}, {x1, y1, 0.5f, 1, 1, 1}};
}

class HeldDraws : public Probe {
 protected:
  // A 2 x 2 managed texture of one colour, released at the end of the test unless `keep` is false.
  IDirect3DTexture8* Texture(D3DCOLOR color, bool keep = true) {
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    Fill(texture, color);
    if (keep) held.push_back(texture);
    return texture;
  }

  static void Fill(IDirect3DTexture8* texture, D3DCOLOR color) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
      row[0] = row[1] = color;
    }
    texture->UnlockRect(0);
  }

  void SampleStageZero() {
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetVertexShader(kTexturedFvf);
  }

  void DrawQuad(float x0, float y0, float x1, float y1) {
    const std::vector<TexturedVertex> quad = TexturedQuad(x0, y0, x1, y1);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(TexturedVertex)), D3D_OK);
  }

};

TEST_F(HeldDraws, EachDrawReadsWhatItWasGivenAtItsCall) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
  SampleStageZero();
  device->BeginScene();
  // 1: a texture locked and filled anew afterwards.
  IDirect3DTexture8* relocked = Texture(kRed);
  device->SetTexture(0, relocked);
  DrawQuad(0, 0, 16, 16);
  Fill(relocked, kBlue);
  // 2: a texture whose last reference goes right after the draw.
  IDirect3DTexture8* released = Texture(kGreen, false);
  device->SetTexture(0, released);
  released->Release();  // the device's binding still holds it
  DrawQuad(16, 0, 32, 16);
  device->SetTexture(0, nullptr);
  // 3: a vertex buffer overwritten after the draw, with another stage state bound for the next.
  IDirect3DVertexBuffer8* buffer = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(TexturedVertex), 0, kTexturedFvf, D3DPOOL_MANAGED, &buffer), D3D_OK);
  held.push_back(buffer);
  const auto write = [&](const std::vector<TexturedVertex>& vertices) {
    BYTE* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(TexturedVertex));
    buffer->Unlock();
  };
  device->SetTexture(0, relocked);  // blue by now
  write(TexturedQuad(32, 0, 48, 16));
  device->SetStreamSource(0, buffer, sizeof(TexturedVertex));
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  write(TexturedQuad(0, 32, 64, 48));
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFF00);
  device->SetTexture(0, nullptr);
  device->EndScene();

  EXPECT_EQ(BackBufferPixel(8, 8), kRed);
  EXPECT_EQ(BackBufferPixel(24, 8), kGreen);
  EXPECT_EQ(BackBufferPixel(40, 8), kBlue);
  EXPECT_EQ(BackBufferPixel(8, 40), kBackground);  // where the buffer's vertices went afterwards
}

// The back buffer locked between draws shows the draws before the lock, and the draws after it
// land on what the lock saw.
TEST_F(HeldDraws, ALockBetweenDrawsSeesTheDrawsBeforeIt) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
  device->SetVertexShader(kScreenVertexFvf);
  device->BeginScene();
  const std::vector<ScreenVertex> near = ScreenQuad(0, 0, 40, 48, kRed, 0.25f);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, near.data(), sizeof(ScreenVertex)), D3D_OK);
  EXPECT_EQ(BackBufferPixel(20, 20), kRed);
  EXPECT_EQ(BackBufferPixel(50, 20), kBackground);
  const std::vector<ScreenVertex> far = ScreenQuad(20, 0, 64, 48, kGreen, 0.5f);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, far.data(), sizeof(ScreenVertex)), D3D_OK);
  device->EndScene();
  EXPECT_EQ(BackBufferPixel(30, 20), kRed);  // behind the first draw's depth
  EXPECT_EQ(BackBufferPixel(50, 20), kGreen);
}

// A texture level drawn into, sampled, drawn into again and sampled again within one frame: each
// sampling draw sees the level as it was at its call.
TEST_F(HeldDraws, ALevelRedrawnAfterItWasSampledInTheSameFrame) {
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
            D3D_OK);
  held.push_back(texture);
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device->GetRenderTarget(&backBuffer), D3D_OK);
  held.push_back(backBuffer);
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
  held.push_back(depth);
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  held.push_back(level);

  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
  device->BeginScene();
  int slot = 0;
  for (const D3DCOLOR colour : {kRed, kGreen, kBlue}) {
    ASSERT_EQ(device->SetRenderTarget(level, nullptr), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    device->SetTexture(0, nullptr);
    device->SetVertexShader(kScreenVertexFvf);
    const std::vector<ScreenVertex> quad = ScreenQuad(4, 4, 12, 12, colour);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(ScreenVertex)), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(backBuffer, depth), D3D_OK);
    device->SetTexture(0, texture);
    SampleStageZero();
    const float x = static_cast<float>(16 * slot++);
    DrawQuad(x, 0, x + 16, 16);
  }
  device->EndScene();
  EXPECT_EQ(BackBufferPixel(8, 8), kRed);
  EXPECT_EQ(BackBufferPixel(24, 8), kGreen);
  EXPECT_EQ(BackBufferPixel(40, 8), kBlue);
  EXPECT_EQ(BackBufferPixel(1, 1), kBackground);  // the level's clear, sampled
}

}  // namespace
}  // namespace d3d8_test
