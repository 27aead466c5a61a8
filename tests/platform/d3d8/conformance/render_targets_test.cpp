// Offscreen drawing: CreateRenderTarget and CreateDepthStencilSurface, SetRenderTarget and the
// two getters, a level of a render-target texture as a target. A new target takes the draws
// and clears and the viewport becomes its whole surface; a null target keeps the one bound, a
// null depth surface draws without depth. Misuse is D3DERR_INVALIDCALL with nothing bound,
// made or drawn.
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/d3d8/conformance/probe.h"

namespace d3d8_test {
namespace {

// Pretransformed vertex for D3DFVF_XYZRHW | D3DFVF_TEX1. The field order is the layout that format
// prescribes, with no diffuse colour, so a stage drawing it has to take its colour from the
// texture.
struct TexturedVertex {
  float x, y, z, rhw;
  float u, v;
};

// The two creating helpers give their reference to Hold, so tests use the returned pointers
// without releasing them. The two Current helpers return borrowed pointers, meant for comparison
// or for use while something else keeps the surface alive.
class RenderTargets : public Probe {
 protected:
  // Lockable by default, since SurfacePixel reads the result through LockRect. A failed creation
  // is recorded but does not stop the test, and Hold passes a null through without storing it.
  IDirect3DSurface8* RenderTarget(UINT width, UINT height, D3DFORMAT format = D3DFMT_A8R8G8B8,
                                  D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE, BOOL lockable = TRUE) {
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(device->CreateRenderTarget(width, height, format, samples, lockable, &surface), D3D_OK);
    return Hold(surface);
  }

  // The sample type comes before the format here, the reverse of CreateDepthStencilSurface, so
  // that tests can vary the samples and keep D24S8.
  IDirect3DSurface8* DepthSurface(UINT width, UINT height, D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE,
                                  D3DFORMAT format = D3DFMT_D24S8) {
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(device->CreateDepthStencilSurface(width, height, format, samples, &surface), D3D_OK);
    return Hold(surface);
  }

  // The getter adds a reference, which is dropped at once so that calling this inside an
  // expectation leaks nothing.
  IDirect3DSurface8* CurrentTarget() {
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(device->GetRenderTarget(&surface), D3D_OK);
    if (surface != nullptr) surface->Release();  // the device still holds it
    return surface;
  }

  // Null means that no depth surface is bound. That is accepted only together with
  // D3DERR_NOTFOUND; another error, or a pointer left set beside that code, fails the test.
  IDirect3DSurface8* CurrentDepth() {
    IDirect3DSurface8* surface = nullptr;
    HRESULT hr = device->GetDepthStencilSurface(&surface);
    EXPECT_TRUE(hr == D3D_OK || (hr == D3DERR_NOTFOUND && surface == nullptr));
    if (surface != nullptr) surface->Release();
    return surface;
  }

  // A quad at depth z over [x0, x1) x [y0, y1), drawn in a scene.
  void Quad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.5f) {
    const std::vector<ScreenVertex> quad = ScreenQuad(x0, y0, x1, y1, color, z);
    // This vertex format stays set afterwards, so a test that goes on to draw TexturedVertex data
    // must set its own format after its last Quad.
    device->SetVertexShader(kScreenVertexFvf);
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(ScreenVertex)), D3D_OK);
    device->EndScene();
  }

};

// The pixel of a lockable single-sample surface, as 0xAARRGGBB (R5G6B5 widened).
uint32_t SurfacePixel(IDirect3DSurface8* surface, int x, int y) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  D3DLOCKED_RECT locked{};
  // Locking just this pixel makes pBits point straight at it, so no pitch arithmetic is needed
  // below.
  RECT one{x, y, x + 1, y + 1};
  if (surface->LockRect(&locked, &one, D3DLOCK_READONLY) != D3D_OK) {
    ADD_FAILURE() << "surface not lockable";
    return 0xDEADBEEF;
  }
  uint32_t pixel = 0;
  if (desc.Format == D3DFMT_R5G6B5) {
    const uint32_t p = *static_cast<const uint16_t*>(locked.pBits);
    // Each channel is scaled to 0-255 with half the divisor added to round to nearest: red 31
    // gives (7905 + 15) / 31 = 255 and red 16 gives 4095 / 31 = 132. Full and empty channels come
    // back exact, so kRed, kGreen and kBlue can be expected unchanged from a 16-bit target.
    const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    pixel = 0xFF000000u | ((r * 255 + 15) / 31) << 16 | ((g * 255 + 31) / 63) << 8 | (b * 255 + 15) / 31;
  } else {
    pixel = *static_cast<const uint32_t*>(locked.pBits);
    // The X byte carries no defined alpha, so it is forced to opaque before the comparison with an
    // 0xFF colour.
    if (desc.Format == D3DFMT_X8R8G8B8) pixel |= 0xFF000000u;
  }
  // The surface must be unlocked before the test goes on, because a locked target refuses clears
  // and draws.
  surface->UnlockRect();
  return pixel;
}

TEST_F(RenderTargets, ANewDeviceDrawsIntoItsBackBufferAndAutomaticDepth) {
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  // From here the pointer serves only for an identity check; the device keeps its back buffer
  // alive.
  backBuffer->Release();
  EXPECT_EQ(CurrentTarget(), backBuffer);
  D3DSURFACE_DESC desc{};
  // An ASSERT, because the next line dereferences the result.
  ASSERT_NE(CurrentDepth(), nullptr);
  CurrentDepth()->GetDesc(&desc);
  EXPECT_EQ(desc.Format, D3DFMT_D24S8);
  EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_DEPTHSTENCIL));
}

TEST_F(RenderTargets, AnOffscreenTargetTakesTheDrawsInEveryColourFormat) {
  for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    SCOPED_TRACE(format);
    // A fresh device per format brings back the back buffer, its depth surface and the default
    // states, so no pass depends on what the last one bound. Surfaces of earlier passes remain in
    // held until TearDown.
    NewDevice();
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    IDirect3DSurface8* target = RenderTarget(32, 16, format);
    IDirect3DSurface8* depth = DepthSurface(32, 16);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(target->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, format);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 16u);
    // Gives the back buffer a known colour while it is still the target; the checks at the end of
    // the pass compare against it.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);

    ASSERT_EQ(device->SetRenderTarget(target, depth), D3D_OK);
    EXPECT_EQ(CurrentTarget(), target);
    EXPECT_EQ(CurrentDepth(), depth);
    D3DVIEWPORT8 viewport{};
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    // No SetViewport has been called: the change from the back buffer's 64 x 48 to 32 x 16 comes
    // from SetRenderTarget alone.
    EXPECT_EQ(viewport.X, 0u);
    EXPECT_EQ(viewport.Width, 32u);
    EXPECT_EQ(viewport.Height, 16u);
    // A viewport outside the new target is refused; one inside it is taken.
    D3DVIEWPORT8 wide{0, 0, 33, 16, 0.0f, 1.0f};
    // 33 is one pixel too wide for this target but would fit the 64-pixel back buffer, so the
    // refusal shows that the bound target sets the limit. The draws below still need the full
    // viewport, which the refused call must leave in place.
    EXPECT_EQ(device->SetViewport(&wide), D3DERR_INVALIDCALL);

    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0), D3D_OK);
    Quad(0, 0, 16, 16, kRed, 0.25f);
    Quad(8, 0, 24, 16, kGreen, 0.75f);  // behind the red quad where they overlap
    // Along row 8 the four samples meet red alone (x 4), the overlap (x 12), green alone (x 20)
    // and neither quad (x 28). At x 12 green at 0.75 fails against the stored 0.25 although it is
    // drawn later, which shows that the new depth surface is in use.
    EXPECT_EQ(SurfacePixel(target, 4, 8), kRed);
    EXPECT_EQ(SurfacePixel(target, 12, 8), kRed);
    EXPECT_EQ(SurfacePixel(target, 20, 8), kGreen);
    EXPECT_EQ(SurfacePixel(target, 28, 8), kBlue);
    // The back buffer saw none of it.
    EXPECT_EQ(BackBufferPixel(4, 8), kBackground);
    // The pixel above lies where the offscreen target turned red; this one lies beyond 32 x 16,
    // where only an unscaled back-buffer write could land.
    EXPECT_EQ(BackBufferPixel(40, 40), kBackground);
  }
}

TEST_F(RenderTargets, NullArgumentsKeepTheTargetOrDrawWithoutDepth) {
  // Depth testing stays enabled for the whole test, so the two halves differ only in whether a
  // depth surface is bound.
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  IDirect3DSurface8* target = RenderTarget(16, 16);
  ASSERT_EQ(device->SetRenderTarget(target, nullptr), D3D_OK);
  EXPECT_EQ(CurrentDepth(), nullptr);
  // With no depth surface the depth test is off and depth cannot be cleared.
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
  Quad(0, 0, 16, 16, kRed, 0.25f);
  // The farther quad is drawn second and wins, since nothing holds the 0.25 of the first. The same
  // pair is drawn again below with a depth surface, and there the nearer red one stays.
  Quad(0, 0, 16, 16, kGreen, 0.75f);
  EXPECT_EQ(SurfacePixel(target, 8, 8), kGreen);

  IDirect3DSurface8* depth = DepthSurface(64, 64);  // larger than the target: allowed
  ASSERT_EQ(device->SetRenderTarget(nullptr, depth), D3D_OK);
  // The null target argument must leave the 16 x 16 surface bound while the depth surface alone
  // changes.
  EXPECT_EQ(CurrentTarget(), target);
  EXPECT_EQ(CurrentDepth(), depth);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0), D3D_OK);
  Quad(0, 0, 16, 16, kRed, 0.25f);
  Quad(0, 0, 16, 16, kGreen, 0.75f);
  EXPECT_EQ(SurfacePixel(target, 8, 8), kRed);
}

TEST_F(RenderTargets, TheDeviceHoldsWhatIsBoundAndResetBindsTheBackBufferAgain) {
  // These two surfaces are not passed to Hold, because the test drops its own references below and
  // a second release in TearDown would be one too many.
  IDirect3DSurface8* target = nullptr;
  ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &target), D3D_OK);
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(device->CreateDepthStencilSurface(16, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
  ASSERT_EQ(device->SetRenderTarget(target, depth), D3D_OK);
  // Release returns the count that remains. One means that binding took exactly one reference,
  // which alone keeps the surface alive from here on.
  EXPECT_EQ(target->Release(), 1u);  // the device's reference
  EXPECT_EQ(depth->Release(), 1u);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kRed, 1.0f, 0), D3D_OK);
  // The surface is reached through the device again, and a successful clear and lock show that it
  // outlived the test's last reference.
  EXPECT_EQ(SurfacePixel(CurrentTarget(), 8, 8), kRed);

  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window);
  // Reset requires the program to have let go of its default-pool surfaces, which the releases
  // above did. It also unbinds both, so target and depth must not be used past this point.
  ASSERT_EQ(device->Reset(&parameters), D3D_OK);
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  backBuffer->Release();
  EXPECT_EQ(CurrentTarget(), backBuffer);
  ASSERT_NE(CurrentDepth(), nullptr);
  D3DSURFACE_DESC desc{};
  CurrentDepth()->GetDesc(&desc);
  // The surface bound before was D16, so D24S8 shows that the automatic depth surface is back and
  // not the old one.
  EXPECT_EQ(desc.Format, D3DFMT_D24S8);
  // While the program holds the back buffer bound as a target, Reset still finds only the
  // device's own references on it.
  ASSERT_EQ(device->Reset(&parameters), D3D_OK);
}

TEST_F(RenderTargets, ATextureLevelIsATargetTheStagesThenSample) {
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
            D3D_OK);
  Hold(texture);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(texture->GetLevelDesc(1, &desc), D3D_OK);
  EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
  // Remembered before the loop rebinds the target. The test takes no reference of its own here and
  // relies on the device keeping both surfaces while others are bound.
  IDirect3DSurface8* backBuffer = CurrentTarget();
  IDirect3DSurface8* autoDepth = CurrentDepth();
  // Level 0 red, level 1 (8 x 8, its own viewport) green.
  const D3DCOLOR colours[] = {kRed, kGreen};
  for (UINT level = 0; level < 2; ++level) {
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(surface, nullptr), D3D_OK);
    // The binding keeps the level alive, so the test's reference can go at once.
    surface->Release();
    D3DVIEWPORT8 viewport{};
    device->GetViewport(&viewport);
    // 16 >> level gives 16 for level 0 and 8 for level 1: the viewport follows the size of the
    // level, not of the texture.
    EXPECT_EQ(viewport.Width, 16u >> level);
    // Blue is neither level's final colour, so a quad that missed its level would show up when the
    // level is sampled.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
    const float size = static_cast<float>(16 >> level);
    Quad(0, 0, size, size, colours[level]);
  }
  // Also brings back the full 64 x 48 viewport. With the 8 x 8 one of level 1 still in force, the
  // second quad at x 32 would be cut away.
  ASSERT_EQ(device->SetRenderTarget(backBuffer, autoDepth), D3D_OK);
  EXPECT_EQ(CurrentTarget(), backBuffer);
  // Both levels sampled onto the back buffer: level 0 over 16 x 16 pixels, level 1 (point
  // mipmapping) over 8 x 8.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
  device->SetTexture(0, texture);
  // The first colour argument is the texture by default, so the stage outputs the texel alone.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // The default is no mipmapping, under which both quads would sample level 0 and come out red.
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
  device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
  device->BeginScene();
  for (const float size : {16.0f, 8.0f}) {
    // The half-pixel shift lines pixel centres up with texel centres, giving columns 0-15 and
    // 32-39. The first quad steps one texel per pixel and uses level 0; the second steps two, and
    // log2(2) = 1 selects level 1.
    const float x0 = size == 16.0f ? -0.5f : 31.5f, x1 = x0 + size, y0 = -0.5f, y1 = y0 + size;
    const TexturedVertex quad[] = {{x0, y0, 0.5f, 1, 0, 0}, {x1, y0, 0.5f, 1, 1, 0}, {x0, y1, 0.5f, 1, 0, 1},
                                   {x1, y1, 0.5f, 1, 1, 1}};
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)), D3D_OK);
  }
  device->EndScene();
  EXPECT_EQ(BackBufferPixel(8, 8), kRed);
  EXPECT_EQ(BackBufferPixel(36, 4), kGreen);
  // A pixel outside both quads: the levels were drawn into the texture and left no trace on the
  // back buffer.
  EXPECT_EQ(BackBufferPixel(48, 24), kBackground);
}

TEST_F(RenderTargets, ATextureDrawnIntoWhileSampledIsReadAsItWasBeforeTheDraw) {
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
            D3D_OK);
  Hold(texture);
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  // The level stays bound as the target while its own texture is set on stage 0 below; that
  // overlap is what the test is about.
  ASSERT_EQ(device->SetRenderTarget(level, nullptr), D3D_OK);
  level->Release();
  // Left half red, right half green, then drawn over mirrored from itself: each pixel takes its
  // mirror image's colour of before the draw, even where that pixel is drawn first.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
  const D3DRECT left{0, 0, 8, 16};
  // The rectangle limits the second clear to columns 0-7, leaving columns 8-15 green.
  device->Clear(1, &left, D3DCLEAR_TARGET, kRed, 1.0f, 0);
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
  // u falls from 1 to 0 across the quad, which mirrors it. Pixel 0 has u = 1 - 0.5 / 16 and reads
  // texel 15, green; pixel 15 reads texel 0, red. If the draw read its own output, pixel 0 could
  // already be green by the time pixel 15 sampled it.
  const TexturedVertex quad[] = {{-0.5f, -0.5f, 0.5f, 1, 1, 0}, {15.5f, -0.5f, 0.5f, 1, 0, 0},
                                 {-0.5f, 15.5f, 0.5f, 1, 1, 1}, {15.5f, 15.5f, 0.5f, 1, 0, 1}};
  device->BeginScene();
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)), D3D_OK);
  device->EndScene();
  device->SetTexture(0, nullptr);
  IDirect3DSurface8* drawn = CurrentTarget();
  // Columns 0 and 15 are the outer edges, 7 and 8 the two sides of the seam, so a mirror off by
  // one texel would be noticed.
  for (int y : {0, 7, 15}) {
    EXPECT_EQ(SurfacePixel(drawn, 0, y), kGreen);
    EXPECT_EQ(SurfacePixel(drawn, 7, y), kGreen);
    EXPECT_EQ(SurfacePixel(drawn, 8, y), kRed);
    EXPECT_EQ(SurfacePixel(drawn, 15, y), kRed);
  }
}

TEST_F(RenderTargets, ALevelOnlyClearedIsSampledAsItsClearColour) {
  // Larger than one of the renderer's tiles, and drawn into through a viewport in one corner only.
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(128, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
            D3D_OK);
  Hold(texture);
  IDirect3DSurface8* backBuffer = CurrentTarget();
  IDirect3DSurface8* autoDepth = CurrentDepth();
  IDirect3DSurface8* surface = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
  ASSERT_EQ(device->SetRenderTarget(surface, nullptr), D3D_OK);
  surface->Release();
  // Clear is confined to the viewport, so it has to come before SetViewport narrows that to the
  // corner; otherwise the rest of the level would never turn green.
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0), D3D_OK);
  const D3DVIEWPORT8 corner{0, 0, 8, 8, 0.0f, 1.0f};
  ASSERT_EQ(device->SetViewport(&corner), D3D_OK);
  Quad(0, 0, 8, 8, kRed);
  // Rebinding resets the viewport to the whole back buffer, which the clear and the full-size quad
  // below need.
  ASSERT_EQ(device->SetRenderTarget(backBuffer, autoDepth), D3D_OK);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
  device->BeginScene();
  // The whole level over the whole back buffer, point-sampled.
  const float x1 = kWidth - 0.5f, y1 = kHeight - 0.5f;
  // 128 texels over 64 x 48 pixels make 2 texels per pixel across and 8/3 down, so the red 8 x 8
  // corner shrinks to columns 0-3 and rows 0-2. Pixel (1, 1) falls inside it; (40, 30) reads
  // around texel (81, 81) and (60, 5) around (121, 14), both outside.
  const TexturedVertex quad[] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0}, {x1, -0.5f, 0.5f, 1, 1, 0},
                                 {-0.5f, y1, 0.5f, 1, 0, 1}, {x1, y1, 0.5f, 1, 1, 1}};
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)), D3D_OK);
  device->EndScene();
  EXPECT_EQ(BackBufferPixel(1, 1), kRed);
  EXPECT_EQ(BackBufferPixel(40, 30), kGreen);  // texels of tiles no draw reached
  EXPECT_EQ(BackBufferPixel(60, 5), kGreen);
}

TEST_F(RenderTargets, LockingFollowsTheLockableFlagAndTheSamples) {
  IDirect3DSurface8* lockable = RenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE);
  IDirect3DSurface8* unlockable = RenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, FALSE);
  // Asks for a lockable surface and is created, yet its LockRect is refused below: the samples
  // rule out locking whatever the flag says.
  IDirect3DSurface8* multisampled = RenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, TRUE);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(lockable->LockRect(&locked, nullptr, 0), D3D_OK);
  // 8 pixels of 4 bytes each, with no padding at the end of a row.
  EXPECT_EQ(locked.Pitch, 32);
  EXPECT_EQ(lockable->UnlockRect(), D3D_OK);
  EXPECT_EQ(unlockable->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(multisampled->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(multisampled->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
  // Draws are refused while the bound target is locked.
  ASSERT_EQ(device->SetRenderTarget(lockable, nullptr), D3D_OK);
  // The same surface is now both bound and locked, and it must stay locked until the refused call
  // has been made.
  ASSERT_EQ(lockable->LockRect(&locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(lockable->UnlockRect(), D3D_OK);
}

TEST_F(RenderTargets, CreationMisuseIsRefusedAndMakesNothing) {
  // Each case makes its object through a typed pointer set to garbage first and hands it back.
  auto target = [&](UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples) {
    // The arguments are captured by copy because this inner function runs later, in the loop, when
    // the outer call and its parameters are gone.
    return [=, this](IUnknown** made) {
      // The garbage value is never dereferenced. A creation that failed without writing its out
      // pointer would hand 0x1 back, and the null check in the loop would catch it.
      auto* surface = reinterpret_cast<IDirect3DSurface8*>(0x1);
      HRESULT hr = device->CreateRenderTarget(width, height, format, samples, FALSE, &surface);
      *made = surface;
      return hr;
    };
  };
  auto depth = [&](UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples) {
    return [=, this](IUnknown** made) {
      auto* surface = reinterpret_cast<IDirect3DSurface8*>(0x1);
      HRESULT hr = device->CreateDepthStencilSurface(width, height, format, samples, &surface);
      *made = surface;
      return hr;
    };
  };
  // Usage, size and level count are fixed and valid, so a refusal can come only from the format or
  // the pool.
  auto texture = [&](D3DFORMAT format, D3DPOOL pool) {
    return [=, this](IUnknown** made) {
      auto* created = reinterpret_cast<IDirect3DTexture8*>(0x1);
      HRESULT hr = device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, format, pool, &created);
      *made = created;
      return hr;
    };
  };
  // The enumeration has 0 for none and then 2 to 16 samples, so 1 and 17 are the nearest values
  // outside it and need a cast.
  const auto one = static_cast<D3DMULTISAMPLE_TYPE>(1), seventeen = static_cast<D3DMULTISAMPLE_TYPE>(17);
  // The three helpers return functions of different types; std::function lets them share one
  // table. Building the table creates nothing, as each creation runs only when the loop calls it.
  const struct {
    std::string name;
    std::function<HRESULT(IUnknown**)> create;
  } cases[] = {
      {"target of width 0", target(0, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE)},
      {"target of height 0", target(8, 0, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE)},
      {"target too large", target(100000, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE)},
      {"target in a depth format", target(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE)},
      {"target in no format", target(8, 8, D3DFMT_UNKNOWN, D3DMULTISAMPLE_NONE)},
      {"target of 1 sample", target(8, 8, D3DFMT_A8R8G8B8, one)},
      {"target of 17 samples", target(8, 8, D3DFMT_A8R8G8B8, seventeen)},
      {"depth of width 0", depth(0, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE)},
      {"depth too large", depth(8, 100000, D3DFMT_D24S8, D3DMULTISAMPLE_NONE)},
      {"depth in a colour format", depth(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE)},
      {"depth of 17 samples", depth(8, 8, D3DFMT_D16, seventeen)},
      {"render-target texture in the managed pool", texture(D3DFMT_A8R8G8B8, D3DPOOL_MANAGED)},
      {"render-target texture in system memory", texture(D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM)},
      {"render-target texture in no format", texture(D3DFMT_UNKNOWN, D3DPOOL_DEFAULT)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IUnknown* made = nullptr;
    EXPECT_EQ(c.create(&made), D3DERR_INVALIDCALL);
    // made started as null, but create overwrites it even on failure, so this checks what the
    // device wrote.
    EXPECT_EQ(made, nullptr);
  }
  // A null out pointer cannot go through the table, whose functions supply a pointer of their own.
  // The other arguments are valid, so the null is the only reason to refuse.
  EXPECT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->GetRenderTarget(nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->GetDepthStencilSurface(nullptr), D3DERR_INVALIDCALL);
}

TEST_F(RenderTargets, BindingMisuseIsRefusedAndBindsNothing) {
  IDirect3DSurface8* target = RenderTarget(32, 32);
  IDirect3DSurface8* depth = DepthSurface(32, 32);
  // Only the width falls short and the height matches, so one dimension that is too small must be
  // enough for a refusal.
  IDirect3DSurface8* smallDepth = DepthSurface(16, 32);
  IDirect3DSurface8* multisampledTarget = RenderTarget(32, 32, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_2_SAMPLES, FALSE);
  IDirect3DSurface8* multisampledDepth = DepthSurface(32, 32, D3DMULTISAMPLE_2_SAMPLES);
  IDirect3DSurface8* image = nullptr;
  ASSERT_EQ(device->CreateImageSurface(32, 32, D3DFMT_A8R8G8B8, &image), D3D_OK);
  Hold(image);
  IDirect3DTexture8* plainTexture = nullptr;
  ASSERT_EQ(device->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &plainTexture), D3D_OK);
  Hold(plainTexture);
  IDirect3DSurface8* plainLevel = nullptr;
  ASSERT_EQ(plainTexture->GetSurfaceLevel(0, &plainLevel), D3D_OK);
  // Still used in the table below: a level lives as long as its texture, which Hold keeps until
  // TearDown.
  plainLevel->Release();
  // Surfaces of another device.
  IDirect3DDevice8* first = device;
  // MakeDevice leaves its device in this member, so the first one is set aside and put back
  // afterwards. NewDevice would not do, as it releases the device it replaces.
  device = nullptr;
  MakeDevice(kWidth, kHeight);
  IDirect3DDevice8* other = device;
  // Must come before the table and the loop: the helpers and the calls below go through this
  // member and have to reach the first device.
  device = first;
  IDirect3DSurface8* otherTarget = nullptr;
  ASSERT_EQ(other->CreateRenderTarget(32, 32, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &otherTarget), D3D_OK);
  IDirect3DSurface8* otherDepth = nullptr;
  ASSERT_EQ(other->CreateDepthStencilSurface(32, 32, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &otherDepth), D3D_OK);
  // TearDown releases held objects in the order they were added, so the second device's surfaces
  // go before the device itself.
  Hold(otherTarget);
  Hold(otherDepth);
  Hold(other);

  struct Case {
    std::string name;
    IDirect3DSurface8* target;
    IDirect3DSurface8* depth;
  };
  // Surfaces are 32 x 32 throughout, except in the row about the smaller depth surface, so no
  // other refusal can be blamed on size.
  const Case cases[] = {
      {"an image surface as the target", image, depth},
      {"a plain texture's level as the target", plainLevel, depth},
      {"a depth surface as the target", depth, nullptr},
      {"a render target as the depth surface", target, target},
      {"an image surface as the depth surface", target, image},
      {"a depth surface smaller than the target", target, smallDepth},
      {"a multisampled depth surface for a single-sample target", target, multisampledDepth},
      {"a single-sample depth surface for a multisampled target", multisampledTarget, depth},
      {"another device's target", otherTarget, depth},
      {"another device's depth surface", target, otherDepth},
  };
  IDirect3DSurface8* backBuffer = CurrentTarget();
  IDirect3DSurface8* autoDepth = CurrentDepth();
  // Differs from the default on purpose. A successful SetRenderTarget resets the viewport to the
  // whole surface, so finding X 2 and Width 20 after each refusal shows that the call changed
  // nothing, not even the viewport.
  D3DVIEWPORT8 viewport{2, 2, 20, 20, 0.0f, 1.0f};
  ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(device->SetRenderTarget(c.target, c.depth), D3DERR_INVALIDCALL);
    EXPECT_EQ(CurrentTarget(), backBuffer);
    EXPECT_EQ(CurrentDepth(), autoDepth);
    D3DVIEWPORT8 now{};
    device->GetViewport(&now);
    EXPECT_EQ(now.X, 2u);
    EXPECT_EQ(now.Width, 20u);
  }
  // The multisampled pair binds.
  EXPECT_EQ(device->SetRenderTarget(multisampledTarget, multisampledDepth), D3D_OK);
  // Both surfaces were refused above beside single-sample partners, so their success together puts
  // those refusals down to the mismatch and not to the surfaces.
  EXPECT_EQ(CurrentTarget(), multisampledTarget);
}

}  // namespace
}  // namespace d3d8_test
