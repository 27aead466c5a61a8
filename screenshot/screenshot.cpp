#include "screenshot/screenshot.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/d3dx8/save_surface.h"

namespace {

const int kMaxScreenshots = 1000;

// A name is free only when nothing of that name exists, not merely when it cannot be read (a
// dangling symbolic link, a directory). The file is created only at the end, whole, and only if
// the name is still free then: what another program puts there meanwhile is never written
// through or replaced, and a run that ends while saving leaves no file behind.
bool Free(const char* name) {
  std::error_code error;
  return !std::filesystem::exists(std::filesystem::symlink_status(name, error));
}

}  // namespace

void TakeScreenshot(IDirect3DDevice8* device, ErrorLog& log) {
  char name[32];
  bool found = false;
  for (int n = 0; n < kMaxScreenshots && !found; ++n) {
    std::snprintf(name, sizeof name, "screen%03d.bmp", n);
    found = Free(name);
  }
  if (!found) {
    log.Error("No space to save screenshot - 0 to 999 exist");
    return;
  }

  log.Message("Saving %s", name);

  D3DDISPLAYMODE mode;
  if (FAILED(device->GetDisplayMode(&mode))) {
    log.Error("Unable to get front buffer size");
    return;
  }

  IDirect3DSurface8* surface = nullptr;
  if (FAILED(device->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &surface))) {
    log.Error("Unable to create surface to hold screenshot");
    return;
  }

  if (FAILED(device->GetFrontBuffer(surface))) {
    log.Error("Unable to read front buffer");
    surface->Release();
    return;
  }

  if (FAILED(d3dx::SaveSurfaceToNewFile(name, D3DXIFF_BMP, surface, nullptr, nullptr))) {
    log.Error("Unable to save %s", name);
    surface->Release();
    return;
  }

  surface->Release();
  log.Message("Saved Screenshot: %s", name);
}
