// IDirect3DDevice8: Present into the window, the display mode and the front buffer read-back.
#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

#include "platform/d3d8/device.h"
#include "platform/d3d8/formats.h"
#include "platform/d3d8/profile_hooks.h"

namespace d3d8 {
namespace {

constexpr int kAssumedRefreshRate = 60;  // the window system may not know the display's rate
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// One channel of a window pixel widened to 8 bits by repeating its top bits.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = std::countr_zero(mask);
  int bits = std::popcount(mask);
  uint32_t value = (pixel & mask) >> shift;
  if (bits >= 8) return value >> (bits - 8);
  uint32_t widened = 0;
  int filled = 0;
  for (; filled < 8; filled += bits) widened = (widened << bits) | value;
  return widened >> (filled - 8);
}

// Window pixels are 16 or 32 bits in the machine's byte order.
uint32_t LoadPixel(const uint8_t* at, int bytesPerPixel) {
  if (bytesPerPixel == 2) {
    uint16_t pixel;
    std::memcpy(&pixel, at, sizeof(pixel));
    return pixel;
  }
  uint32_t pixel;
  std::memcpy(&pixel, at, sizeof(pixel));
  return pixel;
}

void StorePixel(uint8_t* at, int bytesPerPixel, uint32_t pixel) {
  if (bytesPerPixel == 2) {
    auto narrow = static_cast<uint16_t>(pixel);
    std::memcpy(at, &narrow, sizeof(narrow));
  } else {
    std::memcpy(at, &pixel, sizeof(pixel));
  }
}

uint32_t ToArgb(uint32_t pixel, const win32::PixelFormat& format) {
  return kOpaqueBlack | Channel(pixel, format.redMask) << 16 | Channel(pixel, format.greenMask) << 8 |
         Channel(pixel, format.blueMask);
}

// An 8-bit channel placed in a window pixel's mask, keeping its top bits.
uint32_t Place(uint32_t value, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = std::countr_zero(mask);
  int bits = std::popcount(mask);
  return bits >= 8 ? (value << (bits - 8)) << shift : (value >> (8 - bits)) << shift;
}

// A client area of another size than the back buffer shows the frame stretched over it, as a
// windowed present does on the platform; each window pixel takes the frame pixel under its centre.
void StretchToView(const pipeline::ColorBuffer& frame, const win32::PixelView& view, std::vector<uint32_t>* scratch) {
  int bytesPerPixel = view.format.bitsPerPixel / 8;
  if (bytesPerPixel != 2 && bytesPerPixel != 4) return;
  const int64_t width = frame.Width();
  const int64_t height = frame.Height();
  scratch->resize(static_cast<size_t>(width * height));
  frame.ResolveToArgb(scratch->data(), static_cast<int>(width) * 4);
  for (int y = 0; y < view.height; ++y) {
    const uint32_t* source = scratch->data() + ((2 * y + 1) * height / (2 * view.height)) * width;
    uint8_t* row = view.pixels + static_cast<ptrdiff_t>(y) * view.pitch;
    for (int x = 0; x < view.width; ++x) {
      uint32_t argb = source[(2 * x + 1) * width / (2 * view.width)];
      uint32_t pixel = Place((argb >> 16) & 0xFF, view.format.redMask) | Place((argb >> 8) & 0xFF, view.format.greenMask) |
                       Place(argb & 0xFF, view.format.blueMask);
      StorePixel(row + static_cast<ptrdiff_t>(x) * bytesPerPixel, bytesPerPixel, pixel);
    }
  }
}

}  // namespace

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* mode) {
  if (ProfileFails("GetDisplayMode")) return D3DERR_INVALIDCALL;
  if (mode == nullptr) return D3DERR_INVALIDCALL;
  if (fullscreenSwitched_) {
    *mode = fullscreenMode_;
    return D3D_OK;
  }
  return AdapterDesktopMode(mode) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                        const void* /*dirtyRegion*/) {
  if (ProfileFails("Present")) return D3DERR_INVALIDCALL;
  // Presenting part of the frame is not supported: the whole back buffer fills the client area.
  if (sourceRect != nullptr || destRect != nullptr) return D3DERR_INVALIDCALL;
  if (inScene_ || backBuffer_->Locked()) return D3DERR_INVALIDCALL;
  HWND window = destWindowOverride != nullptr ? destWindowOverride : deviceWindow_;
  if (!IsWindow(window)) return D3DERR_INVALIDCALL;
  win32::PixelView view{};
  if (win32::LockWindowPixels(window, &view)) {
    const pipeline::ColorBuffer& frame = *backBuffer_->Buffer();
    if (view.width == frame.Width() && view.height == frame.Height()) {
      renderer_.ResolveToView(frame, view);  // spread over the worker threads
    } else if (view.width > 0 && view.height > 0) {
      StretchToView(frame, view, &stretchScratch_);
    }
    KeepShownFrame(window, view);
    win32::PresentWindowPixels(window);
  }
  if (!parameters_.Windowed && parameters_.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE) {
    WaitForNextRefresh();
  }
  return D3D_OK;
}

void Device::KeepShownFrame(HWND window, const win32::PixelView& view) {
  int bytesPerPixel = view.format.bitsPerPixel / 8;
  if (bytesPerPixel != 2 && bytesPerPixel != 4) return;
  ShownFrame& shown = shownFrame_;
  shown.width = view.width;
  shown.height = view.height;
  shown.pitch = view.width * bytesPerPixel;
  shown.format = view.format;
  shown.window = window;
  shown.pixels.resize(static_cast<size_t>(shown.pitch) * shown.height);
  for (int y = 0; y < view.height; ++y) {
    std::memcpy(shown.pixels.data() + static_cast<size_t>(y) * shown.pitch,
                view.pixels + static_cast<ptrdiff_t>(y) * view.pitch, shown.pitch);
  }
}

// Fullscreen frames follow the display's refresh: at most one per refresh period.
void Device::WaitForNextRefresh() {
  int rate = fullscreenMode_.RefreshRate != 0 ? static_cast<int>(fullscreenMode_.RefreshRate) : kAssumedRefreshRate;
  auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / rate));
  auto now = std::chrono::steady_clock::now();
  if (nextRefresh_ > now) {
    std::this_thread::sleep_until(nextRefresh_);
    nextRefresh_ += period;
  } else {
    nextRefresh_ = now + period;  // first frame, or fell behind: start the rhythm again
  }
}

HRESULT Device::GetFrontBuffer(IDirect3DSurface8* destSurface) {
  if (ProfileFails("GetFrontBuffer")) return D3DERR_INVALIDCALL;
  auto* image = dynamic_cast<ImageSurface*>(destSurface);
  if (image == nullptr || image->OwnerDevice() != this || image->Locked()) return D3DERR_INVALIDCALL;
  D3DDISPLAYMODE mode{};
  if (fullscreenSwitched_) {
    mode = fullscreenMode_;
  } else if (!AdapterDesktopMode(&mode)) {
    return D3DERR_INVALIDCALL;
  }
  if (image->Format() != D3DFMT_A8R8G8B8 || image->Width() != mode.Width || image->Height() != mode.Height) {
    return D3DERR_INVALIDCALL;
  }
  int width = static_cast<int>(mode.Width);
  int height = static_cast<int>(mode.Height);
  uint8_t* bits = image->Bits();
  int pitch = image->Pitch();

  // The screen as the window system shows it, where it can be read and has the mode's size.
  win32::DisplayMode screen{};
  bool screenRead = win32::GetDesktopMode(&screen) && screen.width == width && screen.height == height &&
                    win32::ReadScreenPixels(reinterpret_cast<uint32_t*>(bits), width, height, pitch);
  if (!screenRead) {
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(bits + static_cast<ptrdiff_t>(y) * pitch);
      std::fill(row, row + width, kOpaqueBlack);
    }
  }

  // Then the frame this device showed last, where its window's client area lies on the screen.
  const ShownFrame& shown = shownFrame_;
  POINT origin{0, 0};
  if (shown.pixels.empty() || !IsWindow(shown.window) || !ClientToScreen(shown.window, &origin)) return D3D_OK;
  int bytesPerPixel = shown.format.bitsPerPixel / 8;
  int x0 = std::max<int>(0, origin.x);
  int x1 = std::min<int>(width, origin.x + shown.width);
  for (int sy = 0; sy < shown.height; ++sy) {
    int y = origin.y + sy;
    if (y < 0 || y >= height || x0 >= x1) continue;
    const uint8_t* source = shown.pixels.data() + static_cast<size_t>(sy) * shown.pitch;
    auto* row = reinterpret_cast<uint32_t*>(bits + static_cast<ptrdiff_t>(y) * pitch);
    if (bytesPerPixel == 4 && shown.format.redMask == 0x00FF0000u && shown.format.greenMask == 0x0000FF00u &&
        shown.format.blueMask == 0x000000FFu) {
      for (int x = x0; x < x1; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, source + static_cast<ptrdiff_t>(x - origin.x) * 4, 4);
        row[x] = kOpaqueBlack | pixel;
      }
      continue;
    }
    for (int x = x0; x < x1; ++x) {
      row[x] = ToArgb(LoadPixel(source + static_cast<ptrdiff_t>(x - origin.x) * bytesPerPixel, bytesPerPixel),
                      shown.format);
    }
  }
  return D3D_OK;
}

}  // namespace d3d8
