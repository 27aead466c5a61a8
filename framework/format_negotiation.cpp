// Format negotiation for one mode: the requested format when the adapter takes it, otherwise the
// first of a fixed fallback list that it takes. Every outcome is one log line.
#include "framework/framework.h"

namespace {

struct NamedFormat {
  D3DFORMAT format;
  const char* name;
};

const NamedFormat kBackBufferFallbacks[] = {
    {D3DFMT_A8R8G8B8, "D3DFMT_A8R8G8B8"},
    {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8"},
    {D3DFMT_R5G6B5, "D3DFMT_R5G6B5"},
};

const NamedFormat kDepthFallbacks[] = {
    {D3DFMT_D24S8, "D3DFMT_D24S8"},
    {D3DFMT_D16, "D3DFMT_D16"},
};

const char* ModeWord(bool windowed) { return windowed ? "windowed" : "fullscreen"; }

}  // namespace

bool Framework::ChooseDisplayFormat(D3DFORMAT chosen, D3DFORMAT* result, IDirect3D8* direct3d) {
  // Only the formats of the modes count, and a preference order decides, not the mode order.
  bool chosenSeen = false;
  bool x8r8g8b8Seen = false;
  bool r5g6b5Seen = false;
  UINT modeCount = direct3d->GetAdapterModeCount(D3DADAPTER_DEFAULT);
  for (UINT i = 0; i < modeCount; ++i) {
    D3DDISPLAYMODE mode;
    if (FAILED(direct3d->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &mode))) continue;
    if (mode.Format == chosen) chosenSeen = true;
    if (mode.Format == D3DFMT_X8R8G8B8) {
      x8r8g8b8Seen = true;
    } else if (mode.Format == D3DFMT_R5G6B5) {
      r5g6b5Seen = true;
    }
  }

  if (chosenSeen) {
    log_.Message("Chosen front buffer format is available in fullscreen mode");
    *result = chosen;
    return true;
  }
  if (x8r8g8b8Seen) {
    log_.Warning("D3DFMT_X8R8G8B8 will be used instead of chosen front buffer format in %s mode", ModeWord(false));
    *result = D3DFMT_X8R8G8B8;
    return true;
  }
  if (r5g6b5Seen) {
    log_.Warning("D3DFMT_R5G6B5 will be used instead of chosen front buffer format in %s mode", ModeWord(false));
    *result = D3DFMT_R5G6B5;
    return true;
  }
  log_.Error("No suitable front buffer formats supported in fullscreen mode");
  return false;
}

bool Framework::ChooseBackBufferFormat(D3DFORMAT chosen, D3DFORMAT* result, D3DFORMAT displayFormat,
                                       IDirect3D8* direct3d, bool windowed) {
  BOOL windowedArgument = windowed ? TRUE : FALSE;
  if (SUCCEEDED(direct3d->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, displayFormat, chosen,
                                          windowedArgument))) {
    log_.Message("Chosen back buffer format is available in %s mode", ModeWord(windowed));
    *result = chosen;
    return true;
  }
  // The whole list is walked, so a refused chosen format that is on it is asked about again.
  for (const NamedFormat& fallback : kBackBufferFallbacks) {
    if (SUCCEEDED(direct3d->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, displayFormat,
                                            fallback.format, windowedArgument))) {
      log_.Warning("%s will be used instead of chosen back buffer format in %s mode", fallback.name,
                   ModeWord(windowed));
      *result = fallback.format;
      return true;
    }
  }
  log_.Error("No suitable back buffer formats supported in %s mode", ModeWord(windowed));
  return false;
}

bool Framework::ChooseDepthFormat(D3DFORMAT chosen, D3DFORMAT* result, D3DFORMAT displayFormat,
                                  D3DFORMAT backBufferFormat, IDirect3D8* direct3d, bool windowed) {
  // Both questions are always asked together, whatever the first answer.
  HRESULT formatResult = D3D_OK;
  HRESULT matchResult = D3D_OK;
  auto ask = [&](D3DFORMAT depthFormat) {
    formatResult = direct3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, displayFormat,
                                               D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depthFormat);
    matchResult = direct3d->CheckDepthStencilMatch(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, displayFormat,
                                                   backBufferFormat, depthFormat);
    return SUCCEEDED(formatResult) && SUCCEEDED(matchResult);
  };

  if (ask(chosen)) {
    log_.Message("Chosen depth format is available in %s mode", ModeWord(windowed));
    *result = chosen;
    return true;
  }
  // The walk goes on only while the latest format check failed: a depth format that the adapter
  // supports but that does not match the back buffer ends it.
  for (const NamedFormat& fallback : kDepthFallbacks) {
    if (SUCCEEDED(formatResult)) break;
    if (ask(fallback.format)) {
      log_.Error("%s will be used instead of chosen depth format in %s mode", fallback.name, ModeWord(windowed));
      *result = fallback.format;
      return true;
    }
  }
  log_.Error("No suitable depth formats supported in %s mode", ModeWord(windowed));
  return false;
}
