// A captioned Win32 window for the frame tests: it prints its geometry (and again on every WM_MOVE),
// fills its client area with one colour, moves on F3, opens a second window on F4, hides or shows
// the first one on F5 and reports WM_CLOSE.
#include <cstdint>
#include <cstdio>

#include "platform/win32/win32.h"
#include "platform/win32/window_system.h"

namespace {

// Runs a window that a test steers by keys and mouse, and answers with tagged lines the test can
// wait for. WinMain creates and shows the window and prints READY; from then on ProbeProc reacts
// to messages until WM_CLOSE posts the quit message, after which WinMain destroys the window and
// prints QUIT. Both windows share this one procedure, so `mainWindow` tells it which of them is
// the first.
constexpr uint32_t kFill = 0x00336699;

// Null until creation has returned, so a WM_MOVE that arrives before then prints no PLACED line.
HWND mainWindow = nullptr;

void Print(const char* format, auto... args) {
  std::printf(format, args...);
  std::printf("\n");
  // Output to a pipe is held back in a buffer; without the flush the test would wait for a line
  // already printed.
  std::fflush(stdout);
}

void Fill(HWND hwnd) {
  win32::PixelView view{};
  if (!win32::LockWindowPixels(hwnd, &view) || view.format.bitsPerPixel != 32) return;
  for (int y = 0; y < view.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(view.pixels + static_cast<size_t>(y) * view.pitch);
    for (int x = 0; x < view.width; ++x) row[x] = kFill;
  }
  win32::PresentWindowPixels(hwnd);
}

// The client rectangle starts at 0,0, so its right and bottom are the size; the position on the
// screen comes from ClientToScreen.
void PrintGeometry(const char* tag, HWND hwnd) {
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  RECT outer{}, client{};
  GetWindowRect(hwnd, &outer);
  GetClientRect(hwnd, &client);
  Print("%s %d %d %d %d OUTER %d %d %d %d", tag, static_cast<int>(origin.x), static_cast<int>(origin.y),
        static_cast<int>(client.right), static_cast<int>(client.bottom), static_cast<int>(outer.left),
        static_cast<int>(outer.top), static_cast<int>(outer.right), static_cast<int>(outer.bottom));
}

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Fill(hwnd);
      break;  // the default validates
    case WM_MOVE:
      if (hwnd == mainWindow) PrintGeometry("PLACED", hwnd);
      break;
    case WM_KEYDOWN:
      if (wParam == VK_F3) {
        MoveWindow(hwnd, 100, 50, 640, 480, TRUE);
        PrintGeometry("MOVED", hwnd);
      }
      if (wParam == VK_F4) {
        HWND second = CreateWindowExA(0, "FrameProbe", "Frame probe two", WS_OVERLAPPED | WS_SYSMENU, 700, 0, 300, 200,
                                      nullptr, nullptr, nullptr, nullptr);
        if (second) ShowWindow(second, SW_SHOW);
        Print(second ? "SECOND" : "NO SECOND");
      }
      if (wParam == VK_F5) {
        // Read before ShowWindow changes it. The key may reach the second window, yet it is the
        // first that is toggled.
        const bool hide = IsWindowVisible(mainWindow);
        // SW_SHOWNA shows the window without activating it, so the other one stays active.
        ShowWindow(mainWindow, hide ? SW_HIDE : SW_SHOWNA);
        Print(hide ? "HIDDEN" : "SHOWN");
      }
      return 0;
    case WM_CLOSE:
      Print("CLOSE");
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = ProbeProc;
  cls.hInstance = instance;
  cls.lpszClassName = "FrameProbe";
  if (!RegisterClassA(&cls)) {
    Print("NO CLASS");
    return 1;
  }
  HWND hwnd = CreateWindowExA(0, "FrameProbe", "Frame probe", WS_OVERLAPPED | WS_SYSMENU, 0, 0, 640, 480, nullptr,
                              nullptr, instance, nullptr);
  if (!hwnd) {
    Print("NO WINDOW");
    return 1;
  }
  mainWindow = hwnd;
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  SetFocus(hwnd);
  PrintGeometry("READY", hwnd);

  MSG msg;
  for (;;) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // GetMessageA gives 0 for WM_QUIT and -1 for an error; a plain test for non-zero would go on
    // after an error.
    if (got == 0 || got == -1) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  DestroyWindow(hwnd);
  UnregisterClassA("FrameProbe", instance);
  Print("QUIT");
  return 0;
}
