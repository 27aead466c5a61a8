// The test support the demo's start-up tests stand on: the failure plan's three forms, the call
// log's lines, the failures an instrumented Direct3D object and its device return without reaching
// the objects below, and the resources they hand out, which still work when given back.
#include "tests/support/d3d8/instrumented.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/platform/d3d8/api/device_fixture.h"

namespace d3d8_test {
namespace {

// Each entry drives a new plan, so its counts start from nothing. Counting is from 1: with %3=1,
// calls 1 and 4 leave remainder 1 and fail, and with %2=0 calls 2, 4 and 6 do. The last entry
// shows that a name must match whole, since CheckDeviceType is only its beginning.
TEST(FailurePlan, FailsNamedAndCountedCalls) {
  struct Case {
    std::string entry;
    std::vector<bool> failures;  // of the first six calls of "CheckDeviceType"
  };
  const Case cases[] = {
      {"CheckDeviceType", {true, true, true, true, true, true}},
      {"CheckDeviceType@2", {false, true, false, false, false, false}},
      {"CheckDeviceType%3=1", {true, false, false, true, false, false}},
      {"CheckDeviceType%2=0", {false, true, false, true, false, true}},
      {"CheckDeviceTypeX", {false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    d3d8test::FailurePlan plan({c.entry});
    std::vector<bool> failures;
    // The two names alternate, so a count shared between them would put the second CheckDeviceType
    // call at four and break the @ and % rows.
    for (int i = 0; i < 6; ++i) {
      EXPECT_FALSE(plan.Fails("CheckDeviceFormat")) << "another name has counts of its own";
      failures.push_back(plan.Fails("CheckDeviceType"));
    }
    EXPECT_EQ(failures, c.failures);
  }
}

// A mistyped entry must throw when the plan is built; if it were accepted and matched nothing, a
// test would run without its failure and still pass. Counts start at 1, so @0 is refused, a
// remainder must be below its divisor, so %3=3 is too, and @1x shows that trailing characters are
// not ignored.
TEST(FailurePlan, RefusesEntriesOfNoForm) {
  for (const char* entry : {"", "@1", "BeginScene@", "BeginScene@0", "BeginScene@x", "BeginScene%0=0",
                            "BeginScene%3=3", "BeginScene%3", "BeginScene%=1", "BeginScene@1x"}) {
    SCOPED_TRACE(entry);
    EXPECT_THROW(d3d8test::FailurePlan({entry}), std::invalid_argument);
  }
}

// Keeps the pieces a test needs to steer and observe the instrumented objects: the shared
// instruments (plan and log), the factory built on them, and the window and device made through
// it. A test sets the plan either before calling the factory, to fail creation, or after
// MakeDevice, to fail only later calls.
class InstrumentedTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    instruments = std::make_shared<d3d8test::Instruments>();
    create = d3d8test::InstrumentedCreate(instruments);
  }
  void TearDown() override {
    // The device goes before the base fixture's own teardown, while what the base set up is still
    // there. Tests that never create a device leave the pointer null.
    if (device != nullptr) device->Release();
    device = nullptr;
    HeadlessTest::TearDown();
  }

  // Gives a test a working windowed device. Call it before setting a plan, as the tests below do,
  // so that the creation calls made here neither fail nor use up counts.
  void MakeDevice(int width = 32, int height = 16) {
    direct3d = create(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    window = MakeWindow(width, height);
    D3DPRESENT_PARAMETERS parameters = WindowedParameters(window);
    ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                     &parameters, &device),
              D3D_OK);
  }

  // Shared with the objects the factory makes: a plan assigned here after they exist still governs
  // their next calls, and their calls appear in this log.
  std::shared_ptr<d3d8test::Instruments> instruments;
  std::function<IDirect3D8*(UINT)> create;
  HWND window = nullptr;
  IDirect3DDevice8* device = nullptr;
};

// Makes one call of each kind and compares the whole log, so a missing, extra or reordered line
// fails as surely as a wrong argument.
TEST_F(InstrumentedTest, TheCallLogListsEveryArgumentInDecimal) {
  direct3d = create(D3D_SDK_VERSION);
  ASSERT_NE(direct3d, nullptr);
  D3DDISPLAYMODE mode{};
  direct3d->GetAdapterDisplayMode(0, &mode);
  direct3d->GetAdapterModeCount(0);
  direct3d->EnumAdapterModes(0, 0, &mode);
  direct3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE);
  direct3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                              D3DFMT_D24S8);
  direct3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_D16);
  direct3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, FALSE, D3DMULTISAMPLE_4_SAMPLES);
  D3DCAPS8 caps{};
  direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
  window = MakeWindow(64, 48);
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window);
  ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                   &device),
            D3D_OK);
  // The handle differs from run to run, so its decimal form is worked out here and spliced into
  // the CreateDevice line twice: as the focus window and as the device window within the
  // presentation parameters.
  const std::string hwnd = std::to_string(reinterpret_cast<uintptr_t>(window));
  // Enumerators appear as their numbers: D3DFMT_X8R8G8B8 is 22, D3DFMT_A8R8G8B8 is 21 and TRUE is
  // 1. Pointers that only receive results, such as the mode and the caps, are left out.
  // CreateDevice spells out the presentation parameters field by field after the behaviour flags
  // (32), starting with the back buffer's width and height, which are 0,0 here although the window
  // is 64 by 48.
  const std::vector<std::string> expected = {
      "Direct3DCreate8(220)",
      "GetAdapterDisplayMode(0)",
      "GetAdapterModeCount(0)",
      "EnumAdapterModes(0,0)",
      "CheckDeviceType(0,1,22,21,1)",
      "CheckDeviceFormat(0,1,22,2,1,75)",
      "CheckDepthStencilMatch(0,1,22,21,80)",
      "CheckDeviceMultiSampleType(0,1,21,0,4)",
      "GetDeviceCaps(0,1)",
      "CreateDevice(0,1," + hwnd + ",32,0,0,21,1,0,1," + hwnd + ",1,1,75,0,0,0)",
  };
  EXPECT_EQ(instruments->log, expected);
}

TEST_F(InstrumentedTest, TheDirect3DObjectsFailedCallsReturnTheirFailure) {
  // Set before the factory runs, because the creation of the Direct3D object is itself a call the
  // plan can fail.
  instruments->plan = d3d8test::FailurePlan({"Direct3DCreate8@1", "GetAdapterDisplayMode", "GetAdapterModeCount",
                                             "CheckDeviceType@2", "CreateDevice@1"});
  EXPECT_EQ(create(D3D_SDK_VERSION), nullptr);
  direct3d = create(D3D_SDK_VERSION);  // only the first creation fails
  ASSERT_NE(direct3d, nullptr);
  D3DDISPLAYMODE mode{};
  EXPECT_EQ(direct3d->GetAdapterDisplayMode(0, &mode), D3DERR_NOTAVAILABLE);
  // This method returns a count and not an HRESULT, so its failure shows as zero modes.
  EXPECT_EQ(direct3d->GetAdapterModeCount(0), 0u);
  EXPECT_EQ(direct3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3D_OK);
  EXPECT_EQ(direct3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE),
            D3DERR_NOTAVAILABLE);
  window = MakeWindow(16, 16);
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(window);
  // A non-null marker that is never dereferenced: only a failed call that writes null through the
  // pointer can satisfy the check below. The later tests use the same marker for their out
  // parameters.
  device = reinterpret_cast<IDirect3DDevice8*>(0x1);
  EXPECT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                   &device),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(device, nullptr);
  // The plan named only the first CreateDevice, so the same call with the same arguments now gets
  // through and leaves a device for TearDown to release.
  ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                   &device),
            D3D_OK);
}

TEST_F(InstrumentedTest, TheDevicesFailedCallsReturnTheirFailure) {
  MakeDevice();
  // Entries without a count fail on each call, those with @ just once, which lets the test check
  // both the failure and the recovery after it. The counts belong to this new plan, so
  // MakeDevice's calls do not matter.
  instruments->plan = d3d8test::FailurePlan({"BeginScene@2", "GetDisplayMode", "GetFrontBuffer", "CreateTexture",
                                             "CreateVertexBuffer@1", "CreateIndexBuffer", "CreateImageSurface@2",
                                             "CreateVertexShader", "LockRect@2", "Lock@1"});
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
  // EndScene is not in the plan. Its error comes from the device below, which has no scene open,
  // and so proves that the failed BeginScene was not passed on.
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL) << "the failed scene never began";
  // The third call works again: a failure planned for call 2 leaves no lasting state.
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->EndScene(), D3D_OK);

  D3DDISPLAYMODE mode{};
  EXPECT_EQ(device->GetDisplayMode(&mode), D3DERR_INVALIDCALL);

  IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(0x1);
  // Failed creations report exhausted video memory, whereas the failed scene, lock and query calls
  // of this test report an invalid call.
  EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(texture, nullptr);
  IDirect3DIndexBuffer8* indices = reinterpret_cast<IDirect3DIndexBuffer8*>(0x1);
  EXPECT_EQ(device->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(indices, nullptr);
  IDirect3DVertexBuffer8* vertices = reinterpret_cast<IDirect3DVertexBuffer8*>(0x1);
  EXPECT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vertices), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(vertices, nullptr);
  ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vertices), D3D_OK);
  BYTE* data = reinterpret_cast<BYTE*>(0x1);
  // A failed Lock also clears its out pointer, so a caller that ignores the result cannot write
  // through an old address. Nothing was locked, so no Unlock is due before the next try.
  EXPECT_EQ(vertices->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(data, nullptr);
  ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_NE(data, nullptr);
  vertices->Unlock();
  vertices->Release();

  IDirect3DSurface8* surface = nullptr;
  // Creation 1 succeeds and supplies the surface for the front buffer and lock checks; creation 2
  // below is the one the plan fails.
  ASSERT_EQ(device->CreateImageSurface(32, 16, D3DFMT_A8R8G8B8, &surface), D3D_OK);
  EXPECT_EQ(device->GetFrontBuffer(surface), D3DERR_INVALIDCALL);
  IDirect3DSurface8* second = reinterpret_cast<IDirect3DSurface8*>(0x1);
  EXPECT_EQ(device->CreateImageSurface(32, 16, D3DFMT_A8R8G8B8, &second), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(second, nullptr);
  D3DLOCKED_RECT locked{};
  // Lock 1 is paired with its unlock, so the error from lock 2 can only be the plan's and not that
  // of a surface still locked. Lock 3 then shows that the surface remains usable.
  ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
  surface->UnlockRect();
  EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);  // the second lock
  ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
  surface->UnlockRect();
  surface->Release();

  // A minimal declaration: stream 0, one three-float register and the end token. It is valid, so
  // the error can only come from the plan.
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  DWORD shader = 0;
  EXPECT_EQ(device->CreateVertexShader(declaration, nullptr, &shader, 0), D3DERR_INVALIDCALL);
}

// Offscreen targets, copies and shader queries: each first call the plan fails returns its failure
// and reaches nothing (no surface made, the bound target kept, no pixel copied, the size left);
// the next one works, on the instrumented objects the device made, and nothing is left behind.
TEST_F(InstrumentedTest, TargetsCopiesAndShaderQueriesFailAndThenWork) {
  MakeDevice(32, 16);
  instruments->plan = d3d8test::FailurePlan({"CreateRenderTarget@1", "CreateDepthStencilSurface@1",
                                             "SetRenderTarget@1", "GetRenderTarget@1", "GetDepthStencilSurface@1",
                                             "CopyRects@1", "UpdateTexture@1", "GetVertexShaderDeclaration@1",
                                             "GetVertexShaderFunction@1"});
  IDirect3DSurface8* target = reinterpret_cast<IDirect3DSurface8*>(0x1);
  EXPECT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &target),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(target, nullptr);
  ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &target), D3D_OK);
  IDirect3DSurface8* depth = reinterpret_cast<IDirect3DSurface8*>(0x1);
  EXPECT_EQ(device->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &depth),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(depth, nullptr);
  ASSERT_EQ(device->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &depth), D3D_OK);

  // Taken before any target is bound, for two uses: to recognise the target that is still bound
  // after the failure, and to bind it again once the copies are done. The call adds a reference,
  // released at the end.
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  EXPECT_EQ(device->SetRenderTarget(target, depth), D3DERR_INVALIDCALL);
  IDirect3DSurface8* bound = reinterpret_cast<IDirect3DSurface8*>(0x1);
  EXPECT_EQ(device->GetRenderTarget(&bound), D3DERR_INVALIDCALL);
  EXPECT_EQ(bound, nullptr);
  ASSERT_EQ(device->GetRenderTarget(&bound), D3D_OK);
  // Comparing addresses works only because the device returns the same object for the same surface
  // from both getters.
  EXPECT_EQ(bound, backBuffer) << "the failed SetRenderTarget bound nothing";
  // The getter added a reference of its own; backBuffer still holds the one from GetBackBuffer.
  bound->Release();
  ASSERT_EQ(device->SetRenderTarget(target, depth), D3D_OK);
  IDirect3DSurface8* boundDepth = reinterpret_cast<IDirect3DSurface8*>(0x1);
  EXPECT_EQ(device->GetDepthStencilSurface(&boundDepth), D3DERR_INVALIDCALL);
  EXPECT_EQ(boundDepth, nullptr);
  ASSERT_EQ(device->GetDepthStencilSurface(&boundDepth), D3D_OK);
  ASSERT_NE(boundDepth, nullptr);
  boundDepth->Release();
  // Clears whatever is bound, now the offscreen pair, so the colour in target also proves that the
  // second SetRenderTarget took effect.
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF3366CC, 1.0f, 0), D3D_OK);

  // The offscreen target's pixels into an instrumented image surface.
  IDirect3DSurface8* image = nullptr;
  ASSERT_EQ(device->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &image), D3D_OK);
  auto imagePixel = [&] {
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(image->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Reads column 5 of row 3. Pitch is in bytes and the pointer steps by four, hence the
    // division: with a pitch of 32, the index is 3 * 32 / 4 + 5 = 29.
    const uint32_t pixel = static_cast<const uint32_t*>(locked.pBits)[3 * locked.Pitch / 4 + 5];
    image->UnlockRect();
    return pixel;
  };
  // The new surface's contents are not assumed; the failed copy is checked against whatever was
  // there.
  const uint32_t before = imagePixel();
  EXPECT_EQ(device->CopyRects(target, nullptr, 0, image, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(imagePixel(), before);
  ASSERT_EQ(device->CopyRects(target, nullptr, 0, image, nullptr), D3D_OK);
  EXPECT_EQ(imagePixel(), 0xFF3366CCu);
  // Binds the back buffer again and no depth surface, so the offscreen pair is no longer in use
  // when it is released below.
  ASSERT_EQ(device->SetRenderTarget(backBuffer, nullptr), D3D_OK);

  IDirect3DTexture8* source = nullptr;
  IDirect3DTexture8* destination = nullptr;
  // UpdateTexture copies from system memory to the default pool, so the two textures must be
  // created in these pools.
  ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &source), D3D_OK);
  ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &destination), D3D_OK);
  // The first texel of level 0, read, or written when `value` is given.
  auto texel = [](IDirect3DTexture8* texture, const uint32_t* value = nullptr) {
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    uint32_t* first = static_cast<uint32_t*>(locked.pBits);
    if (value != nullptr) *first = *value;
    const uint32_t read = *first;
    texture->UnlockRect(0);
    return read;
  };
  const uint32_t green = 0xFF00FF00u, black = 0xFF000000u;
  // Different colours on the two sides make a copy visible: the destination stays black after the
  // failure and turns green after the success.
  texel(source, &green);
  texel(destination, &black);
  EXPECT_EQ(device->UpdateTexture(source, destination), D3DERR_INVALIDCALL);
  EXPECT_EQ(texel(destination), black);
  ASSERT_EQ(device->UpdateTexture(source, destination), D3D_OK);
  EXPECT_EQ(texel(destination), green);

  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  DWORD shader = 0;
  ASSERT_EQ(device->CreateVertexShader(declaration, nullptr, &shader, 0), D3D_OK);
  DWORD size = 0;
  // With a null buffer the call only asks for the size. The failure must leave the 0 in place; the
  // success then writes the declaration's three DWORDs, 12 bytes.
  EXPECT_EQ(device->GetVertexShaderDeclaration(shader, nullptr, &size), D3DERR_INVALIDCALL);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(device->GetVertexShaderDeclaration(shader, nullptr, &size), D3D_OK);
  EXPECT_EQ(size, sizeof declaration);
  // The correct answer here is 0, so starting from 0 could not tell an untouched size from a
  // written one. With 7, the failure leaves 7 and the success writes 0.
  size = 7;
  EXPECT_EQ(device->GetVertexShaderFunction(shader, nullptr, &size), D3DERR_INVALIDCALL);
  EXPECT_EQ(size, 7u);
  ASSERT_EQ(device->GetVertexShaderFunction(shader, nullptr, &size), D3D_OK);
  EXPECT_EQ(size, 0u) << "a declaration alone has no function";
  device->DeleteVertexShader(shader);

  destination->Release();
  source->Release();
  image->Release();
  backBuffer->Release();
  depth->Release();
  target->Release();
}

// The device gets back what it made: a frame drawn from an instrumented texture and vertex and
// index buffers is read back into an instrumented image surface.
TEST_F(InstrumentedTest, ResourcesHandedOutWorkWhenGivenBack) {
  MakeDevice(32, 16);
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DLOCKED_RECT texel{};
  ASSERT_EQ(texture->LockRect(0, &texel, nullptr, 0), D3D_OK);
  *static_cast<uint32_t*>(texel.pBits) = 0xFF3366CC;
  texture->UnlockRect(0);

  struct TexturedVertex {
    float x, y, z, rhw;
    float u, v;
  };
  // Direct3D 8 puts pixel centres at whole coordinates, so a quad covering pixels 0 to 31 and 0 to
  // 15 runs from -0.5 to 31.5 and 15.5. The positions are already in screen space, with rhw 1.
  const TexturedVertex corners[] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0}, {31.5f, -0.5f, 0.5f, 1, 1, 0},
                                    {-0.5f, 15.5f, 0.5f, 1, 0, 1}, {31.5f, 15.5f, 0.5f, 1, 1, 1}};
  // Two triangles sharing the edge from corner 1 to corner 2, both wound clockwise on the screen.
  const uint16_t quad[] = {0, 1, 2, 1, 3, 2};
  IDirect3DVertexBuffer8* vertices = nullptr;
  IDirect3DIndexBuffer8* indices = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(sizeof corners, 0, 0, D3DPOOL_MANAGED, &vertices), D3D_OK);
  ASSERT_EQ(device->CreateIndexBuffer(sizeof quad, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, corners, sizeof corners);
  vertices->Unlock();
  ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, quad, sizeof quad);
  indices->Unlock();

  ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(0, vertices, sizeof(TexturedVertex)), D3D_OK);
  ASSERT_EQ(device->SetIndices(indices, 0), D3D_OK);
  // The format must agree with TexturedVertex: four floats of position and two of texture
  // coordinates, 24 bytes, the stride set above.
  device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // Selecting the texture argument alone keeps the vertex colour out, so the texel's value must
  // arrive unchanged.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Black differs from the texel, so a quad that was not drawn would show in the final check.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  IDirect3DSurface8* front = nullptr;
  // GetFrontBuffer copies the whole screen even for a windowed device, so the surface has the
  // screen's size and not the window's 32 by 16.
  ASSERT_EQ(device->CreateImageSurface(1280, 1024, D3DFMT_A8R8G8B8, &front), D3D_OK);
  ASSERT_EQ(device->GetFrontBuffer(front), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(front->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Screen pixel (16, 8), the middle of a 32 by 16 area at the origin. With a pitch of 5120 bytes
  // the index is 8 * 5120 / 4 + 16 = 10256.
  EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[8 * locked.Pitch / 4 + 16], 0xFF3366CCu);
  front->UnlockRect();

  // Unbinding first makes the device drop its own references, so the releases below are the last
  // ones.
  device->SetTexture(0, nullptr);
  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
  front->Release();
  indices->Release();
  vertices->Release();
  texture->Release();
}

}  // namespace
}  // namespace d3d8_test
