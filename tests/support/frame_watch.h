// Watches a whole run of the demo through its device, so that a test can act between the run's
// steps: once InitDirect3D is done (it sets the view transform last, and nothing sets it again)
// and at the start of each frame (UpdateFrame's first device call sets the world transform, after
// the pass's pump and the input update). Build the Demo with Factory().
#pragma once

#include <functional>

#include "framework/framework.h"
#include "tests/support/d3d8/direct3d_decorator.h"

namespace demotest {

class FrameWatch {
 public:
  // Runs between InitDirect3D and InitDemo.
  std::function<void()> onInitiated;
  // Runs as each frame starts, before it draws, with the frame's number counted from 1: what it
  // queues, the next pass of the main loop sees.
  std::function<void(int frame)> onFrame;

  // Frames started so far.
  int frames() const { return frames_; }

  // A Direct3D factory whose devices report here; this watch must outlive them.
  Framework::Direct3DFactory Factory(Framework::Direct3DFactory inner = Direct3DCreate8) {
    return [this, inner](UINT sdkVersion) -> IDirect3D8* {
      IDirect3D8* direct3d = inner(sdkVersion);
      if (!direct3d) return nullptr;
      return new d3d8test::Direct3DDecorator(direct3d, [this](IDirect3DDevice8* device) {
        return new WatchedDevice(device, *this);
      });
    };
  }

 private:
  class WatchedDevice : public d3d8test::DeviceDecorator {
   public:
    WatchedDevice(IDirect3DDevice8* device, FrameWatch& watch) : DeviceDecorator(device), watch_(watch) {}

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
      // The light sphere's world transform comes later in the same frame.
      if (state == D3DTS_WORLD && !inFrame_) {
        inFrame_ = true;
        ++watch_.frames_;
        if (watch_.onFrame) watch_.onFrame(watch_.frames_);
      }
      const HRESULT result = inner_->SetTransform(state, matrix);
      if (state == D3DTS_VIEW && watch_.onInitiated) watch_.onInitiated();
      return result;
    }
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const void* dirtyRegion) override {
      inFrame_ = false;
      return inner_->Present(sourceRect, destRect, destWindowOverride, dirtyRegion);
    }

   private:
    FrameWatch& watch_;
    bool inFrame_ = false;
  };

  int frames_ = 0;
};

}  // namespace demotest
