// System metrics, the predefined icons and cursors, stock objects and the cursor's display count.
#include "platform/win32/backend/backend.h"
#include "platform/win32/frame_metrics.h"
#include "platform/win32/window_table.h"

using namespace win32;

namespace {

// Predefined resources have ids in these ranges (IDI_APPLICATION.. and IDC_ARROW..).
constexpr UINT_PTR kFirstIconId = 32512, kLastIconId = 32518;
constexpr UINT_PTR kFirstCursorId = 32512, kLastCursorId = 32651;
constexpr int kStockObjectCount = 20;  // WHITE_BRUSH (0) .. DC_PEN (19); 9 is unused

struct Handles {
  char icons[kLastIconId - kFirstIconId + 1];
  char cursors[kLastCursorId - kFirstCursorId + 1];
  char stock[kStockObjectCount];
};
Handles handles;

}  // namespace

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      DisplayMode mode{};
      if (!backend::Active().DesktopMode(&mode)) return 0;
      return index == SM_CXSCREEN ? mode.width : mode.height;
    }
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorderSize;
    case SM_CYCAPTION: return kCaptionHeight;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kFixedFrameSize;
    default: return 0;
  }
}

// Only the system's own icons and cursors exist: the program has no icon or cursor resources.
HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  const UINT_PTR id = reinterpret_cast<UINT_PTR>(name);
  if (instance || !IS_INTRESOURCE(name) || id < kFirstIconId || id > kLastIconId) return nullptr;
  return reinterpret_cast<HICON>(&handles.icons[id - kFirstIconId]);
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  const UINT_PTR id = reinterpret_cast<UINT_PTR>(name);
  if (instance || !IS_INTRESOURCE(name) || id < kFirstCursorId || id > kLastCursorId) return nullptr;
  return reinterpret_cast<HCURSOR>(&handles.cursors[id - kFirstCursorId]);
}

HGDIOBJ GetStockObject(int object) {
  if (object < 0 || object >= kStockObjectCount || object == 9) return nullptr;
  return &handles.stock[object];
}

// The cursor shows while the display count is zero or more; the count starts at zero.
int ShowCursor(BOOL show) {
  int& count = Table().cursorCount;
  const bool wasVisible = count >= 0;
  count += show ? 1 : -1;
  const bool visible = count >= 0;
  if (visible != wasVisible) backend::Active().SetCursorVisible(visible);
  return count;
}
