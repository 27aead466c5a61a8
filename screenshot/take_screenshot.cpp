// F1: the whole display, copied from the front buffer, saved as the first free screen%03d.bmp.

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "framework/framework.h"
#include "log/error_log.h"
#include "platform/d3dx8/d3dx8.h"

namespace {

const int kMaxScreenshots = 1000;

enum class Reservation { Reserved, Taken, Unwritable };

// A name is free only when nothing of that name exists, not merely when it cannot be read; it is
// then created exclusively, so an existing file, or one made by another program since the check,
// is never replaced.
Reservation Reserve(const char* name) {
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(name, error))) return Reservation::Taken;
  FILE* file = std::fopen(name, "wbx");
  if (!file) return errno == EEXIST ? Reservation::Taken : Reservation::Unwritable;
  std::fclose(file);
  return Reservation::Reserved;
}

}  // namespace

void Framework::TakeScreenshot(IDirect3DDevice8* device) {
  ErrorLog& log = ErrorLog::Instance();

  char name[32];
  Reservation reservation = Reservation::Taken;
  for (int n = 0; n < kMaxScreenshots && reservation == Reservation::Taken; ++n) {
    std::snprintf(name, sizeof name, "screen%03d.bmp", n);
    reservation = Reserve(name);
  }
  if (reservation == Reservation::Taken) {
    log.Error("No space to save screenshot - 0 to 999 exist");
    return;
  }

  log.Message("Saving %s", name);
  // Every failure below leaves no empty reserved file behind.
  const bool reserved = reservation == Reservation::Reserved;
  auto unreserve = [&] {
    if (reserved) std::remove(name);
  };

  D3DDISPLAYMODE mode;
  if (FAILED(device->GetDisplayMode(&mode))) {
    log.Error("Unable to get front buffer size");
    unreserve();
    return;
  }

  IDirect3DSurface8* surface = nullptr;
  if (FAILED(device->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &surface))) {
    log.Error("Unable to create surface to hold screenshot");
    unreserve();
    return;
  }

  if (FAILED(device->GetFrontBuffer(surface))) {
    log.Error("Unable to read front buffer");
    surface->Release();
    unreserve();
    return;
  }

  if (FAILED(D3DXSaveSurfaceToFileA(name, D3DXIFF_BMP, surface, nullptr, nullptr))) {
    log.Error("Unable to save %s", name);
    surface->Release();
    unreserve();
    return;
  }

  surface->Release();
  log.Message("Saved Screenshot: %s", name);
}
