// Window classes: one table, names compared without case. The instance handle does not scope a
// class here: a process has one module that registers classes.
#include <cstring>
#include <new>

#include "platform/win32/window_table.h"

using namespace win32;

ATOM RegisterClassA(const WNDCLASSA* wndClass) try {
  if (!wndClass || !wndClass->lpfnWndProc || !wndClass->lpszClassName) return 0;
  if (IS_INTRESOURCE(wndClass->lpszClassName) || wndClass->lpszClassName[0] == '\0') return 0;
  if (wndClass->cbClsExtra < 0 || wndClass->cbWndExtra < 0) return 0;
  if (FindClass(wndClass->lpszClassName)) return 0;

  WindowTable& table = Table();
  if (table.nextAtom == 0xFFFF) return 0;
  WindowClass cls{table.nextAtom++, wndClass->lpszClassName, *wndClass};
  cls.desc.lpszClassName = nullptr;
  cls.desc.lpszMenuName = nullptr;
  table.classes.push_back(cls);
  return cls.atom;
} catch (const std::bad_alloc&) {
  return 0;  // the class name or the table's growth
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  const WindowClass* cls = FindClass(className);
  if (!cls) return FALSE;
  for (const auto& [key, window] : Table().windows) {
    if (window->classAtom == cls->atom) return FALSE;
  }
  auto& classes = Table().classes;
  const ATOM atom = cls->atom;
  std::erase_if(classes, [atom](const WindowClass& c) { return c.atom == atom; });
  return TRUE;
}
