// The demo's display and input object: what format negotiation learned, what the user chose in
// the screen-mode dialog, the window and module handles, and the raw key and mouse state.
// It holds no Direct3D object: Create hands the Direct3D object and the device to the caller.
#pragma once

#include <functional>
#include <utility>

#include "log/error_log.h"
#include "platform/d3d8/d3d8.h"
#include "platform/win32/win32.h"

// The creation request handed to Framework::Create by value.
struct WindowDesc {
  const char* title;  // only the pointer is kept, so it must outlive the window
  int width;
  int height;
  D3DFORMAT backBufferFormat;
  D3DFORMAT displayFormat;  // wanted for fullscreen use
  D3DFORMAT depthFormat;
  bool fullscreen;
  IDirect3D8** direct3dOut;      // receives the Direct3D object (null included)
  IDirect3DDevice8** deviceOut;  // receives the device
};

// The negotiated formats of one mode (windowed or fullscreen).
struct ModeFormats {
  D3DFORMAT displayFormat;
  D3DFORMAT backBufferFormat;
  D3DFORMAT depthFormat;
};

class Framework {
 public:
  // What Create makes its Direct3D object with, given D3D_SDK_VERSION.
  using Direct3DFactory = std::function<IDirect3D8*(UINT sdkVersion)>;

  // Every line goes to `log`. The window and the dialog reach this object through their window
  // data, so it stays where it is built.
  explicit Framework(ErrorLog& log, Direct3DFactory createDirect3D = Direct3DCreate8)
      : log_(log), createDirect3D_(std::move(createDirect3D)) {}
  Framework(const Framework&) = delete;
  Framework& operator=(const Framework&) = delete;

  // Format negotiation. Each writes its answer to *result and returns true when it has one,
  // leaves *result untouched otherwise, and logs exactly one line about the outcome.
  bool ChooseDisplayFormat(D3DFORMAT chosen, D3DFORMAT* result, IDirect3D8* direct3d);
  bool ChooseBackBufferFormat(D3DFORMAT chosen, D3DFORMAT* result, D3DFORMAT displayFormat,
                              IDirect3D8* direct3d, bool windowed);
  bool ChooseDepthFormat(D3DFORMAT chosen, D3DFORMAT* result, D3DFORMAT displayFormat,
                         D3DFORMAT backBufferFormat, IDirect3D8* direct3d, bool windowed);

  // Negotiates, runs the screen-mode dialog, creates the window and the device. Undoes nothing
  // on failure.
  bool Create(WindowDesc desc);
  // Destroys the window and removes its class; the caller has released the device before.
  void Shutdown();

  // Drains the message queue; false once the quit message was taken.
  bool PumpMessages();
  // Once per frame: notices button releases and moves the cursor position along.
  void UpdateInput();

  // Fields, in this order; every one starts at zero.
  bool windowedMultisample[17] = {};    // by sample count; entries 0 and 1 stay false
  bool fullscreenMultisample[17] = {};  // by sample count; entries 0 and 1 stay false
  D3DMULTISAMPLE_TYPE multisampleType = D3DMULTISAMPLE_NONE;
  HWND hwnd = nullptr;
  HINSTANCE hInstance = nullptr;
  const char* title = nullptr;
  int width = 0;
  int height = 0;
  D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
  D3DFORMAT displayFormat = D3DFMT_UNKNOWN;
  D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
  bool fullscreen = false;
  bool keyDown[256] = {};  // by virtual-key code
  int previousCursorX = 0;
  int previousCursorY = 0;
  int cursorX = 0;
  int cursorY = 0;
  bool leftButtonDown = false;
  bool rightButtonDown = false;

 private:
  ErrorLog& log_;
  Direct3DFactory createDirect3D_;
  // Where UpdateInput reads the cursor; a failed read leaves the last position, so the cursor
  // then counts as not moved.
  POINT cursorReading_ = {0, 0};
};

// The window procedure of the class "Direct3D". The window's creation parameter is its Framework,
// kept in the window's user data (GWLP_USERDATA) from WM_NCCREATE on.
LRESULT CALLBACK FrameworkWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The dialog procedure of the "Select Screen Mode" dialog (resource 101). The dialog's
// initialisation value is the Framework it works on, kept in the dialog's DWLP_USER.
INT_PTR CALLBACK ScreenModeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
