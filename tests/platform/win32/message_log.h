// A window class whose procedure records every message it gets, for message-sequence tests.
#pragma once

#include <functional>
#include <vector>

#include "platform/win32/headless/headless.h"
#include "platform/win32/win32.h"
#include "tests/support/win32/window_system_decorator.h"

namespace win32_test {

struct Received {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Received&) const = default;
};

// Everything the recording procedure received since the fixture started (or Clear()).
std::vector<Received>& Log();
// Messages of one number only, in order.
std::vector<Received> Only(UINT message);
// Called before the default handling; return true to answer the message with `*result` instead.
using Override = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT* result)>;
void SetOverride(Override handler);

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Installs a fresh headless window system and registers the class "Recorder".
void Reset(const win32::headless::ScreenConfig& config = {});
// The same through the test decorator, which it returns (valid until the next reset).
win32test::WindowSystemDecorator& ResetDecorated(const win32::headless::ScreenConfig& config = {});
HWND CreateTopLevel(DWORD style, int x, int y, int width, int height, const char* title = "T");
HWND CreateChild(HWND parent, int id, int x, int y, int width, int height, DWORD style = WS_VISIBLE);

}  // namespace win32_test
