/*
 * Turns window style bits into frame widths around the client area; the widest matching frame
 * wins.
 */
#include "platform/win32/frame_metrics.h"

namespace win32 {

FrameInsets FrameInsetsFor(DWORD style, DWORD exStyle) {
  const bool child = (style & WS_CHILD) != 0;
  const bool popup = (style & WS_POPUP) != 0;
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME combined, so a popup needs both bits.
  const bool caption = !child && (!popup || (style & WS_CAPTION) == WS_CAPTION);
  const bool dialogFrame = (style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME);

  int frame = 0;
  if (style & WS_THICKFRAME) {
    frame = kSizingFrameSize;
  } else if (caption || dialogFrame) {
    frame = kFixedFrameSize;
  } else if (style & WS_BORDER) {
    frame = kBorderSize;
  }
  // A captioned window with the fixed frame gets 3 + 19 = 22 on top.
  const int top = frame + (caption ? kCaptionHeight : 0);
  return {frame, top, frame, frame};
}

}  // namespace win32
