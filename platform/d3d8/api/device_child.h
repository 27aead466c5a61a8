// The tie between a device and the objects it made. The device does not outlive its last
// reference for their sake: when it goes, the objects still held by the program stay usable as
// memory but are cut off from it (GetDevice fails).
#pragma once

#include "platform/d3d8/d3d8.h"

namespace d3d8 {

class Device;

class DeviceChild {
 public:
  explicit DeviceChild(Device* device);
  virtual ~DeviceChild();
  DeviceChild(const DeviceChild&) = delete;
  DeviceChild& operator=(const DeviceChild&) = delete;

  Device* OwnerDevice() const { return device_; }
  void DetachFromDevice() { device_ = nullptr; }
  // IDirect3DResource8::GetDevice and IDirect3DSurface8::GetDevice.
  HRESULT GetOwnerDevice(IDirect3DDevice8** device);

 private:
  Device* device_;
};

}  // namespace d3d8
