// Running out of memory inside a Direct3D call: the call fails with its result (E_OUTOFMEMORY
// where it has no more specific one), or works when it takes no memory; nothing throws through
// the interface, a frame that a draw could not finish is dropped by Present, and once memory is
// back the same device draws and presents again. The memory runs out through the test
// executable's own operator new.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/platform/d3d8/api/device_fixture.h"
#include "tests/support/failing_new.h"

namespace d3d8_test {
namespace {

using testsupport::FailingAllocations;

// Both colours are opaque, and ExpectFrameShown compares window pixels with them in all 32 bits.
constexpr D3DCOLOR kBackground = 0xFF102030;
constexpr D3DCOLOR kRed = 0xFFFF0000;

// The cases of the table below reach the device, its window and the Direct3D object.
class OutOfMemoryTest : public DeviceTest {
 public:
  using DeviceTest::device;
  using DeviceTest::window;
  using HeadlessTest::direct3d;
  using HeadlessTest::MakeWindow;

  // Each test starts with a 64 by 48 device that is ready to draw. These sizes matter below:
  // Frame() fills exactly the left half, and the extra targets match them.
  void SetUp() override {
    DeviceTest::SetUp();
    MakeDevice(64, 48);
    UseScreenVertices();
  }

  // The stage passes the vertex colour through unchanged, so a drawn pixel can be compared with
  // the colour in its vertices. The parameterized test calls this again before its last frame,
  // because a case may have changed the vertex format or the cull mode.
  void UseScreenVertices() {
    device->SetVertexShader(kScreenVertexFvf);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  }

  // A whole frame: the background, a red quad over the left half, presented.
  HRESULT Frame() {
    // The results before Present are not returned: a draw that could not finish shows up as a
    // failing Present. Call Frame() with memory available, since the quad is a vector.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    // The quad spans x from 0 to 32 of 64 and the full height of 48, leaving the right half to the
    // background.
    const std::vector<ScreenVertex> quad = ScreenQuad(0, 0, 32, 48, kRed);
    device->BeginScene();
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(ScreenVertex));
    device->EndScene();
    return device->Present(nullptr, nullptr, nullptr, nullptr);
  }

  void TearDown() override {
    // A case fills just the members it needs, so the rest are null and skipped. The references go
    // before the base class tears down its own state.
    const std::initializer_list<IUnknown*> made = {image, backBuffer, autoDepth, target, depth, source, destination};
    for (IUnknown* resource : made) {
      if (resource != nullptr) resource->Release();
    }
    DeviceTest::TearDown();
  }

  HWND spare = nullptr;                // a second window, for a second device
  // Kept in the fixture because a vector built inside a case's call would itself be refused
  // memory.
  std::vector<ScreenVertex> vertices;  // made before the memory runs out
  // Made before the memory runs out, released after the test.
  IDirect3DSurface8* image = nullptr;
  // Besides holding the reference, a non-null value tells the parameterized test that MakeTargets
  // ran and that the original targets must be bound again.
  IDirect3DSurface8* backBuffer = nullptr;
  IDirect3DSurface8* autoDepth = nullptr;
  IDirect3DSurface8* target = nullptr;
  IDirect3DSurface8* depth = nullptr;
  IDirect3DTexture8* source = nullptr;
  IDirect3DTexture8* destination = nullptr;
  DWORD shader = 0;

  // The window shows the frame Frame() draws.
  void ExpectFrameShown() {
    int width = 0, height = 0;
    const std::vector<uint32_t> shown = win32::headless::WindowPixels(window, &width, &height);
    // The size is checked before any indexing, and the ASSERT leaves the function, so a missing or
    // short picture cannot be read out of bounds.
    ASSERT_EQ(shown.size(), static_cast<size_t>(width) * height);
    ASSERT_GT(width, 40);
    // Samples the middle row, 3 pixels in from each side and far from the colour boundary in the
    // middle. For a 64 by 48 window these are indices 24 * 64 + 3 = 1539 and 24 * 64 + 61 = 1597.
    EXPECT_EQ(shown[static_cast<size_t>(height / 2) * width + 3], kRed);
    EXPECT_EQ(shown[static_cast<size_t>(height / 2) * width + width - 3], kBackground);
  }
};

// Many small triangles of one winding: more setup chunks than one, so that workers set some up.
std::vector<ScreenVertex> ManyTriangles() {
  std::vector<ScreenVertex> vertices;
  for (int i = 0; i < 900; ++i) {
    // The corners stay inside the 64 by 48 target: x reaches at most 59 + 3 = 62 and y at most 44
    // + 3 = 47. The 900 triangles give 2700 vertices.
    const float x = static_cast<float>(i % 60), y = static_cast<float>(i % 45);
    vertices.push_back({x, y, 0.5f, 1, 0xFF00FF00});
    // Going right and then down is clockwise on a screen whose y grows downward, so D3DCULL_CW
    // rejects every one of these triangles.
    vertices.push_back({x + 3, y, 0.5f, 1, 0xFF00FF00});
    vertices.push_back({x, y + 3, 0.5f, 1, 0xFF00FF00});
  }
  return vertices;
}

// One row of the table: what to set up, the single call to make under shortage, and what must come
// of it.
struct Shortage {
  const char* name;
  // May be empty, so the test checks it before calling.
  std::function<void(OutOfMemoryTest&)> prepare;  // with memory
  // The test's own allocations fail here too, so a call works from stack variables and from what
  // prepare stored in the fixture.
  std::function<HRESULT(OutOfMemoryTest&)> call;  // without
  HRESULT result;          // what the call returns; D3D_OK: it takes no memory
  bool dropsFrame = false;  // Present of the frame the call was part of fails too
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const Shortage& shortage, std::ostream* out) { *out << shortage.name; }

class MemoryShortage : public OutOfMemoryTest, public testing::WithParamInterface<Shortage> {};

// Prepares with memory, makes one call without, then checks the result, whether memory was really
// refused, and that the device still draws and presents a correct frame afterwards.
TEST_P(MemoryShortage, TheCallGivesItsResultAndTheNextFrameIsWhole) {
  const Shortage& shortage = GetParam();
  if (shortage.prepare) shortage.prepare(*this);
  HRESULT result = D3D_OK;
  size_t refused = 0;
  {
    // The shortage lasts just for this block. The result and the number of refusals are copied
    // out, so that the checks, whose failure messages need memory, run after it has ended.
    FailingAllocations shortageOfMemory;
    result = shortage.call(*this);
    refused = shortageOfMemory.Refused();
  }
  EXPECT_EQ(result, shortage.result);
  if (shortage.result == D3D_OK) {
    // The right result is not enough for these cases: a call that asked for memory, was refused
    // and coped would still break the promise that it takes none.
    EXPECT_EQ(refused, 0u) << "the call wanted memory";
  } else {
    EXPECT_GT(refused, 0u) << "the call took no memory: the case shows nothing";
  }
  if (shortage.dropsFrame) {
    // The prepare step of these cases opened a scene and left it open for the draw. It is closed
    // here so that Present is tried on a finished scene.
    device->EndScene();
    // Memory is back by now, so this failure comes from the earlier draw, which the frame must
    // remember. The Frame() below must then succeed, so the failure may not outlast this one
    // Present.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), E_OUTOFMEMORY) << "an unfinished frame is shown";
  }
  // A case may leave its own target bound. Without this the last frame would be drawn there and
  // not reach the window.
  if (backBuffer != nullptr) ASSERT_EQ(device->SetRenderTarget(backBuffer, autoDepth), D3D_OK);
  UseScreenVertices();
  ASSERT_EQ(Frame(), D3D_OK);
  ExpectFrameShown();
}

D3DLIGHT8 WhiteLight() {
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  // The other fields stay zero from the initializer; a directional light needs a direction that is
  // not zero.
  light.Diffuse = {1, 1, 1, 1};
  light.Direction = {0, 0, 1};
  return light;
}

// Stream 0 feeds register 0 with three floats. The declaration is 3 tokens long, which fits the 8
// token buffer of the case that reads it back.
const DWORD kPositionDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};

// Returns void because the ASSERT macros need it. The two getters add references, which TearDown
// gives back together with the created surfaces.
void MakeTargets(OutOfMemoryTest& t) {
  ASSERT_EQ(t.device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &t.backBuffer), D3D_OK);
  ASSERT_EQ(t.device->GetDepthStencilSurface(&t.autoDepth), D3D_OK);
  // The target and the depth surface have the device's 64 by 48 size, so they can be bound as a
  // pair.
  ASSERT_EQ(t.device->CreateRenderTarget(64, 48, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &t.target), D3D_OK);
  ASSERT_EQ(t.device->CreateDepthStencilSurface(64, 48, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &t.depth), D3D_OK);
  ASSERT_EQ(t.device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);  // waits on the back buffer
}

void MakeShader(OutOfMemoryTest& t) {
  // The null function makes this a declaration for the fixed pipeline, without shader code.
  ASSERT_EQ(t.device->CreateVertexShader(kPositionDeclaration, nullptr, &t.shader, 0), D3D_OK);
}

// Each row gives name, prepare, call, expected result and, where the draw fails, true for
// dropsFrame. The name becomes part of the test's name, so it must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Calls, MemoryShortage,
    testing::Values(
        Shortage{"FirstPresentKeepsACopyOfTheFrame",
                 [](OutOfMemoryTest& t) { t.device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0); },
                 [](OutOfMemoryTest& t) { return t.device->Present(nullptr, nullptr, nullptr, nullptr); },
                 E_OUTOFMEMORY},
        Shortage{"PresentIntoAClientAreaOfAnotherSize",
                 [](OutOfMemoryTest& t) {
                   // A successful Present first takes the memory for the old size, so that what
                   // fails later is the Present after the resize and not the first one.
                   ASSERT_EQ(t.Frame(), D3D_OK);
                   MoveWindow(t.window, 0, 0, 96, 72, TRUE);
                 },
                 [](OutOfMemoryTest& t) { return t.device->Present(nullptr, nullptr, nullptr, nullptr); },
                 E_OUTOFMEMORY},
        Shortage{"DrawOfMoreVerticesThanBefore",
                 [](OutOfMemoryTest& t) {
                   t.vertices = ScreenQuad(0, 0, 64, 48, kRed);
                   // The scene stays open on purpose: the call draws into it, and the test ends it
                   // because dropsFrame is set.
                   t.device->BeginScene();
                 },
                 [](OutOfMemoryTest& t) {
                   return t.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, t.vertices.data(), sizeof(ScreenVertex));
                 },
                 E_OUTOFMEMORY, true},
        Shortage{"IndexedDrawOfMoreIndicesThanBefore",
                 [](OutOfMemoryTest& t) {
                   t.vertices = ScreenQuad(0, 0, 64, 48, kRed);
                   t.device->BeginScene();
                 },
                 [](OutOfMemoryTest& t) {
                   // An array on the stack needs no memory from operator new. Two triangles use 2
                   // * 3 = 6 indices, covering vertices 0 to 5.
                   const uint16_t indices[] = {0, 1, 2, 3, 4, 5};
                   return t.device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 6, 2, indices, D3DFMT_INDEX16,
                                                           t.vertices.data(), sizeof(ScreenVertex));
                 },
                 E_OUTOFMEMORY, true},
        // The same draw first facing away, so that only the triangles and their tile lists grow,
        // on whichever thread sets the triangles up.
        Shortage{"DrawWhoseTrianglesGrowTheTileLists",
                 [](OutOfMemoryTest& t) {
                   // The culled draw makes room for all 2700 vertices but yields no triangles.
                   // With culling off, the same draw must then find room for 900 triangles.
                   t.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
                   t.device->BeginScene();
                   t.vertices = ManyTriangles();
                   ASSERT_EQ(t.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 900, t.vertices.data(), sizeof(ScreenVertex)),
                             D3D_OK);
                   t.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
                 },
                 [](OutOfMemoryTest& t) {
                   return t.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 900, t.vertices.data(), sizeof(ScreenVertex));
                 },
                 E_OUTOFMEMORY, true},
        // Memory runs out for a draw while the frame holds another: the frame is dropped whole.
        Shortage{"DrawAfterAnotherHeldInTheFrame",
                 [](OutOfMemoryTest& t) {
                   t.device->BeginScene();
                   // This vector is gone once prepare returns, while its draw still waits in the
                   // frame. That works because DrawPrimitiveUP needs the caller's vertices no
                   // longer than the call itself.
                   const std::vector<ScreenVertex> quad = ScreenQuad(0, 0, 64, 48, kRed);
                   ASSERT_EQ(t.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(ScreenVertex)),
                             D3D_OK);
                   // The frame has had room for 6 vertices so far; the next draw brings 2700.
                   t.vertices = ManyTriangles();
                 },
                 [](OutOfMemoryTest& t) {
                   return t.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 900, t.vertices.data(), sizeof(ScreenVertex));
                 },
                 E_OUTOFMEMORY, true},
        Shortage{"SetLightAtANewIndex", nullptr,
                 [](OutOfMemoryTest& t) {
                   const D3DLIGHT8 light = WhiteLight();
                   // Nothing has set index 7 on this device, so the light needs a new entry. The
                   // light itself is on the stack.
                   return t.device->SetLight(7, &light);
                 },
                 E_OUTOFMEMORY},
        Shortage{"LightEnableOfAnIndexNeverSet", nullptr,
                 [](OutOfMemoryTest& t) { return t.device->LightEnable(3, TRUE); }, E_OUTOFMEMORY},
        Shortage{"SetVertexShaderWithAVertexFormat", nullptr,
                 [](OutOfMemoryTest& t) { return t.device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL); },
                 E_OUTOFMEMORY},
        Shortage{"CreateVertexShader", nullptr,
                 [](OutOfMemoryTest& t) {
                   DWORD handle = 0;
                   return t.device->CreateVertexShader(kPositionDeclaration, nullptr, &handle, 0);
                 },
                 E_OUTOFMEMORY},
        Shortage{"CreateTexture", nullptr,
                 [](OutOfMemoryTest& t) {
                   IDirect3DTexture8* texture = nullptr;
                   HRESULT hr = t.device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
                   // The pointer starts as null, so this shows that a failed create hands out no
                   // half-made object. The other create cases check the same.
                   EXPECT_EQ(texture, nullptr);
                   return hr;
                 },
                 E_OUTOFMEMORY},
        Shortage{"CreateVertexBufferWithAVertexFormat", nullptr,
                 [](OutOfMemoryTest& t) {
                   IDirect3DVertexBuffer8* buffer = nullptr;
                   HRESULT hr = t.device->CreateVertexBuffer(240, 0, kScreenVertexFvf, D3DPOOL_MANAGED, &buffer);
                   EXPECT_EQ(buffer, nullptr);
                   return hr;
                 },
                 E_OUTOFMEMORY},
        Shortage{"CreateIndexBuffer", nullptr,
                 [](OutOfMemoryTest& t) {
                   IDirect3DIndexBuffer8* buffer = nullptr;
                   // This case and the surface cases below expect D3DERR_OUTOFVIDEOMEMORY, while
                   // CreateTexture and CreateVertexBuffer expect E_OUTOFMEMORY. Code that turns a
                   // refusal into a result must keep the two apart.
                   HRESULT hr = t.device->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &buffer);
                   EXPECT_EQ(buffer, nullptr);
                   return hr;
                 },
                 D3DERR_OUTOFVIDEOMEMORY},
        Shortage{"CreateImageSurface", nullptr,
                 [](OutOfMemoryTest& t) {
                   IDirect3DSurface8* surface = nullptr;
                   HRESULT hr = t.device->CreateImageSurface(64, 48, D3DFMT_A8R8G8B8, &surface);
                   EXPECT_EQ(surface, nullptr);
                   return hr;
                 },
                 D3DERR_OUTOFVIDEOMEMORY},
        Shortage{"CreateRenderTarget", nullptr,
                 [](OutOfMemoryTest& t) {
                   IDirect3DSurface8* surface = nullptr;
                   HRESULT hr =
                       t.device->CreateRenderTarget(64, 48, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, FALSE, &surface);
                   EXPECT_EQ(surface, nullptr);
                   return hr;
                 },
                 D3DERR_OUTOFVIDEOMEMORY},
        Shortage{"CreateDepthStencilSurface", nullptr,
                 [](OutOfMemoryTest& t) {
                   IDirect3DSurface8* surface = nullptr;
                   HRESULT hr =
                       t.device->CreateDepthStencilSurface(64, 48, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &surface);
                   EXPECT_EQ(surface, nullptr);
                   return hr;
                 },
                 D3DERR_OUTOFVIDEOMEMORY},
        // A copy takes a row of scratch (for converting or resolving) before any pixel moves.
        Shortage{"CopyRectsIntoAnotherFormat",
                 [](OutOfMemoryTest& t) {
                   MakeTargets(t);
                   // The image has the size of the back buffer, so the copy without rectangles
                   // covers all of it, and its 16 bit format forces a conversion.
                   ASSERT_EQ(t.device->CreateImageSurface(64, 48, D3DFMT_R5G6B5, &t.image), D3D_OK);
                 },
                 [](OutOfMemoryTest& t) { return t.device->CopyRects(t.backBuffer, nullptr, 0, t.image, nullptr); },
                 E_OUTOFMEMORY},
        // Calls that bind, query, or copy between textures of one format take no memory: they
        // work while none is to be had.
        Shortage{"SetRenderTargetAwayFromAClearThatWaits", MakeTargets,
                 [](OutOfMemoryTest& t) { return t.device->SetRenderTarget(t.target, t.depth); },
                 D3D_OK},
        Shortage{"GetRenderTargetAndDepthStencilSurface", MakeTargets,
                 [](OutOfMemoryTest& t) {
                   IDirect3DSurface8* color = nullptr;
                   IDirect3DSurface8* depth = nullptr;
                   HRESULT hr = t.device->GetRenderTarget(&color);
                   // The second getter runs only if the first worked, so that hr keeps the first
                   // failure. Whatever was handed out is released in either case.
                   if (SUCCEEDED(hr)) hr = t.device->GetDepthStencilSurface(&depth);
                   if (color != nullptr) color->Release();
                   if (depth != nullptr) depth->Release();
                   return hr;
                 },
                 D3D_OK},
        Shortage{"UpdateTexture",
                 [](OutOfMemoryTest& t) {
                   // With full chains the source has 5 levels (16 to 1) and the destination 4 (8
                   // to 1), so the update skips the source's top level. UpdateTexture needs a
                   // source in system memory and a destination in the default pool.
                   ASSERT_EQ(t.device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &t.source),
                             D3D_OK);
                   ASSERT_EQ(t.device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t.destination),
                             D3D_OK);
                 },
                 [](OutOfMemoryTest& t) { return t.device->UpdateTexture(t.source, t.destination); },
                 D3D_OK},
        Shortage{"GetVertexShaderDeclarationAndFunction", MakeShader,
                 [](OutOfMemoryTest& t) {
                   DWORD tokens[8] = {};
                   DWORD size = sizeof tokens;
                   HRESULT hr = t.device->GetVertexShaderDeclaration(t.shader, tokens, &size);
                   // The size is passed by address and the first getter may have changed it, so it
                   // is set to the full 32 bytes again.
                   size = sizeof tokens;
                   if (SUCCEEDED(hr)) hr = t.device->GetVertexShaderFunction(t.shader, tokens, &size);
                   return hr;
                 },
                 D3D_OK},
        Shortage{"ResetToAnotherSize", nullptr,
                 [](OutOfMemoryTest& t) {
                   D3DPRESENT_PARAMETERS parameters = WindowedParameters(t.window);
                   parameters.BackBufferWidth = 32;
                   parameters.BackBufferHeight = 24;
                   // A failed Reset must leave the 64 by 48 back buffer in place. At a width of 32
                   // the red quad of the closing frame would cover everything, and the background
                   // sample on the right would fail.
                   return t.device->Reset(&parameters);
                 },
                 D3DERR_OUTOFVIDEOMEMORY},
        Shortage{"EnumAdapterModes", nullptr,
                 [](OutOfMemoryTest& t) {
                   D3DDISPLAYMODE mode{};
                   return t.direct3d->EnumAdapterModes(D3DADAPTER_DEFAULT, 0, &mode);
                 },
                 E_OUTOFMEMORY},
        Shortage{"CheckDeviceTypeForFullscreen", nullptr,
                 [](OutOfMemoryTest& t) {
                   // FALSE asks about fullscreen use, which is the question that takes memory
                   // here.
                   return t.direct3d->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                                      D3DFMT_X8R8G8B8, FALSE);
                 },
                 E_OUTOFMEMORY},
        Shortage{"CreateDeviceForAnotherWindow", [](OutOfMemoryTest& t) { t.spare = t.MakeWindow(32, 32); },
                 [](OutOfMemoryTest& t) {
                   // The window was made in prepare, so that a refusal here concerns the device
                   // and not the window.
                   D3DPRESENT_PARAMETERS parameters = WindowedParameters(t.spare);
                   IDirect3DDevice8* second = nullptr;
                   HRESULT hr = t.direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, t.spare,
                                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &second);
                   EXPECT_EQ(second, nullptr);
                   return hr;
                 },
                 E_OUTOFMEMORY}),
    [](const testing::TestParamInfo<Shortage>& info) { return std::string(info.param.name); });

TEST_F(OutOfMemoryTest, Direct3DCreate8GivesNoObjectAndACountOfModesIsZero) {
  // Both start with values that differ from the expected ones, so the null and the zero must come
  // from the calls.
  IDirect3D8* created = reinterpret_cast<IDirect3D8*>(1);
  UINT modes = 1;
  {
    FailingAllocations shortage;
    created = Direct3DCreate8(D3D_SDK_VERSION);
    // This method returns a plain count and no HRESULT, so zero is how it reports the shortage.
    modes = direct3d->GetAdapterModeCount(D3DADAPTER_DEFAULT);
  }
  EXPECT_EQ(created, nullptr);
  EXPECT_EQ(modes, 0u);
  // The zero must not be remembered: with memory back, the same object counts its modes again.
  EXPECT_GT(direct3d->GetAdapterModeCount(D3DADAPTER_DEFAULT), 0u);
}

// The device goes while the program still holds one of its textures.
TEST_F(OutOfMemoryTest, ReleasingTheDeviceTakesNoMemory) {
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  ULONG left = 1;
  size_t refused = 1;
  {
    FailingAllocations shortage;
    // Release has no way to report a failure, so the whole teardown of the device has to work
    // without asking for memory.
    left = device->Release();
    refused = shortage.Refused();
  }
  // The device is gone, so the fixture's pointer must not be used or released again.
  device = nullptr;
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(refused, 0u);
  IDirect3DDevice8* owner = nullptr;
  // The texture outlives its device and is still safe to call, but has no device left to hand out.
  EXPECT_EQ(texture->GetDevice(&owner), D3DERR_INVALIDCALL);
  texture->Release();
}

// Clears take no memory, however many rectangles they are given.
TEST_F(OutOfMemoryTest, ClearOfManyRectanglesTakesNoMemory) {
  std::vector<D3DRECT> rects;
  // Forty strips, each one pixel wide and 48 high, cover x from 0 to 39. The vector grows here,
  // before the shortage begins.
  for (LONG i = 0; i < 40; ++i) rects.push_back({i, 0, i + 1, 48});
  // A whole frame first lets the device take the memory that drawing and presenting need, so the
  // refusals counted below belong to the clear.
  ASSERT_EQ(Frame(), D3D_OK);
  // The starting values would fail the checks below, so a pass depends on what the block stores.
  HRESULT cleared = E_FAIL;
  size_t refused = 1;
  {
    FailingAllocations shortage;
    cleared = device->Clear(static_cast<DWORD>(rects.size()), rects.data(), D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    refused = shortage.Refused();
  }
  EXPECT_EQ(cleared, D3D_OK);
  EXPECT_EQ(refused, 0u);
}

}  // namespace
}  // namespace d3d8_test
