// IDirect3DDevice8: Present into the window, the display mode and the front buffer read-back.
// Running out of memory is Present's failure result (E_OUTOFMEMORY), never an exception.
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

#include "platform/d3d8/api/device.h"
#include "platform/d3d8/api/formats.h"
#include "platform/d3d8/api/profile_hooks.h"

namespace d3d8 {
namespace {

constexpr int kAssumedRefreshRate = 60;  // the window system may not know the display's rate
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// While nothing of the window shows, frames are paced by its events: a few a second at most.
constexpr DWORD kHiddenFrameMilliseconds = 250;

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

uint32_t ToArgb(uint32_t pixel, const win32::PixelFormat& format) {
  return kOpaqueBlack | Channel(pixel, format.redMask) << 16 | Channel(pixel, format.greenMask) << 8 |
         Channel(pixel, format.blueMask);
}

}  // namespace

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* mode) {
  if (ProfileFails("GetDisplayMode")) return D3DERR_INVALIDCALL;
  if (mode == nullptr) return D3DERR_INVALIDCALL;
  if (fullscreen_) {
    *mode = fullscreenMode_;  // emulated: the desktop's own mode stays
    return D3D_OK;
  }
  return AdapterDesktopMode(mode) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                        const void* /*dirtyRegion*/) try {
  if (ProfileFails("Present")) return D3DERR_INVALIDCALL;
  // Presenting part of the frame is not supported: the whole back buffer fills the client area.
  if (sourceRect != nullptr || destRect != nullptr) return D3DERR_INVALIDCALL;
  if (inScene_ || backBuffer_->Locked()) return D3DERR_INVALIDCALL;
  // A frame that a clear or a draw could not finish for lack of memory is not shown.
  if (std::exchange(frameIncomplete_, false)) return E_OUTOFMEMORY;
  HWND window = destWindowOverride != nullptr ? destWindowOverride : deviceWindow_;
  if (!IsWindow(window)) return D3DERR_INVALIDCALL;
  if (win32::WaitWhileWindowHidden(window, kHiddenFrameMilliseconds)) return D3D_OK;
  // A frame the window system does not take is reported, not claimed shown.
  win32::PixelView view{};
  if (!win32::LockWindowPixels(window, &view)) return D3DERR_DRIVERINTERNALERROR;
  // Windowed, the frame is stretched over the client area, as the platform does; fullscreen, it
  // is scaled onto the whole screen with its aspect ratio kept.
  const raster::ColorBuffer& frame = *backBuffer_->Buffer();
  const raster::ViewPlacement placement = parameters_.Windowed
                                              ? raster::ViewPlacement{0, 0, view.width, view.height}
                                              : raster::Letterbox(frame.Width(), frame.Height(), view.width, view.height);
  renderer_.ResolveToView(frame, view, placement);  // spread over the worker threads
  KeepShownFrame(window, view, placement);
  if (!win32::PresentWindowPixels(window)) return D3DERR_DRIVERINTERNALERROR;
  if (!parameters_.Windowed && parameters_.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE) {
    WaitForNextRefresh();
  }
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

void Device::KeepShownFrame(HWND window, const win32::PixelView& view, const raster::ViewPlacement& placement) {
  int bytesPerPixel = view.format.bitsPerPixel / 8;
  if (bytesPerPixel != 2 && bytesPerPixel != 4) return;
  ShownFrame& shown = shownFrame_;
  // The storage first: when it cannot be had, the frame kept before stays whole.
  shown.pixels.resize(static_cast<size_t>(view.width) * bytesPerPixel * view.height);
  shown.placement = placement;
  shown.width = view.width;
  shown.height = view.height;
  shown.pitch = view.width * bytesPerPixel;
  shown.format = view.format;
  shown.window = window;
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
  if (FAILED(GetDisplayMode(&mode))) return D3DERR_INVALIDCALL;
  if (image->Format() != D3DFMT_A8R8G8B8 || image->Width() != mode.Width || image->Height() != mode.Height) {
    return D3DERR_INVALIDCALL;
  }
  const int width = static_cast<int>(mode.Width);
  const int height = static_cast<int>(mode.Height);
  uint8_t* bits = image->Bits();
  const int pitch = image->Pitch();
  const ShownFrame& shown = shownFrame_;
  const bool framed = !shown.pixels.empty() && IsWindow(shown.window);
  const auto row = [&](int y) { return reinterpret_cast<uint32_t*>(bits + static_cast<ptrdiff_t>(y) * pitch); };
  const auto shownPixel = [&](int x, int y) {
    return ToArgb(LoadPixel(shown.pixels.data() + static_cast<size_t>(y) * shown.pitch +
                                static_cast<size_t>(x) * static_cast<size_t>(shown.format.bitsPerPixel / 8),
                            shown.format.bitsPerPixel / 8),
                  shown.format);
  };

  // Fullscreen, the screen shows the emulated mode scaled: each of its pixels is read back from the
  // centre of its scaled area, which for an enlargement is exactly the pixel presented.
  if (fullscreen_) {
    const raster::ViewPlacement& placed = shown.placement;
    for (int y = 0; y < height; ++y) {
      uint32_t* out = row(y);
      if (!framed || placed.width <= 0 || placed.height <= 0) {
        std::fill(out, out + width, kOpaqueBlack);
        continue;
      }
      const int sy = placed.y + raster::NearestSource(y, height, placed.height);
      for (int x = 0; x < width; ++x) out[x] = shownPixel(placed.x + raster::NearestSource(x, width, placed.width), sy);
    }
    return D3D_OK;
  }

  // Windowed: the screen as the window system shows it, where it has the mode's size; a screen
  // that cannot be read there leaves nothing true to copy.
  win32::DisplayMode screen{};
  const bool wholeScreen = win32::GetDesktopMode(&screen) && screen.width == width && screen.height == height;
  if (wholeScreen && !win32::ReadScreenPixels(reinterpret_cast<uint32_t*>(bits), width, height, pitch)) {
    return D3DERR_NOTAVAILABLE;
  }
  if (!wholeScreen) {
    for (int y = 0; y < height; ++y) std::fill(row(y), row(y) + width, kOpaqueBlack);
  }

  // Then the frame this device showed last, where its window's client area lies on the screen now.
  POINT origin{0, 0};
  if (!framed || !ClientToScreen(shown.window, &origin)) return D3D_OK;
  const int x0 = std::max<int>(0, origin.x);
  const int x1 = std::min<int>(width, origin.x + shown.width);
  const bool plainXrgb = shown.format.bitsPerPixel == 32 && shown.format.redMask == 0x00FF0000u &&
                         shown.format.greenMask == 0x0000FF00u && shown.format.blueMask == 0x000000FFu;
  for (int sy = 0; sy < shown.height; ++sy) {
    const int y = origin.y + sy;
    if (y < 0 || y >= height || x0 >= x1) continue;
    uint32_t* out = row(y);
    if (plainXrgb) {
      const uint8_t* source = shown.pixels.data() + static_cast<size_t>(sy) * shown.pitch;
      for (int x = x0; x < x1; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, source + static_cast<ptrdiff_t>(x - origin.x) * 4, 4);
        out[x] = kOpaqueBlack | pixel;
      }
      continue;
    }
    for (int x = x0; x < x1; ++x) out[x] = shownPixel(x - origin.x, sy);
  }
  return D3D_OK;
}

}  // namespace d3d8
