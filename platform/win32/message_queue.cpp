// The per-thread message queue. Retrieval order: posted and input messages in arrival order, then
// WM_QUIT once no posted message matches the filter (PostQuitMessage only raises a flag, as on the
// platform, so messages posted after it still come first), then WM_PAINT for visible windows that
// need painting; a WM_PAINT that is removed marks its window painted.
#include <atomic>
#include <deque>
#include <new>

#include "platform/win32/backend/backend.h"
#include "platform/win32/input_state.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_table.h"

namespace win32 {

namespace {

struct MessageQueue {
  std::deque<MSG> posted;
  bool quitPending = false;
  int quitCode = 0;
  // WaitMessage returns at once only for what arrived after the last look at the queue, as on the
  // platform: a message a filter keeps skipping must not turn a wait into a spin.
  uint64_t changes = 0;
  uint64_t changesSeen = 0;
};

MessageQueue& Queue() {
  thread_local MessageQueue queue;
  return queue;
}

// Set from a signal handler, so a lock-free atomic and nothing else; the queue takes it in at its
// thread's next PeekMessageA.
std::atomic<bool> quitRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The window that only thread messages (hwnd null) match.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

bool InRange(UINT message, UINT filterMin, UINT filterMax) {
  if (filterMin == 0 && filterMax == 0) return true;
  return message >= filterMin && message <= filterMax;
}

bool Matches(const MSG& msg, HWND filter, UINT filterMin, UINT filterMax) {
  if (!InRange(msg.message, filterMin, filterMax)) return false;
  if (filter == nullptr) return true;
  if (filter == kThreadMessagesOnly) return msg.hwnd == nullptr;
  return IsSelfOrDescendant(filter, msg.hwnd);
}

bool WindowShown(const Window& window) {
  for (const Window* w = &window; w; w = FindWindow(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return false;
  }
  return true;
}

MSG Stamp(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return MSG{hwnd, message, wParam, lParam, backend::Active().TickCount(), CursorPosition()};
}

bool Retrieve(LPMSG out, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
  MessageQueue& queue = Queue();
  queue.changesSeen = queue.changes;
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!Matches(*it, filter, filterMin, filterMax)) continue;
    *out = *it;
    if (remove) queue.posted.erase(it);
    return true;
  }
  // The quit message belongs to no window, so a window filter never sees it.
  if (queue.quitPending && (filter == nullptr || filter == kThreadMessagesOnly) &&
      InRange(WM_QUIT, filterMin, filterMax)) {
    *out = Stamp(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0);
    if (remove) queue.quitPending = false;
    return true;
  }
  if (filter != kThreadMessagesOnly && InRange(WM_PAINT, filterMin, filterMax)) {
    for (auto& [key, window] : Table().windows) {
      if (!window->invalid || window->destroying || !WindowShown(*window)) continue;
      MSG paint = Stamp(window->handle, WM_PAINT, 0, 0);
      if (!Matches(paint, filter, filterMin, filterMax)) continue;
      *out = paint;
      if (remove) window->invalid = false;
      return true;
    }
  }
  return false;
}

}  // namespace

void ResetMessageQueue() {
  Queue() = MessageQueue{};
  quitRequested = false;
}

void PurgeMessagesFor(HWND hwnd) {
  auto& posted = Queue().posted;
  std::erase_if(posted, [hwnd](const MSG& msg) { return msg.hwnd == hwnd; });
}

// Input that finds no memory in the queue is lost, as the platform drops input when its queue is
// full.
void PostInputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    Queue().posted.push_back(Stamp(hwnd, message, wParam, lParam));
  } catch (const std::bad_alloc&) {
    return;
  }
  ++Queue().changes;
}

void NoteQueueChange() { ++Queue().changes; }

namespace input {
void QuitRequest() { quitRequested.store(true, std::memory_order_relaxed); }

bool MessagesPending() {
  MessageQueue& queue = Queue();
  const uint64_t seen = queue.changesSeen;
  MSG msg;
  const bool pending = Retrieve(&msg, nullptr, 0, 0, false);
  queue.changesSeen = seen;  // a look from the window system is not the program's
  return pending;
}
}  // namespace input

}  // namespace win32

using namespace win32;

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  backend::Active().PumpEvents();
  if (quitRequested.exchange(false)) PostQuitMessage(0);
  return Retrieve(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Returns 0 for WM_QUIT, and -1 (the platform's error result) when the window system reports
// that no message can ever arrive.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  while (!PeekMessageA(msg, hwnd, filterMin, filterMax, PM_REMOVE)) {
    if (!WaitMessage()) return -1;
  }
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
  backend::Active().PumpEvents();
  if (Queue().changes != Queue().changesSeen) return TRUE;
  if (!backend::Active().WaitEvents()) return FALSE;
  backend::Active().PumpEvents();  // asked anew: a test's idle handler may have replaced it
  return TRUE;
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd != nullptr && !FindWindow(hwnd)) return FALSE;
  try {
    Queue().posted.push_back(Stamp(hwnd, message, wParam, lParam));
  } catch (const std::bad_alloc&) {
    return FALSE;  // as for a full queue
  }
  ++Queue().changes;
  return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = FindWindow(hwnd);
  if (!window || !window->proc) return 0;
  return window->proc(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  Queue().quitPending = true;
  Queue().quitCode = exitCode;
  ++Queue().changes;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Posts WM_CHAR (WM_SYSCHAR for system keys) ahead of everything else, so it is the next message
// retrieved, as the platform does.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  const char character = CharacterForKey(static_cast<int>(msg->wParam));
  if (character == 0) return FALSE;
  MSG charMsg = *msg;
  charMsg.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  charMsg.wParam = static_cast<unsigned char>(character);
  try {
    Queue().posted.push_front(charMsg);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  ++Queue().changes;
  return TRUE;
}
