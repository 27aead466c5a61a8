// Running out of memory inside a D3DX call, on the software device: the call fails with its
// result (E_OUTOFMEMORY where it has none of its own), nothing throws through the interface, and
// once memory is back the same call succeeds. The memory runs out through the test executable's
// own operator new.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "headless_device.h"
#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/save_surface.h"
#include "tests/support/failing_new.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FailingAllocations;

const char kShader[] = "vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, c4\n";

LOGFONTA CourierNew() {
  LOGFONTA lf{};
  lf.lfHeight = -18;
  lf.lfWeight = FW_BOLD;
  std::strcpy(lf.lfFaceName, "Courier New");
  return lf;
}

class D3DXOutOfMemory : public d3dx_test::HeadlessDeviceTest {
 public:
  using HeadlessDeviceTest::device;

  void SetUp() override {
    char pattern[] = "/tmp/celshade-d3dx-memory-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
    std::ofstream(directory / "shader.txt", std::ios::binary) << kShader;
    MakeDevice(64, 48);
  }
  void TearDown() override {
    Release(font);
    Release(mesh);
    Release(surface);
    HeadlessDeviceTest::TearDown();
    fs::remove_all(directory);
  }

  template <typename T>
  static void Release(T*& object) {
    if (object) object->Release();
    object = nullptr;
  }

  fs::path directory;
  ID3DXFont* font = nullptr;
  ID3DXMesh* mesh = nullptr;
  IDirect3DSurface8* surface = nullptr;
  std::string file;  // a path made before the memory runs out
};

struct Call {
  const char* name;
  std::function<void(D3DXOutOfMemory&)> prepare;  // with memory
  // Made once without memory and once with: its result, with everything it made released.
  std::function<HRESULT(D3DXOutOfMemory&)> call;
  HRESULT result;
};

void PrintTo(const Call& call, std::ostream* out) { *out << call.name; }

class D3DXShortage : public D3DXOutOfMemory, public testing::WithParamInterface<Call> {};

TEST_P(D3DXShortage, FailsWithoutMemoryAndSucceedsWithIt) {
  const Call& call = GetParam();
  if (call.prepare) {
    ASSERT_NO_FATAL_FAILURE(call.prepare(*this));
  }
  HRESULT without = D3D_OK;
  size_t refused = 0;
  {
    FailingAllocations shortage;
    without = call.call(*this);
    refused = shortage.Refused();
  }
  EXPECT_EQ(without, call.result);
  EXPECT_GT(refused, 0u) << "the call took no memory: the case shows nothing";
  EXPECT_EQ(call.call(*this), D3D_OK);
}

HRESULT CreateTorus(D3DXOutOfMemory& t) {
  HRESULT hr = D3DXCreateTorus(t.device, 1.5f, 4.0f, 24, 36, &t.mesh, nullptr);
  t.Release(t.mesh);
  return hr;
}

HRESULT Assemble(D3DXOutOfMemory& t) {
  ID3DXBuffer* code = nullptr;
  HRESULT hr = D3DXAssembleShader(kShader, sizeof kShader - 1, 0, nullptr, &code, nullptr);
  t.Release(code);
  return hr;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, D3DXShortage,
    testing::Values(
        Call{"CreateTorus", nullptr, CreateTorus, E_OUTOFMEMORY},
        Call{"CreateSphere", nullptr,
             [](D3DXOutOfMemory& t) {
               HRESULT hr = D3DXCreateSphere(t.device, 0.25f, 12, 24, &t.mesh, nullptr);
               t.Release(t.mesh);
               return hr;
             },
             E_OUTOFMEMORY},
        Call{"CreateFontIndirect", nullptr,
             [](D3DXOutOfMemory& t) {
               const LOGFONTA lf = CourierNew();
               HRESULT hr = D3DXCreateFontIndirect(t.device, &lf, &t.font);
               t.Release(t.font);
               return hr;
             },
             E_OUTOFMEMORY},
        Call{"AssembleShader", nullptr, Assemble, E_OUTOFMEMORY},
        Call{"AssembleShaderFromFile", [](D3DXOutOfMemory& t) { t.file = (t.directory / "shader.txt").string(); },
             [](D3DXOutOfMemory& t) {
               ID3DXBuffer* code = nullptr;
               HRESULT hr = D3DXAssembleShaderFromFileA(t.file.c_str(), 0, nullptr, &code, nullptr);
               t.Release(code);
               return hr;
             },
             E_OUTOFMEMORY},
        // The first draw of a mesh grows the device's vertex and index scratch.
        Call{"DrawSubsetOfANewDevice",
             [](D3DXOutOfMemory& t) {
               ASSERT_EQ(D3DXCreateTorus(t.device, 1.5f, 4.0f, 24, 36, &t.mesh, nullptr), D3D_OK);
               t.device->BeginScene();
             },
             [](D3DXOutOfMemory& t) { return t.mesh->DrawSubset(0); }, E_OUTOFMEMORY},
        Call{"SaveSurfaceToFile",
             [](D3DXOutOfMemory& t) {
               ASSERT_EQ(t.device->CreateImageSurface(64, 48, D3DFMT_A8R8G8B8, &t.surface), D3D_OK);
               t.file = (t.directory / "saved.bmp").string();
             },
             [](D3DXOutOfMemory& t) {
               return D3DXSaveSurfaceToFileA(t.file.c_str(), D3DXIFF_BMP, t.surface, nullptr, nullptr);
             },
             E_OUTOFMEMORY},
        Call{"SaveSurfaceToNewFile",
             [](D3DXOutOfMemory& t) {
               ASSERT_EQ(t.device->CreateImageSurface(64, 48, D3DFMT_A8R8G8B8, &t.surface), D3D_OK);
               t.file = (t.directory / "new.bmp").string();
             },
             [](D3DXOutOfMemory& t) {
               return d3dx::SaveSurfaceToNewFile(t.file.c_str(), D3DXIFF_BMP, t.surface, nullptr, nullptr);
             },
             E_OUTOFMEMORY}),
    [](const testing::TestParamInfo<Call>& info) { return std::string(info.param.name); });

// The font's first draw on a new device cannot grow the device's scratch: nothing is drawn, the
// call says so, and the next draw with memory draws.
TEST_F(D3DXOutOfMemory, TextDrawnWithoutMemoryDrawsNothingAndSaysSo) {
  const LOGFONTA lf = CourierNew();
  ASSERT_EQ(D3DXCreateFontIndirect(device, &lf, &font), D3D_OK);
  RECT rect{0, 0, 64, 48};
  device->BeginScene();
  INT height = -1;
  {
    FailingAllocations shortage;
    height = font->DrawTextA("FPS", -1, &rect, DT_LEFT | DT_TOP, 0xFFFFFF00);
  }
  EXPECT_EQ(height, 0);
  EXPECT_GT(font->DrawTextA("FPS", -1, &rect, DT_LEFT | DT_TOP, 0xFFFFFF00), 0);
  device->EndScene();
}

}  // namespace
