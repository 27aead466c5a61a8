/*
 * Wraps a window system so that a test can watch its calls and refuse some of them. Calls that go
 * through Called leave a log line and are checked against the failures set with Fail. On a match,
 * a method that can report failure returns false or null without reaching the wrapped window
 * system, while the others drop the answer and forward anyway. Titles kept from CreateWindow and
 * SetTitle name the windows in the log and decide which failures match.
 */
#include "tests/support/win32/window_system_decorator.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace win32test {

using win32::backend::NativeWindow;

namespace {

// Exactly the methods below that act on the result of Called. A method that starts to do so needs
// its name here too, or Fail throws for it.
const char* const kFailingCalls[] = {"DesktopMode", "SetFullscreen", "CreateWindow", "LockPixels", "Present", "ReadScreen"};

std::string Flag(bool on) { return on ? "1" : "0"; }

// Edges, not a size: a rectangle from (10,20) to (650,500) gives "10,20,650,500".
std::string Rect(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

}  // namespace

// The wrapped window system must not be null: the forwarding methods use it unchecked.
WindowSystemDecorator::WindowSystemDecorator(std::unique_ptr<win32::backend::Backend> inner)
    : inner_(std::move(inner)) {}

// Failures add up until cleared. DesktopMode and ReadScreen concern no window and pass an empty
// title, so a failure set for them with a title never matches.
void WindowSystemDecorator::Fail(const std::string& call, const std::string& title) {
  if (std::find(std::begin(kFailingCalls), std::end(kFailingCalls), call) == std::end(kFailingCalls)) {
    throw std::invalid_argument("no failure to report from " + call);
  }
  failures_.push_back({call, title});
}

void WindowSystemDecorator::ClearFailures() { failures_.clear(); }

template <typename Arguments>
bool WindowSystemDecorator::Called(const char* call, const std::string& title, Arguments arguments) {
  // The arguments arrive as a callable so that building their text also happens inside this try.
  // When memory runs out only the log line is lost; the failure check below still runs.
  try {
    calls_.push_back(std::string(call) + "(" + arguments() + ")");
  } catch (const std::bad_alloc&) {
  }
  return std::any_of(failures_.begin(), failures_.end(), [&](const Failure& failure) {
    return failure.call == call && (failure.title.empty() || failure.title == title);
  });
}

// The reference may point into titles_, so it must be used before that list changes. A window
// missing from the list is named "?".
const std::string& WindowSystemDecorator::TitleOf(NativeWindow* window) const {
  static const std::string unknown = "?";
  for (const auto& [native, title] : titles_) {
    if (native == window) return title;
  }
  return unknown;
}

bool WindowSystemDecorator::DesktopMode(win32::DisplayMode* mode) {
  return !Called("DesktopMode", {}, [] { return std::string(); }) && inner_->DesktopMode(mode);
}

bool WindowSystemDecorator::SetFullscreen(NativeWindow* window, bool fullscreen) {
  const std::string& title = TitleOf(window);
  return !Called("SetFullscreen", title, [&] { return title + "," + Flag(fullscreen); }) &&
         inner_->SetFullscreen(window, fullscreen);
}

// Without memory to remember the window, the window is not made, as a window system without
// memory would not make it.
NativeWindow* WindowSystemDecorator::CreateWindow(HWND hwnd, const RECT& client, const char* title) try {
  const std::string name = title ? title : "";
  // The window has no entry in titles_ yet, so the failure is matched against the title it is
  // about to get.
  if (Called("CreateWindow", name, [&] { return name; })) return nullptr;
  // Room for the entry is made before the window exists, so emplace_back does not have to grow the
  // vector.
  titles_.reserve(titles_.size() + 1);
  NativeWindow* window = inner_->CreateWindow(hwnd, client, title);
  if (window) titles_.emplace_back(window, name);
  return window;
} catch (const std::bad_alloc&) {
  return nullptr;
}

void WindowSystemDecorator::DestroyWindow(NativeWindow* window) {
  // Logged before the entry is erased, while the window still has its name.
  Called("DestroyWindow", TitleOf(window), [&] { return TitleOf(window); });
  // A later window could get the same address, and TitleOf, which takes the first match, would
  // then return the old title.
  std::erase_if(titles_, [window](const auto& entry) { return entry.first == window; });
  inner_->DestroyWindow(window);
}

void WindowSystemDecorator::SetTitle(NativeWindow* window, const char* title) {
  const char* name = title ? title : "";
  // Logged under the old title, before the table changes: going from "A" to "B" gives
  // "SetTitle(A,B)".
  Called("SetTitle", TitleOf(window), [&] { return TitleOf(window) + "," + name; });
  try {
    for (auto& [native, known] : titles_) {
      if (native == window) known = name;
    }
  } catch (const std::bad_alloc&) {
  }
  inner_->SetTitle(window, title);
}

void WindowSystemDecorator::SetClientRect(NativeWindow* window, const RECT& client) {
  Called("SetClientRect", TitleOf(window), [&] { return TitleOf(window) + "," + Rect(client); });
  inner_->SetClientRect(window, client);
}

void WindowSystemDecorator::Show(NativeWindow* window, bool show) {
  Called("Show", TitleOf(window), [&] { return TitleOf(window) + "," + Flag(show); });
  inner_->Show(window, show);
}

void WindowSystemDecorator::Raise(NativeWindow* window) {
  Called("Raise", TitleOf(window), [&] { return TitleOf(window); });
  inner_->Raise(window);
}

bool WindowSystemDecorator::Hidden(NativeWindow* window) { return inner_->Hidden(window); }

bool WindowSystemDecorator::LockPixels(NativeWindow* window, win32::PixelView* view) {
  // On a set failure the view is left untouched, as the inner call is skipped.
  return !Called("LockPixels", TitleOf(window), [&] { return TitleOf(window); }) && inner_->LockPixels(window, view);
}

bool WindowSystemDecorator::Present(NativeWindow* window) {
  return !Called("Present", TitleOf(window), [&] { return TitleOf(window); }) && inner_->Present(window);
}

bool WindowSystemDecorator::ReadScreen(uint32_t* argb, int width, int height, int pitchBytes) {
  return !Called("ReadScreen", {}, [&] { return std::to_string(width) + "x" + std::to_string(height); }) &&
         inner_->ReadScreen(argb, width, height, pitchBytes);
}

void WindowSystemDecorator::PumpEvents() { inner_->PumpEvents(); }
bool WindowSystemDecorator::WaitEvents() { return inner_->WaitEvents(); }
bool WindowSystemDecorator::CursorPos(POINT* point) { return inner_->CursorPos(point); }

void WindowSystemDecorator::SetCursorVisible(bool visible) {
  Called("SetCursorVisible", {}, [&] { return Flag(visible); });
  inner_->SetCursorVisible(visible);
}

void WindowSystemDecorator::SetScreenSaverInhibited(bool inhibited) {
  Called("SetScreenSaverInhibited", {}, [&] { return Flag(inhibited); });
  inner_->SetScreenSaverInhibited(inhibited);
}

DWORD WindowSystemDecorator::TickCount() { return inner_->TickCount(); }

WindowSystemDecorator& InstallDecoratedHeadless(const win32::headless::ScreenConfig& config) {
  auto decorator = std::make_unique<WindowSystemDecorator>(win32::headless::Create(config));
  // Taken before the move, which hands over ownership but leaves the object where it is.
  WindowSystemDecorator& installed = *decorator;
  win32::backend::Install(std::move(decorator));
  return installed;
}

}  // namespace win32test
