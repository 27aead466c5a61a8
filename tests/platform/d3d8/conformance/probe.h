// What the conformance probes share: a 64 x 48 A8R8G8B8 device, a draw of vertices from user
// memory inside a scene, and the colour at the centre of the target.
#pragma once

#include <vector>

#include "tests/platform/d3d8/api/device_fixture.h"

namespace d3d8_test {

constexpr int kWidth = 64, kHeight = 48;
constexpr D3DCOLOR kBackground = 0xFF204060;
constexpr D3DCOLOR kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

class Probe : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    NewDevice();
  }
  void TearDown() override {
    for (IUnknown* object : held) object->Release();
    DeviceTest::TearDown();
  }

  // Objects the test made, released at its end before the device.
  template <class T>
  T* Hold(T* object) {
    if (object != nullptr) held.push_back(object);
    return object;
  }

  // A device in a new device's state (both faces drawn), in place of the one before.
  void NewDevice() {
    if (device != nullptr) device->Release();
    device = nullptr;
    MakeDevice(kWidth, kHeight);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }

  // Clears the target to kBackground (and depth to 1), then draws the triangle list in a scene.
  template <class Vertex>
  HRESULT Draw(const std::vector<Vertex>& vertices) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    device->BeginScene();
    HRESULT hr = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(vertices.size() / 3), vertices.data(),
                                         sizeof(Vertex));
    device->EndScene();
    return hr;
  }

  uint32_t Centre() { return BackBufferPixel(kWidth / 2, kHeight / 2); }

  std::vector<IUnknown*> held;
};

}  // namespace d3d8_test
