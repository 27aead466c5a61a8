// Textures, buffers and image surfaces: what creation accepts, and locks that stay in bounds.
#include <cstring>
#include <string>

#include "tests/platform/d3d8/api/device_fixture.h"

namespace d3d8_test {
namespace {

using ResourceTest = DeviceTest;

// Each row goes through one CreateTexture call. A success is confirmed by reading level 0 back,
// and a failure must also clear the output pointer.
TEST_F(ResourceTest, TextureCreationChecksItsArguments) {
  MakeDevice();
  struct Case {
    std::string name;
    UINT width, height, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    HRESULT expected;
  };
  // A full chain for 8 x 8 is 8, 4, 2, 1, so four levels is the maximum and 5 is refused, while 0
  // asks for the whole chain. The 16 x 1 row shows that the sides need not match. Most refused
  // rows differ from an accepted one in a single argument, so the refusal points at that argument.
  const Case cases[] = {
      {"managed argb", 16, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3D_OK},
      {"default xrgb", 8, 8, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, D3D_OK},
      {"system memory 565", 8, 8, 2, 0, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, D3D_OK},
      {"dynamic", 8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3D_OK},
      {"zero width", 0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {"too wide", 8192, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {"too many levels", 8, 8, 5, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {"unknown format", 8, 8, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {"depth format", 8, 8, 1, 0, D3DFMT_D24S8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {"render target", 8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3D_OK},
      {"depth stencil", 8, 8, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
      {"bad pool", 8, 8, 1, 0, D3DFMT_A8R8G8B8, static_cast<D3DPOOL>(9), D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as a non-null marker so that the nullptr check on the failing rows proves
    // CreateTexture wrote the pointer. The marker must never be dereferenced.
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(0x1);
    EXPECT_EQ(device->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, &texture), c.expected);
    if (SUCCEEDED(c.expected)) {
      // Stops the test here because the next steps call through the pointer.
      ASSERT_NE(texture, nullptr);
      D3DSURFACE_DESC desc{};
      ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
      EXPECT_EQ(desc.Width, c.width);
      EXPECT_EQ(desc.Height, c.height);
      EXPECT_EQ(desc.Format, c.format);
      EXPECT_EQ(desc.Pool, c.pool);
      texture->Release();
    } else {
      EXPECT_EQ(texture, nullptr);
    }
  }
  // With nowhere to store the result the call has to fail, even though every other argument is
  // valid.
  EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr), D3DERR_INVALIDCALL);
}

// Level 0 is locked whole, then by rectangle, then whole again to read the result back. A level
// takes one lock at a time, so each successful lock is paired with an unlock before the next step.
TEST_F(ResourceTest, TextureLockWritesTheLevelThroughTheRectangle) {
  MakeDevice();
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DLOCKED_RECT whole{};
  ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
  // A row holds 8 pixels of 4 bytes, 32 in all, but the pitch may be larger. Rows are therefore
  // always stepped by Pitch, not by width.
  EXPECT_GE(whole.Pitch, 8 * 4);
  // The 4 here is the number of rows, not the pixel size. Padding at the end of the rows is
  // cleared too.
  std::memset(whole.pBits, 0, static_cast<size_t>(whole.Pitch) * 4);
  D3DLOCKED_RECT again{};
  // The refused lock must leave the first one in force, which the successful unlock below
  // confirms.
  EXPECT_EQ(texture->LockRect(0, &again, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);  // not locked

  // Right and bottom are exclusive, so this covers columns 2 and 3 of rows 1 and 2.
  RECT rect{2, 1, 4, 3};
  D3DLOCKED_RECT part{};
  ASSERT_EQ(texture->LockRect(0, &part, &rect, 0), D3D_OK);
  // The rectangle starts one row down and two 4-byte pixels in: with a pitch of 32 that is byte
  // 40. Comparing with the pointer of the earlier lock also requires the level's memory to stay in
  // place between locks.
  EXPECT_EQ(static_cast<uint8_t*>(part.pBits), static_cast<uint8_t*>(whole.pBits) + whole.Pitch + 2 * 4);
  *static_cast<uint32_t*>(part.pBits) = 0x12345678;
  // Without this unlock the rectangles below would be refused for the level being locked, whatever
  // their bounds.
  texture->UnlockRect(0);

  // In an 8 x 4 level these are, in order: right edge 9 past 8, bottom edge 5 past 4, a negative
  // left, an empty width (3 to 3), and a right edge left of the left one (2 to 1).
  const RECT outside[] = {{0, 0, 9, 1}, {0, 0, 1, 5}, {-1, 0, 1, 1}, {3, 0, 3, 1}, {2, 2, 1, 3}};
  for (const RECT& r : outside) {
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, &r, 0), D3DERR_INVALIDCALL)
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  D3DLOCKED_RECT locked{};
  // Two levels were created, so 1 is the last valid index.
  EXPECT_EQ(texture->LockRect(2, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  RECT small{0, 0, 4, 2};
  EXPECT_EQ(texture->LockRect(1, &locked, &small, 0), D3D_OK);  // level 1 is 4 x 2
  texture->UnlockRect(1);

  // The write through the rectangle is at (2, 1) of the whole level.
  ASSERT_EQ(texture->LockRect(0, &whole, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Row 1 begins Pitch bytes into the level; index 2 is then the pixel written through the
  // rectangle. The pointer comes from the latest lock, as that call refilled the structure.
  const auto* row1 = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(whole.pBits) + whole.Pitch);
  EXPECT_EQ(row1[2], 0x12345678u);
  texture->UnlockRect(0);
  texture->Release();
}

TEST_F(ResourceTest, TexturesBindToTheEightStagesOnly) {
  MakeDevice();
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  EXPECT_EQ(device->SetTexture(7, texture), D3D_OK);
  EXPECT_EQ(device->SetTexture(8, texture), D3DERR_INVALIDCALL);
  // A stage past the last is refused even when there is nothing to bind, so the stage is checked
  // whatever the texture.
  EXPECT_EQ(device->SetTexture(8, nullptr), D3DERR_INVALIDCALL);
  // Direct3D holds a reference to a bound texture, so the stage is emptied before the test gives
  // up its own.
  EXPECT_EQ(device->SetTexture(7, nullptr), D3D_OK);
  texture->Release();
}

TEST_F(ResourceTest, BufferLocksStayInsideTheBuffer) {
  MakeDevice();
  IDirect3DVertexBuffer8* vertices = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(100, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vertices), D3D_OK);
  // The last field is the expected distance in bytes from the start of the buffer; it is not
  // looked at for rows that fail.
  struct Case {
    UINT offset, size;
    HRESULT expected;
    ptrdiff_t at;
  };
  // Kept after the unlock as the origin for the pointers below, which relies on the buffer staying
  // at one address.
  BYTE* base = nullptr;
  ASSERT_EQ(vertices->Lock(0, 0, &base, 0), D3D_OK);  // size 0: the whole buffer
  ASSERT_EQ(vertices->Unlock(), D3D_OK);
  // The end of the range may touch 100 but not pass it: 99 + 1 fits, 50 + 51 = 101 does not.
  // Offset 100 with size 0 is an empty range at the very end and is accepted, 101 is not. In the
  // last row the 32-bit sum is 0x10, which would look in bounds if the check simply added the two.
  const Case cases[] = {
      {0, 100, D3D_OK, 0},       {40, 0, D3D_OK, 40},  // 0 after an offset: to the end
      {99, 1, D3D_OK, 99},       {100, 0, D3D_OK, 100}, {100, 1, D3DERR_INVALIDCALL, 0},
      {50, 51, D3DERR_INVALIDCALL, 0}, {101, 0, D3DERR_INVALIDCALL, 0},
      {0xFFFFFFF0u, 0x20, D3DERR_INVALIDCALL, 0},  // wraps in 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << "+" << c.size);
    BYTE* data = nullptr;
    EXPECT_EQ(vertices->Lock(c.offset, c.size, &data, 0), c.expected);
    if (SUCCEEDED(c.expected)) {
      EXPECT_EQ(data, base + c.at);
      EXPECT_EQ(vertices->Unlock(), D3D_OK);
    }
  }
  // Every successful lock above was undone, so this also shows that the refused ones left no lock
  // behind.
  EXPECT_EQ(vertices->Unlock(), D3DERR_INVALIDCALL);
  vertices->Release();

  IDirect3DIndexBuffer8* indices = nullptr;
  // A colour format is not an index format, and the next call shows that a length of 0 is refused
  // as well.
  EXPECT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &indices), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateIndexBuffer(0, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX32, D3DPOOL_DEFAULT, &indices), D3D_OK);
  D3DINDEXBUFFER_DESC desc{};
  ASSERT_EQ(indices->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Format, D3DFMT_INDEX32);
  EXPECT_EQ(desc.Size, 12u);
  indices->Release();
  // A buffer with a vertex format holds at least one vertex of it; the format must be drawable.
  EXPECT_EQ(device->CreateVertexBuffer(20, 0, kLitVertexFvf, D3DPOOL_MANAGED, &vertices), D3DERR_INVALIDCALL);
  // A position with two blend weights takes 20 bytes and would fit in 24, so it is the format that
  // is refused here, not the length.
  EXPECT_EQ(device->CreateVertexBuffer(24, 0, D3DFVF_XYZB2, D3DPOOL_MANAGED, &vertices), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->CreateVertexBuffer(24, 0, kLitVertexFvf, D3DPOOL_MANAGED, &vertices), D3D_OK);
  vertices->Release();
}

TEST_F(ResourceTest, ImageSurfacesAndTheirLocks) {
  MakeDevice();
  IDirect3DSurface8* surface = nullptr;
  EXPECT_EQ(device->CreateImageSurface(0, 4, D3DFMT_A8R8G8B8, &surface), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateImageSurface(4, 4, D3DFMT_D24S8, &surface), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->CreateImageSurface(5, 3, D3DFMT_R5G6B5, &surface), D3D_OK);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
  // The caller names no pool for an image surface; it is placed in system memory.
  EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
  EXPECT_EQ(desc.Width, 5u);
  D3DLOCKED_RECT locked{};
  // The last pixel of the 5 x 3 surface: right and bottom equal to the size are still inside.
  RECT last{4, 2, 5, 3};
  ASSERT_EQ(surface->LockRect(&locked, &last, 0), D3D_OK);
  // Five pixels of 2 bytes each make 10, the least a row can take.
  EXPECT_GE(locked.Pitch, 10);
  // A lock on one pixel blocks the whole surface until it is undone.
  EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(surface->UnlockRect(), D3D_OK);
  EXPECT_EQ(surface->UnlockRect(), D3DERR_INVALIDCALL);
  surface->Release();

  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
  // The refusal comes from the surface itself, since nothing has locked it before.
  EXPECT_EQ(depth->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
  depth->Release();
}

}  // namespace
}  // namespace d3d8_test
