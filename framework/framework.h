// The process-wide display and input object: what format negotiation learned, what the user chose
// in the screen-mode dialog, the window and module handles, and the raw key and mouse state.
// It holds no Direct3D object: Create hands the Direct3D object and the device to the caller.
#pragma once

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
  // The single instance. It needs no construction (all fields start at zero), so this is usable
  // from any library without linking the framework's own.
  static Framework& Instance() {
    static Framework instance;
    return instance;
  }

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

  // Saves the display into the first free screen%03d.bmp of the working directory.
  void TakeScreenshot(IDirect3DDevice8* device);

  // Fields, in this order; every one starts at zero.
  bool windowedMultisample[17];    // by sample count; entries 0 and 1 stay false
  bool fullscreenMultisample[17];  // by sample count; entries 0 and 1 stay false
  D3DMULTISAMPLE_TYPE multisampleType;
  HWND hwnd;
  HINSTANCE hInstance;
  const char* title;
  int width;
  int height;
  D3DFORMAT backBufferFormat;
  D3DFORMAT displayFormat;
  D3DFORMAT depthFormat;
  bool fullscreen;
  bool keyDown[256];  // by virtual-key code
  int previousCursorX;
  int previousCursorY;
  int cursorX;
  int cursorY;
  bool leftButtonDown;
  bool rightButtonDown;
};

// The window procedure of the class "Direct3D".
LRESULT CALLBACK FrameworkWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The dialog procedure of the "Select Screen Mode" dialog (resource 101).
INT_PTR CALLBACK ScreenModeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
