// Window frame sizes, in one place: the classic look's caption and borders. Every geometry call
// (client rectangles, AdjustWindowRect, GetSystemMetrics, placing native windows) derives from it.
#pragma once

#include "platform/win32/win32.h"

namespace win32 {

constexpr int kCaptionHeight = 19;  // SM_CYCAPTION, its bottom edge line included
constexpr int kBorderSize = 1;      // SM_CXBORDER / SM_CYBORDER
constexpr int kFixedFrameSize = 3;  // SM_CXFIXEDFRAME / SM_CYFIXEDFRAME (dialog frame)
constexpr int kSizingFrameSize = 4; // WS_THICKFRAME
constexpr int kMenuHeight = 19;     // SM_CYMENU

// How far the client area lies inside the outer rectangle on each side.
struct FrameInsets {
  int left;
  int top;
  int right;
  int bottom;
};

// Top-level windows that are not popups always get a caption; popups get one with WS_CAPTION.
// A caption or a dialog frame gives the fixed frame, WS_THICKFRAME the sizing frame, WS_BORDER
// alone a one-pixel line. Child windows keep only their border lines.
FrameInsets FrameInsetsFor(DWORD style, DWORD exStyle);

}  // namespace win32
