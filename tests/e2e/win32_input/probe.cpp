// A Win32 program that opens one window and prints, one line each, the messages it receives, so a
// test can drive it with real input and read what arrived.
#include <cstdio>
#include <vector>

#include "platform/win32/win32.h"
#include "platform/win32/window_system.h"

namespace {

// Turns the messages of one window into lines of text, flushed at once so that a reader at the
// other end of a pipe gets them without delay. ProbeProc asks the two name functions in turn,
// prints a message that either of them knows and leaves the rest, apart from WM_CLOSE, to the
// default procedure. F2 also paints the window and reads the screen back. WinMain prints READY
// with the client's screen position before it enters the loop, and QUIT after WM_CLOSE has ended
// it.
void Print(const char* format, auto... args) {
  std::printf(format, args...);
  std::printf("\n");
  std::fflush(stdout);
}

// Null tells ProbeProc that this is no key message. WM_CHAR carries a character code, not a key
// code: pressing "a" gives KEYDOWN 41, then CHAR 61.
const char* KeyMessageName(UINT message) {
  switch (message) {
    case WM_KEYDOWN: return "KEYDOWN";
    case WM_KEYUP: return "KEYUP";
    case WM_SYSKEYDOWN: return "SYSKEYDOWN";
    case WM_SYSKEYUP: return "SYSKEYUP";
    case WM_CHAR: return "CHAR";
    default: return nullptr;
  }
}

const char* ButtonMessageName(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN: return "LBUTTONDOWN";
    case WM_LBUTTONUP: return "LBUTTONUP";
    case WM_RBUTTONDOWN: return "RBUTTONDOWN";
    case WM_RBUTTONUP: return "RBUTTONUP";
    case WM_MOUSEMOVE: return "MOUSEMOVE";
    default: return nullptr;
  }
}

constexpr uint32_t kFill = 0x00336699;

// Fills the client area with one colour and presents it.
void Paint(HWND hwnd) {
  win32::PixelView view{};
  if (!win32::LockWindowPixels(hwnd, &view) || view.format.bitsPerPixel != 32) {
    Print("NO PIXELS");
    return;
  }
  for (int y = 0; y < view.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(view.pixels + static_cast<size_t>(y) * view.pitch);
    for (int x = 0; x < view.width; ++x) row[x] = kFill;
  }
  win32::PresentWindowPixels(hwnd);
}

// What the screen shows inside the client area and right of it.
void PrintScreen(HWND hwnd) {
  win32::DisplayMode mode{};
  if (!win32::GetDesktopMode(&mode)) return;
  // Room for the whole screen at 4 bytes a pixel, matching the row length of width * 4 passed
  // below.
  std::vector<uint32_t> screen(static_cast<size_t>(mode.width) * mode.height);
  if (!win32::ReadScreenPixels(screen.data(), mode.width, mode.height, mode.width * 4)) return;
  POINT inside{10, 10};
  ClientToScreen(hwnd, &inside);
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  const uint32_t in = screen[static_cast<size_t>(inside.y) * mode.width + inside.x];
  // Same row as the inner point, 10 columns past the window: 640 + 10 = 650 for a window at 0,0.
  // The screen must reach that far, or the index runs into the next row.
  const uint32_t out = screen[static_cast<size_t>(inside.y) * mode.width + outer.right + 10];
  Print("SCREEN %dx%d %d bpp %d Hz inside=%08X outside=%08X", mode.width, mode.height, mode.bitsPerPixel,
        mode.refreshRate, in, out);
}

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // No return here, so the SCREEN line comes first and the KEYDOWN line of the same key press
  // after it.
  if (message == WM_KEYDOWN && wParam == VK_F2) {
    Paint(hwnd);
    PrintScreen(hwnd);
  }
  if (const char* name = KeyMessageName(message)) {
    // Bit 30 of lParam is the key's previous state: 0 for a first press, 1 for a repeat or a
    // release.
    Print("%s %02X prev=%d", name, static_cast<unsigned>(wParam), static_cast<int>((lParam >> 30) & 1));
    return 0;
  }
  if (const char* name = ButtonMessageName(message)) {
    POINT cursor{};
    GetCursorPos(&cursor);
    // Message positions count from the client area and may be negative, the cursor's from the
    // screen. With the client at 3,22, a cursor at 110,120 prints as 107 98.
    Print("%s %d %d mk=%u cursor=%d,%d", name, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam),
          static_cast<unsigned>(wParam), static_cast<int>(cursor.x), static_cast<int>(cursor.y));
    return 0;
  }
  if (message == WM_CLOSE) {
    Print("CLOSE");
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = ProbeProc;
  cls.hInstance = instance;
  cls.lpszClassName = "Probe";
  if (!RegisterClassA(&cls)) {
    Print("NO CLASS");
    return 1;
  }
  HWND hwnd = CreateWindowExA(0, "Probe", "win32 input probe", WS_OVERLAPPED | WS_SYSMENU, 0, 0, 640, 480,
                              nullptr, nullptr, instance, nullptr);
  if (!hwnd) {
    Print("NO WINDOW");
    return 1;
  }
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  SetFocus(hwnd);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  // Printed after SetFocus, so that keys sent by a test that waited for this line have a window to
  // go to.
  Print("READY %d %d", static_cast<int>(origin.x), static_cast<int>(origin.y));

  MSG msg;
  for (;;) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  DestroyWindow(hwnd);
  UnregisterClassA("Probe", instance);
  Print("QUIT");
  return 0;
}
