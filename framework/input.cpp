// The framework's input: the message pump and the per-frame input update, the only writers of the
// key, button and cursor fields.
#include "framework/framework.h"

bool Framework::PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // Key codes arrive in the word parameter; only 0..255 index keyDown.
    int keyCode = static_cast<int>(static_cast<int32_t>(msg.wParam));
    switch (msg.message) {
      case WM_QUIT:
        return false;  // neither translated nor dispatched; the rest of the queue waits
      case WM_KEYDOWN:
        if (keyCode >= 0 && keyCode <= 255) keyDown[keyCode] = true;
        break;
      case WM_KEYUP:
        if (keyCode >= 0 && keyCode <= 255) keyDown[keyCode] = false;
        break;
      case WM_LBUTTONDOWN:
        leftButtonDown = true;
        break;
      case WM_RBUTTONDOWN:
        rightButtonDown = true;
        break;
      default:
        break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

void Framework::UpdateInput() {
  // A release is seen by polling the button itself, so a drag that leaves the window goes on
  // until the button comes up anywhere. A press and release between two frames still reports the
  // pressed-since bit, which keeps the flag for one more frame.
  if (leftButtonDown && GetAsyncKeyState(VK_LBUTTON) == 0) leftButtonDown = false;
  if (rightButtonDown && GetAsyncKeyState(VK_RBUTTON) == 0) rightButtonDown = false;

  GetCursorPos(&cursorReading_);
  previousCursorX = cursorX;
  previousCursorY = cursorY;
  cursorX = cursorReading_.x;
  cursorY = cursorReading_.y;
}
