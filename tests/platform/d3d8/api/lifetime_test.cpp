// Reference counting: bindings hold their resources, the device holds its Direct3D object, and
// objects the program still holds outlive the device without reaching it.
#include "tests/platform/d3d8/api/device_fixture.h"

namespace d3d8_test {
namespace {

using LifetimeTest = DeviceTest;

// The count an object has now, read without changing it.
ULONG Count(IUnknown* object) {
  // Release returns the count after both calls, which equals the count before them. The object
  // must still be alive, so this may not be called once the last reference has gone.
  object->AddRef();
  return object->Release();
}

TEST_F(LifetimeTest, BindingsHoldTheirResourcesUntilUnbound) {
  MakeDevice();
  IDirect3DTexture8* texture = nullptr;
  IDirect3DVertexBuffer8* vertices = nullptr;
  IDirect3DIndexBuffer8* indices = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  ASSERT_EQ(device->CreateVertexBuffer(96, 0, 0, D3DPOOL_MANAGED, &vertices), D3D_OK);
  ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
  // Stage 3, stream 2 and base index 7 are all non-zero, so the getters below cannot pass by
  // answering for slot 0 or for a default base.
  ASSERT_EQ(device->SetTexture(3, texture), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(2, vertices, 24), D3D_OK);
  ASSERT_EQ(device->SetIndices(indices, 7), D3D_OK);
  // One reference comes from the create call and one from the binding.
  EXPECT_EQ(Count(texture), 2u);
  EXPECT_EQ(Count(vertices), 2u);
  EXPECT_EQ(Count(indices), 2u);

  // The program's references go; the bindings keep the objects alive and usable.
  EXPECT_EQ(texture->Release(), 1u);
  EXPECT_EQ(vertices->Release(), 1u);
  EXPECT_EQ(indices->Release(), 1u);
  // GetTexture, GetStreamSource and GetIndices each add a reference, so every successful get below
  // is paired with a Release. Without it the unbinding at the end would not drop the count to
  // zero.
  IDirect3DBaseTexture8* bound = nullptr;
  ASSERT_EQ(device->GetTexture(3, &bound), D3D_OK);
  EXPECT_EQ(bound, texture);
  EXPECT_EQ(bound->GetLevelCount(), 1u);
  bound->Release();
  IDirect3DVertexBuffer8* stream = nullptr;
  UINT stride = 0;
  ASSERT_EQ(device->GetStreamSource(2, &stream, &stride), D3D_OK);
  EXPECT_EQ(stream, vertices);
  EXPECT_EQ(stride, 24u);
  D3DVERTEXBUFFER_DESC desc{};
  EXPECT_EQ(stream->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Size, 96u);
  stream->Release();
  IDirect3DIndexBuffer8* boundIndices = nullptr;
  UINT base = 0;
  ASSERT_EQ(device->GetIndices(&boundIndices, &base), D3D_OK);
  EXPECT_EQ(boundIndices, indices);
  EXPECT_EQ(base, 7u);
  // This gives back the reference GetIndices added; the 1 that remains is the binding's own.
  EXPECT_EQ(boundIndices->Release(), 1u);

  // Unbinding releases the last reference; nothing is left to query.
  ASSERT_EQ(device->SetTexture(3, nullptr), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(2, nullptr, 0), D3D_OK);
  ASSERT_EQ(device->SetIndices(nullptr, 0), D3D_OK);
  // bound still holds the old address here, so the null expected next must have been written by
  // GetTexture.
  ASSERT_EQ(device->GetTexture(3, &bound), D3D_OK);
  EXPECT_EQ(bound, nullptr);
}

TEST_F(LifetimeTest, RebindingTheSameResourceKeepsItsCount) {
  MakeDevice();
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  // Setting the texture that is already bound must not add a second binding reference: the
  // creator's 1 and the binding's 1 stay at 2.
  device->SetTexture(0, texture);
  device->SetTexture(0, texture);
  EXPECT_EQ(Count(texture), 2u);
  device->SetTexture(0, nullptr);
  // A reference leaked by the second SetTexture would make this 1 instead of 0.
  EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(LifetimeTest, TextureLevelsCountOnTheirTexture) {
  MakeDevice();
  IDirect3DTexture8* texture = nullptr;
  // Zero levels asks for the full chain: 8, 4, 2 and 1 pixels wide, which is 4 levels.
  ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture), D3D_OK);
  EXPECT_EQ(texture->GetLevelCount(), 4u);
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(2, &level), D3D_OK);
  EXPECT_EQ(Count(texture), 2u);
  EXPECT_EQ(texture->Release(), 1u);  // the level still holds the texture
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
  // Level 2 of an 8 pixel wide texture is 8 >> 2 = 2 pixels wide.
  EXPECT_EQ(desc.Width, 2u);
  EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
  // The level shares its texture's count, so releasing the level drops the last reference to the
  // whole texture.
  EXPECT_EQ(level->Release(), 0u);
}

TEST_F(LifetimeTest, DeviceHoldsItsDirect3DAndFreesWhatItHolds) {
  MakeDevice();
  // The fixture holds one reference and the device the other.
  EXPECT_EQ(Count(direct3d), 2u);
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  device->SetTexture(0, texture);
  texture->Release();  // only the binding holds it now
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);

  // The count reaches zero although the program still holds the back buffer: a surface handed out
  // does not keep the device alive.
  EXPECT_EQ(device->Release(), 0u);
  // The fixture's pointer would dangle from here on, so it is cleared before anything else can use
  // it.
  device = nullptr;
  EXPECT_EQ(Count(direct3d), 1u);
  // A surface the program kept is still memory it may use, but no longer reaches a device.
  D3DSURFACE_DESC desc{};
  EXPECT_EQ(backBuffer->GetDesc(&desc), D3D_OK);
  // A value that is not null shows that the failing GetDevice writes null itself and does not just
  // leave the pointer alone.
  IDirect3DDevice8* owner = reinterpret_cast<IDirect3DDevice8*>(0x1);
  EXPECT_EQ(backBuffer->GetDevice(&owner), D3DERR_INVALIDCALL);
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(backBuffer->Release(), 0u);
}

TEST_F(LifetimeTest, GetDeviceAddsAReference) {
  MakeDevice();
  IDirect3DVertexBuffer8* vertices = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vertices), D3D_OK);
  IDirect3DDevice8* owner = nullptr;
  ASSERT_EQ(vertices->GetDevice(&owner), D3D_OK);
  EXPECT_EQ(owner, device);
  // The fixture's reference and the one from GetDevice make 2. The vertex buffer adds none of its
  // own, or this would be 3.
  EXPECT_EQ(Count(device), 2u);
  owner->Release();
  IDirect3D8* d3d = nullptr;
  ASSERT_EQ(device->GetDirect3D(&d3d), D3D_OK);
  EXPECT_EQ(d3d, direct3d);
  d3d->Release();
  vertices->Release();
}

TEST_F(LifetimeTest, ResourcesOfAnotherDeviceCannotBeBound) {
  MakeDevice();
  HWND otherWindow = MakeWindow(16, 16);
  D3DPRESENT_PARAMETERS parameters = WindowedParameters(otherWindow);
  IDirect3DDevice8* other = nullptr;
  // Both devices come from the same Direct3D object, so the resources below differ from acceptable
  // ones in their owner alone.
  ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, otherWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                   &other),
            D3D_OK);
  IDirect3DTexture8* texture = nullptr;
  IDirect3DVertexBuffer8* vertices = nullptr;
  ASSERT_EQ(other->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  ASSERT_EQ(other->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vertices), D3D_OK);
  EXPECT_EQ(device->SetTexture(0, texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetStreamSource(0, vertices, 16), D3DERR_INVALIDCALL);
  // A refused SetTexture must not keep a reference; the 1 left is the creator's.
  EXPECT_EQ(Count(texture), 1u);
  texture->Release();
  vertices->Release();
  other->Release();
}

}  // namespace
}  // namespace d3d8_test
