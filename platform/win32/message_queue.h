// The calling thread's message queue, for the other files of the core.
#pragma once

#include "platform/win32/win32.h"

namespace win32 {

// Drops the posted messages of a window that is being destroyed.
void PurgeMessagesFor(HWND hwnd);
// Tells a waiting thread that there may be something new (a window now needs painting).
void NoteQueueChange();
// Posts an input message, stamped with the tick count and the cursor position.
void PostInputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace win32
