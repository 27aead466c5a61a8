// IDirect3DDevice8: Present into the window, the display mode and the front buffer read-back.
// Running out of memory is Present's failure result (E_OUTOFMEMORY), never an exception.
#include <algorithm>
#include <new>
#include <thread>
#include <utility>

#include "platform/d3d8/api/device.h"
#include "platform/win32/backend/pixel_format.h"

namespace d3d8 {
namespace {

constexpr int kAssumedRefreshRate = 60;  // the window system may not know the display's rate
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// While nothing of the window shows, frames are paced by its events: a few a second at most.
constexpr DWORD kHiddenFrameMilliseconds = 250;

// The window's pixels as the resolve fills them: packed by the codec, or copied from an R5G6B5
// back buffer where the window's layout is that one.
raster::ResolveSurface SurfaceOf(const win32::PixelView& view, const win32::PixelCodec& codec) {
  return {view.pixels,
          view.pitch,
          view.width,
          view.height,
          codec.BytesPerPixel(),
          view.format == win32::kRgb565 ? D3DFMT_R5G6B5 : D3DFMT_UNKNOWN,
          [](const void* packer, const uint32_t* argb, int count, uint8_t* pixels) {
            static_cast<const win32::PixelCodec*>(packer)->PackRow(argb, count, pixels);
          },
          &codec};
}

}  // namespace

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* mode) {
  if (mode == nullptr) return D3DERR_INVALIDCALL;
  if (fullscreen_) {
    *mode = fullscreenMode_;  // emulated: the desktop's own mode stays
    return D3D_OK;
  }
  return environment_->DesktopMode(mode) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                        const void* /*dirtyRegion*/) try {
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
  const win32::PixelCodec codec(view.format);
  if (!codec.Storable()) return D3DERR_DRIVERINTERNALERROR;
  // Windowed, the frame is stretched over the client area, as the platform does; fullscreen, it
  // is scaled onto the whole screen with its aspect ratio kept.
  const raster::ColorBuffer& frame = *backBuffer_->Buffer();
  const raster::ViewPlacement placement = parameters_.Windowed
                                              ? raster::ViewPlacement{0, 0, view.width, view.height}
                                              : raster::Letterbox(frame.Width(), frame.Height(), view.width, view.height);
  // The frame is resolved into the one kept for GetFrontBuffer and packed into the window's format
  // from there, spread over the worker threads. The storage first: when it cannot be had, the frame
  // kept before stays whole.
  ShownFrame& shown = shownFrame_;
  shown.argb.resize(static_cast<size_t>(frame.Width()) * static_cast<size_t>(frame.Height()));
  shown.width = frame.Width();
  shown.height = frame.Height();
  shown.viewWidth = view.width;
  shown.viewHeight = view.height;
  shown.format = view.format;
  shown.window = window;
  shown.placement = placement;
  renderer_.ResolveToSurface(frame, shown.argb.data(), SurfaceOf(view, codec), placement);
  if (!win32::PresentWindowPixels(window)) return D3DERR_DRIVERINTERNALERROR;
  if (!parameters_.Windowed && parameters_.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE) {
    WaitForNextRefresh();
  }
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

uint32_t Device::ShownFrame::ViewPixel(int x, int y) const {
  if (x < placement.x || y < placement.y || x >= placement.x + placement.width || y >= placement.y + placement.height) {
    return kOpaqueBlack;
  }
  const int row = raster::NearestSource(y - placement.y, placement.height, height);
  const int column = raster::NearestSource(x - placement.x, placement.width, width);
  return argb[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)];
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
  const bool framed = !shown.argb.empty() && IsWindow(shown.window);
  const win32::PixelCodec codec(shown.format);
  const auto row = [&](int y) { return reinterpret_cast<uint32_t*>(bits + static_cast<ptrdiff_t>(y) * pitch); };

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
      for (int x = 0; x < width; ++x) out[x] = shown.ViewPixel(placed.x + raster::NearestSource(x, width, placed.width), sy);
      codec.QuantiseRow(out, width);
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
  const int x1 = std::min<int>(width, origin.x + shown.viewWidth);
  for (int sy = 0; sy < shown.viewHeight; ++sy) {
    const int y = origin.y + sy;
    if (y < 0 || y >= height || x0 >= x1) continue;
    uint32_t* out = row(y);
    for (int x = x0; x < x1; ++x) out[x] = shown.ViewPixel(x - origin.x, sy);
    codec.QuantiseRow(out + x0, x1 - x0);
  }
  return D3D_OK;
}

}  // namespace d3d8
