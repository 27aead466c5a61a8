// Drives a modal dialog from the headless window system's idle handler: each time the dialog's
// loop waits on an empty queue, the next step runs with the open dialog. When the steps are used
// up the handler removes itself, so a dialog left open ends its loop instead of hanging the test.
#pragma once

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "platform/win32/headless/headless.h"
#include "platform/win32/win32.h"

class DialogScript {
 public:
  using Step = std::function<void(HWND dialog)>;

  explicit DialogScript(const char* caption, std::vector<Step> steps) : caption_(caption), steps_(std::move(steps)) {
    win32::headless::SetIdleHandler([this] { Idle(); });
  }
  ~DialogScript() { win32::headless::SetIdleHandler({}); }
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // How many steps ran, and whether a window with the caption was ever seen.
  size_t StepsRun() const { return next_; }
  bool DialogSeen() const { return seen_; }

 private:
  HWND FindDialog() const {
    for (HWND window : win32::headless::TopLevelWindows()) {
      char text[64] = {};
      GetWindowTextA(window, text, sizeof text);
      if (std::strcmp(text, caption_) == 0) return window;
    }
    return nullptr;
  }

  void Idle() {
    HWND dialog = FindDialog();
    if (dialog) seen_ = true;
    if (!dialog || next_ == steps_.size()) {
      win32::headless::SetIdleHandler({});
      return;
    }
    steps_[next_++](dialog);
  }

  const char* caption_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  bool seen_ = false;
};

// A click at the middle of a dialog control, in screen pixels as the window system delivers it.
inline void ClickControl(HWND dialog, int id) {
  RECT rect = {};
  GetWindowRect(GetDlgItem(dialog, id), &rect);
  win32::headless::Click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

inline void PressKey(int virtualKey) {
  win32::headless::KeyDown(virtualKey);
  win32::headless::KeyUp(virtualKey);
}
