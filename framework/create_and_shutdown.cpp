// Framework::Create and Framework::Shutdown: negotiation, multisample probing, the dialog, the
// window class, the window and the device, each milestone and failure logged. A failed step
// undoes nothing; the caller ends the run.
#include "framework/framework.h"
#include "framework/screen_mode_dialog.h"

namespace {

const char kClassName[] = "Direct3D";

// A level works when both the back buffer and the depth buffer take it; the depth buffer is not
// asked about a level the back buffer refused.
bool MultisampleWorks(IDirect3D8* direct3d, const ModeFormats& formats, BOOL windowed, int level) {
  D3DMULTISAMPLE_TYPE type = static_cast<D3DMULTISAMPLE_TYPE>(level);
  return SUCCEEDED(direct3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                                        formats.backBufferFormat, windowed, type)) &&
         SUCCEEDED(direct3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                                        formats.depthFormat, windowed, type));
}

}  // namespace

bool Framework::Create(WindowDesc desc) {
  title = desc.title;
  width = desc.width;
  height = desc.height;
  backBufferFormat = desc.backBufferFormat;
  displayFormat = desc.displayFormat;
  depthFormat = desc.depthFormat;
  fullscreen = desc.fullscreen;
  multisampleType = D3DMULTISAMPLE_NONE;

  log_.Message("Creating Window");
  log_.BlankLine();

  *desc.direct3dOut = createDirect3D_(D3D_SDK_VERSION);
  IDirect3D8* direct3d = *desc.direct3dOut;
  if (!direct3d) {
    log_.Error("Unable to create D3D");
    return false;
  }

  D3DDISPLAYMODE desktopMode;
  if (FAILED(direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktopMode))) {
    log_.Error("Unable to get current display mode");
    return false;
  }
  ModeFormats windowedFormats = {desktopMode.Format, D3DFMT_UNKNOWN, D3DFMT_UNKNOWN};
  ModeFormats fullscreenFormats = {D3DFMT_UNKNOWN, D3DFMT_UNKNOWN, D3DFMT_UNKNOWN};

  // Each operation has logged its reason when it returns false.
  if (!ChooseDisplayFormat(displayFormat, &fullscreenFormats.displayFormat, direct3d)) return false;
  if (!ChooseBackBufferFormat(backBufferFormat, &windowedFormats.backBufferFormat, windowedFormats.displayFormat,
                              direct3d, true))
    return false;
  if (!ChooseBackBufferFormat(backBufferFormat, &fullscreenFormats.backBufferFormat,
                              fullscreenFormats.displayFormat, direct3d, false))
    return false;
  if (!ChooseDepthFormat(depthFormat, &windowedFormats.depthFormat, windowedFormats.displayFormat,
                         windowedFormats.backBufferFormat, direct3d, true))
    return false;
  if (!ChooseDepthFormat(depthFormat, &fullscreenFormats.depthFormat, fullscreenFormats.displayFormat,
                         fullscreenFormats.backBufferFormat, direct3d, false))
    return false;

  // Entries 0 and 1 stay false, so "no multisampling" never reads as a working level.
  for (int level = 2; level <= 16; ++level) {
    windowedMultisample[level] = MultisampleWorks(direct3d, windowedFormats, TRUE, level);
    fullscreenMultisample[level] = MultisampleWorks(direct3d, fullscreenFormats, FALSE, level);
  }

  // A dialog that cannot be shown is no failure: the request's size and mode stand.
  DialogBoxParamA(hInstance, MAKEINTRESOURCEA(kScreenModeDialogId), nullptr, ScreenModeDialogProc,
                  reinterpret_cast<LPARAM>(this));

  const ModeFormats& chosen = fullscreen ? fullscreenFormats : windowedFormats;
  displayFormat = chosen.displayFormat;
  backBufferFormat = chosen.backBufferFormat;
  depthFormat = chosen.depthFormat;

  WNDCLASSA windowClass = {};
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = FrameworkWindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = hInstance;
  windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = kClassName;
  if (RegisterClassA(&windowClass) == 0) {
    log_.Error("Unable to register class");
    return false;
  }
  log_.Message("Window class registered");

  // The windowed size is the outer size: the client area, and so the back buffer, is smaller by
  // the caption and the frame.
  DWORD style = fullscreen ? WS_POPUP : (WS_OVERLAPPED | WS_SYSMENU);
  hwnd = CreateWindowExA(0, kClassName, title, style, 0, 0, width, height, nullptr, nullptr, hInstance, this);
  if (!hwnd) {
    log_.Error("Unable to create window");
    return false;
  }
  log_.Message("Window Created");

  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  SetFocus(hwnd);

  D3DPRESENT_PARAMETERS presentParameters = {};
  presentParameters.BackBufferWidth = fullscreen ? width : 0;  // 0: the client area's size
  presentParameters.BackBufferHeight = fullscreen ? height : 0;
  presentParameters.BackBufferFormat = backBufferFormat;
  presentParameters.BackBufferCount = 1;
  presentParameters.MultiSampleType = multisampleType;
  presentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  presentParameters.hDeviceWindow = hwnd;
  presentParameters.Windowed = fullscreen ? FALSE : TRUE;
  presentParameters.EnableAutoDepthStencil = TRUE;
  presentParameters.AutoDepthStencilFormat = depthFormat;
  if (FAILED(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &presentParameters, desc.deviceOut))) {
    log_.Error("Unable to create D3D device");
    return false;
  }
  log_.Message("D3D device created");

  if (fullscreen) ShowCursor(FALSE);

  log_.Message("Window created successfully");
  return true;
}

void Framework::Shutdown() {
  log_.BlankLine();

  if (fullscreen) ShowCursor(TRUE);

  // Cleared first, so that the window procedure tells this destruction from one by the window system.
  if (HWND window = hwnd) {
    hwnd = nullptr;
    if (DestroyWindow(window)) {
      log_.Message("Window Destroyed");
    } else {
      log_.Error("Unable to destroy window");
    }
  }

  if (UnregisterClassA(kClassName, hInstance)) {
    log_.Message("Window class unregistered");
  } else {
    log_.Error("Unable to unregister class");
  }
  hInstance = nullptr;
}
