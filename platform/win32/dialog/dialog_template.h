// Dialog templates as a program's resources hold them: the dialog's style, position and size in
// dialog units, font and caption, and per control its id, class, style, position, size and
// caption. A program registers its templates once; DialogBoxParamA finds them by id.
#pragma once

#include <vector>

#include "platform/win32/win32.h"

namespace win32 {

// The predefined control classes, by the atoms a standard template uses for them.
constexpr WORD kButtonClassAtom = 0x0080;
constexpr WORD kStaticClassAtom = 0x0082;

struct DialogItemTemplate {
  DWORD style;
  DWORD exStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;              // (WORD)-1 for controls without an id
  WORD classAtom;       // kButtonClassAtom, ...
  const char* caption;  // null for none
};

struct DialogTemplate {
  DWORD style;
  DWORD exStyle;
  short x;
  short y;
  short cx;
  short cy;
  const char* caption;
  WORD pointSize;        // the DS_SETFONT font
  const char* typeface;  // e.g. "MS Sans Serif"
  const DialogItemTemplate* items;
  WORD itemCount;
};

// Makes the template the dialog resource with this id and language. Registering an id again
// replaces the earlier entry. Templates must outlive every dialog built from them.
void RegisterDialogResource(WORD id, WORD language, const DialogTemplate* dialogTemplate);
// The registered template for a resource name made with MAKEINTRESOURCEA(id), or null.
const DialogTemplate* FindDialogResource(LPCSTR name);
// Every registered template, by id.
std::vector<const DialogTemplate*> DialogResources();

// Registers a template during static initialisation, as linking a resource into a module would.
struct DialogResource {
  DialogResource(WORD id, WORD language, const DialogTemplate* dialogTemplate) {
    RegisterDialogResource(id, language, dialogTemplate);
  }
};

}  // namespace win32
