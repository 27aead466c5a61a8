// Scenes and draws that break a rule: each returns D3DERR_INVALIDCALL and leaves the target as
// it was, while the same draw with the rule kept does draw.
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "tests/platform/d3d8/api/device_fixture.h"

namespace d3d8_test {
namespace {

// Differs from kRed and from the green used further down, so any pixel a draw changes can be told
// from an untouched one.
constexpr D3DCOLOR kBackground = 0xFF102030;
constexpr D3DCOLOR kRed = 0xFFFF0000;

// Each test starts with a 64 x 48 device and one quad in three forms: in user memory, in a vertex
// buffer, and through indices 0 to 5. The buffers hold exactly what the quad needs, which lets a
// test step over a limit by one.
class DrawValidationTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    MakeDevice(64, 48);
    // The quad covers the whole target, so a draw that should have been refused cannot go
    // unnoticed.
    quad = ScreenQuad(0, 0, 64, 48, kRed);
    // Six vertices of 20 bytes, 120 in all, with no spare room: the first vertex out of range is
    // number 6.
    ASSERT_EQ(device->CreateVertexBuffer(sizeof(ScreenVertex) * 6, 0, kScreenVertexFvf, D3DPOOL_MANAGED, &vertices),
              D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, quad.data(), sizeof(ScreenVertex) * 6);
    vertices->Unlock();
    ASSERT_EQ(device->CreateIndexBuffer(sizeof(uint16_t) * 6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
    WriteIndices({0, 1, 2, 3, 4, 5});
    // No texture: the pixel is the vertex colour.
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    BindAll();
  }
  // The buffers are released while the device still exists; the base class releases it afterwards.
  // The null checks cover a SetUp that stopped early.
  void TearDown() override {
    if (vertices != nullptr) vertices->Release();
    if (indices != nullptr) indices->Release();
    DeviceTest::TearDown();
  }

  // Overwrites the buffer from its start. It holds six 16-bit indices, so no more than six values
  // may be passed.
  void WriteIndices(const std::vector<uint16_t>& values) {
    BYTE* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, values.data(), values.size() * sizeof(uint16_t));
    indices->Unlock();
  }
  // Puts back the shader, stream, stride and base vertex that a case may have changed, but not the
  // contents of the index buffer. A case that rewrites those has to restore them itself.
  void BindAll() {
    device->SetVertexShader(kScreenVertexFvf);
    device->SetStreamSource(0, vertices, sizeof(ScreenVertex));
    device->SetIndices(indices, 0);
  }
  // Reads the whole back buffer through a lock, so the surface must not be locked by the test at
  // that moment.
  bool TargetUntouched() {
    for (uint32_t pixel : BackBufferPixels()) {
      if (pixel != kBackground) return false;
    }
    return true;
  }

  std::vector<ScreenVertex> quad;
  IDirect3DVertexBuffer8* vertices = nullptr;
  IDirect3DIndexBuffer8* indices = nullptr;
};

TEST_F(DrawValidationTest, ScenesDoNotNest) {
  // No scene is open yet. The same call is refused again after the scene below is closed, so a
  // scene can be ended only once.
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);  // not inside a scene
  ASSERT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
  for (int i = 0; i < 3; ++i) {  // several scenes a frame
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
  }
}

TEST_F(DrawValidationTest, MisuseDrawsNothing) {
  // BindAll binds stream 0 only, so a shader that reads its position from stream 1 finds nothing
  // bound there.
  const DWORD streamOneDeclaration[] = {D3DVSD_STREAM(1), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3), D3DVSD_END()};
  DWORD streamOneShader = 0;
  ASSERT_EQ(device->CreateVertexShader(streamOneDeclaration, nullptr, &streamOneShader, 0), D3D_OK);
  const uint16_t goodIndices[] = {0, 1, 2, 3, 4, 5};
  // The last index, 200, lies far outside the six vertices the call declares.
  const uint16_t badIndices[] = {0, 1, 2, 3, 4, 200};

  struct Case {
    std::string name;
    std::function<HRESULT()> draw;  // runs inside BeginScene/EndScene with everything bound
    bool inScene = true;
  };
  IDirect3DDevice8* d = device;
  const ScreenVertex* q = quad.data();
  // Limits follow from the six vertices. Two triangles from vertex 1 need vertices 1 to 6, one too
  // many; a strip of 5 triangles needs 7. A start of 0xFFFFFFFE plus 3 vertices wraps to 1 in 32
  // bits, which a plain sum would wrongly take as in range.
  const Case cases[] = {
      {"draw outside a scene", [d] { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2); }, false},
      {"indexed draw outside a scene", [d] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2); },
       false},
      {"no primitives", [d] { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0); }},
      {"too many primitives", [d] { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0x00100000); }},
      {"vertices past the buffer", [d] { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 2); }},
      {"strip past the buffer", [d] { return d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 5); }},
      {"start vertex wrapping", [d] { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0xFFFFFFFE, 1); }},
      {"unknown primitive type", [d] { return d->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(0), 0, 2); }},
      {"no stream", [d] {
         d->SetStreamSource(0, nullptr, 0);
         return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
       }},
      {"stride below the vertex size", [this, d] {
         // 16 bytes instead of 20. One triangle at that stride needs just 48 of the 120 bytes, so
         // the buffer's size cannot be the reason for the refusal.
         d->SetStreamSource(0, vertices, sizeof(ScreenVertex) - 4);
         return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
       }},
      {"no vertex shader", [d] {
         d->SetVertexShader(0);
         return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
       }},
      {"declared stream not bound", [d, streamOneShader] {
         d->SetVertexShader(streamOneShader);
         return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
       }},
      {"no index buffer", [d] {
         d->SetIndices(nullptr, 0);
         return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2);
       }},
      {"indexed: no vertices", [d] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 0, 2); }},
      {"indexed: indices past the buffer", [d] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 1, 2); }},
      {"indexed: base vertex moves the indices out", [this, d] {
         // Base 1 turns indices 0 to 5 into vertices 1 to 6, and the buffer ends at 5.
         d->SetIndices(indices, 1);
         return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2);
       }},
      {"indexed: an index past the vertices", [this, d] {
         // Index 6 is the first one outside the range of 6 vertices. The result is kept in a
         // variable so that the good indices can be written back before returning; later cases use
         // the same buffer.
         WriteIndices({0, 1, 2, 3, 4, 6});
         HRESULT hr = d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2);
         WriteIndices({0, 1, 2, 3, 4, 5});
         return hr;
       }},
      {"indexed: base vertex index wrapping", [this, d] {
         // With this base, index 0 reads vertex 0xFFFFFFFF, while 1 to 5 would wrap round to 0 to
         // 4 and look valid.
         d->SetIndices(indices, 0xFFFFFFFF);
         return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2);
       }},
      {"user memory: no data", [d] { return d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, nullptr, sizeof(ScreenVertex)); }},
      {"user memory: small stride", [d, q] { return d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, q, 8); }},
      {"user memory: no primitives", [d, q] { return d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 0, q, sizeof(ScreenVertex)); }},
      {"user indices: unknown index format", [d, q, &goodIndices] {
         // The format argument must name an index format, 16 or 32 bits; a colour format is
         // neither.
         return d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 6, 2, goodIndices, D3DFMT_A8R8G8B8, q,
                                          sizeof(ScreenVertex));
       }},
      {"user indices: an index outside the range", [d, q, &badIndices] {
         // User memory has no buffer size to check against, so the range given in the call, 6
         // vertices from 0, is the limit that index 200 breaks.
         return d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 6, 2, badIndices, D3DFMT_INDEX16, q,
                                          sizeof(ScreenVertex));
       }},
      {"user indices: no indices", [d, q] {
         return d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 6, 2, nullptr, D3DFMT_INDEX16, q, sizeof(ScreenVertex));
       }},
      {"back buffer locked", [d] {
         IDirect3DSurface8* surface = nullptr;
         d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface);
         D3DLOCKED_RECT locked{};
         surface->LockRect(&locked, nullptr, 0);
         // Drawn while the lock is held. The surface is then unlocked and released before
         // returning, as TargetUntouched needs to lock it next.
         HRESULT hr = d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
         surface->UnlockRect();
         surface->Release();
         return hr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Repainted for each case, so a draw that slipped through earlier cannot make later cases fail
    // too.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
    BindAll();
    if (c.inScene) {
      ASSERT_EQ(device->BeginScene(), D3D_OK);
    }
    // Cases change bindings freely inside the draw; BindAll at the top of the next pass undoes
    // that.
    EXPECT_EQ(c.draw(), D3DERR_INVALIDCALL);
    if (c.inScene) {
      ASSERT_EQ(device->EndScene(), D3D_OK);
    }
    EXPECT_TRUE(TargetUntouched());
  }
}

// The same rules for points and lines, with their own vertex counts: n points take n vertices,
// n lines of a list 2n, of a strip n + 1. The buffers hold 6 vertices and 6 indices.
TEST_F(DrawValidationTest, PointsAndLinesMisuseDrawsNothing) {
  const uint16_t badIndices[] = {0, 1, 2, 3, 4, 200};
  struct Case {
    std::string name;
    std::function<HRESULT(D3DPRIMITIVETYPE type, UINT fits)> draw;  // fits: the most that fit
  };
  IDirect3DDevice8* d = device;
  const ScreenVertex* q = quad.data();
  // `fits` uses up all six vertices from 0, so one primitive more, or the same number starting at
  // vertex 1, runs past the end. For a line list one more means 8 vertices, for points and strips
  // 7.
  const Case cases[] = {
      {"no primitives", [d](D3DPRIMITIVETYPE t, UINT) { return d->DrawPrimitive(t, 0, 0); }},
      {"too many primitives", [d](D3DPRIMITIVETYPE t, UINT) { return d->DrawPrimitive(t, 0, 0x00100000); }},
      {"vertices past the buffer", [d](D3DPRIMITIVETYPE t, UINT fits) { return d->DrawPrimitive(t, 0, fits + 1); }},
      {"start past the buffer", [d](D3DPRIMITIVETYPE t, UINT fits) { return d->DrawPrimitive(t, 1, fits); }},
      {"indexed: no primitives", [d](D3DPRIMITIVETYPE t, UINT) { return d->DrawIndexedPrimitive(t, 0, 6, 0, 0); }},
      {"indexed: indices past the buffer",
       [d](D3DPRIMITIVETYPE t, UINT fits) { return d->DrawIndexedPrimitive(t, 0, 6, 0, fits + 1); }},
      {"indexed: an index past the vertices", [this, d](D3DPRIMITIVETYPE t, UINT fits) {
         // The bad value sits in the last place, and `fits` primitives of each type read all six
         // indices, so none of them can miss it.
         WriteIndices({0, 1, 2, 3, 4, 6});
         HRESULT hr = d->DrawIndexedPrimitive(t, 0, 6, 0, fits);
         WriteIndices({0, 1, 2, 3, 4, 5});
         return hr;
       }},
      {"user memory: no primitives", [d, q](D3DPRIMITIVETYPE t, UINT) {
         return d->DrawPrimitiveUP(t, 0, q, sizeof(ScreenVertex));
       }},
      {"user indices: an index outside the range", [d, q, &badIndices](D3DPRIMITIVETYPE t, UINT fits) {
         return d->DrawIndexedPrimitiveUP(t, 0, 6, fits, badIndices, D3DFMT_INDEX16, q, sizeof(ScreenVertex));
       }},
  };
  // Six vertices make 6 points, 3 separate lines (2 x 3) or a strip of 5 lines (5 + 1).
  const std::pair<D3DPRIMITIVETYPE, UINT> types[] = {{D3DPT_POINTLIST, 6}, {D3DPT_LINELIST, 3}, {D3DPT_LINESTRIP, 5}};
  for (const auto& [type, fits] : types) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(type) + ": " + c.name);
      ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
      BindAll();
      ASSERT_EQ(device->BeginScene(), D3D_OK);
      EXPECT_EQ(c.draw(type, fits), D3DERR_INVALIDCALL);
      ASSERT_EQ(device->EndScene(), D3D_OK);
      EXPECT_TRUE(TargetUntouched());
    }
    // Outside a scene.
    EXPECT_EQ(device->DrawPrimitive(type, 0, fits), D3DERR_INVALIDCALL);
    EXPECT_TRUE(TargetUntouched());
    // As many as fit draw, by every draw call.
    const uint16_t goodIndices[] = {0, 1, 2, 3, 4, 5};
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Uses the bindings left by the last BindAll, which the refused user-memory draw after it did
    // not disturb. The two buffer draws must come first, because a successful user-memory draw
    // unbinds stream 0 and the indices.
    EXPECT_EQ(device->DrawPrimitive(type, 0, fits), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(type, 0, 6, 0, fits), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(type, fits, q, sizeof(ScreenVertex)), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(type, 0, 6, fits, goodIndices, D3DFMT_INDEX16, q, sizeof(ScreenVertex)),
              D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // One check for all four draws together: their return codes are tested singly, the pixels only
    // in sum.
    EXPECT_FALSE(TargetUntouched());
  }
}

// The counterpart of MisuseDrawsNothing: the same four calls with valid arguments succeed, so the
// refusals there come from the broken rule and not from the setup.
TEST_F(DrawValidationTest, TheSameDrawsWithinTheRulesDraw) {
  const uint16_t goodIndices[] = {0, 1, 2, 3, 4, 5};
  const std::function<HRESULT()> draws[] = {
      [this] { return device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2); },
      [this] { return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2); },
      [this] { return device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(ScreenVertex)); },
      [this, &goodIndices] {
        return device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 6, 2, goodIndices, D3DFMT_INDEX16, quad.data(),
                                              sizeof(ScreenVertex));
      },
  };
  for (const auto& draw : draws) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
    // Needed on every pass, as the user-memory draws leave stream 0 and the indices unbound.
    BindAll();
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(draw(), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // Opposite corners, one in each triangle of the quad, so both triangles must have been drawn.
    EXPECT_EQ(BackBufferPixel(0, 0), kRed);
    EXPECT_EQ(BackBufferPixel(63, 47), kRed);
  }
}

TEST_F(DrawValidationTest, BaseVertexIndexShiftsTheVerticesRead) {
  // Six leading vertices off screen, then the quad: indices 0-5 with base 6 draw the quad.
  std::vector<ScreenVertex> shifted(6, ScreenVertex{-100, -100, 0.5f, 1, 0xFF00FF00});
  // The quad now occupies vertices 6 to 11 of twelve. If the base were ignored, the off-screen
  // green vertices would be read and nothing would appear.
  shifted.insert(shifted.end(), quad.begin(), quad.end());
  IDirect3DVertexBuffer8* twelve = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(sizeof(ScreenVertex) * 12, 0, 0, D3DPOOL_MANAGED, &twelve), D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(twelve->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, shifted.data(), sizeof(ScreenVertex) * 12);
  twelve->Unlock();
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
  device->SetStreamSource(0, twelve, sizeof(ScreenVertex));
  // With base 6, indices 0 to 5 read vertices 6 to 11, the last of which is the end of the buffer.
  device->SetIndices(indices, 6);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2), D3D_OK);
  device->SetIndices(indices, 7);  // now the last index reads vertex 12, one past the buffer
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(BackBufferPixel(32, 24), kRed);
  twelve->Release();
}

TEST_F(DrawValidationTest, UserMemoryDrawsUnbindStreamZeroAndIndices) {
  const uint16_t goodIndices[] = {0, 1, 2, 3, 4, 5};
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 6, 2, goodIndices, D3DFMT_INDEX16, quad.data(),
                                           sizeof(ScreenVertex)),
            D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  // SetUp bound both buffers. The out variables start as the old bindings, so a null afterwards
  // proves that the getters reported an empty slot.
  IDirect3DVertexBuffer8* stream = vertices;
  UINT stride = 1;
  ASSERT_EQ(device->GetStreamSource(0, &stream, &stride), D3D_OK);
  EXPECT_EQ(stream, nullptr);
  IDirect3DIndexBuffer8* bound = indices;
  UINT base = 1;
  ASSERT_EQ(device->GetIndices(&bound, &base), D3D_OK);
  EXPECT_EQ(bound, nullptr);
}

TEST_F(DrawValidationTest, ClearChecksItsArguments) {
  // The right and bottom edges are exclusive: (3, 3) is the last pixel cleared and (4, 4) the
  // first one left alone.
  const D3DRECT rect{0, 0, 4, 4};
  // Refused in turn: no flag at all, a bit outside target, depth and stencil, and a depth value
  // beyond 1.0.
  EXPECT_EQ(device->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->Clear(0, nullptr, 0x10, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.5f, 0), D3DERR_INVALIDCALL);
  // Stencil may be cleared here because the fixture's D24S8 depth buffer has stencil bits.
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
  EXPECT_EQ(BackBufferPixel(3, 3), kRed);
  EXPECT_EQ(BackBufferPixel(4, 4), kBackground);
}

}  // namespace
}  // namespace d3d8_test
