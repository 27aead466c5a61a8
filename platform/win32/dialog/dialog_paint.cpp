// The dialog's classic 3D look, drawn in one pass into the dialog window's client area: the face
// colour, then every visible control in template order (a group box before the buttons inside
// it). The window system gives the client area only (its frame and caption are the window
// manager's), so the caption bar is not drawn here.
#include <string>

#include "platform/win32/dialog/dialog_manager.h"
#include "platform/win32/dialog/dialog_text.h"
#include "platform/win32/system_colours.h"
#include "platform/win32/window_system.h"

namespace win32::dialog {
namespace {

using system_colour::kDarkShadow;
using system_colour::kFace;
using system_colour::kGrayText;
using system_colour::kHighlight;
using system_colour::kShadow;
using system_colour::kText;
using system_colour::kWindow;  // the inside of check boxes and radio circles
using system_colour::kWindowFrame;  // the default push button's outline

constexpr int kCheckBoxSize = 13;
constexpr int kTextGap = 4;          // between a check box or radio circle and its caption
constexpr int kGroupCaptionLeft = 8;  // group box caption, from the box's left edge

// A 12 x 12 radio circle: S shadow and H highlight for the outer ring's upper-left and lower-right
// halves, D dark shadow and L face for the inner ring, W the window colour inside, '.' untouched.
constexpr const char* kRadioCircle[12] = {
    "....SSSS....", "..SSDDDDSS..", ".SDDWWWWDLH.", ".SDWWWWWWLH.", "SDWWWWWWWWLH", "SDWWWWWWWWLH",
    "SDWWWWWWWWLH", "SDWWWWWWWWLH", ".SDWWWWWWLH.", ".SLLWWWWLLH.", "..HHLLLLHH..", "....HHHH....",
};
constexpr const char* kRadioDot[4] = {".XX.", "XXXX", "XXXX", ".XX."};
constexpr const char* kCheckMark[7] = {
    "......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X....",
};

struct Look {
  Canvas& canvas;
  text::Face* font;
  RECT rect;      // the control, in dialog client coordinates
  bool enabled;
  bool focused;
  LONG_PTR state;  // BST_ bits
  std::string caption;
};

int TextHeight(const text::Face* font) {
  return font ? font->GetMetrics().ascent + font->GetMetrics().descent : 0;
}

int TextWidth(text::Face* font, const std::string& text) {
  return font ? font->MeasureText(text.c_str(), static_cast<int>(text.size())) : 0;
}

// Disabled captions are embossed: a white copy one pixel down and right under the grey one.
void Caption(const Look& look, int x, int top) {
  if (!look.font || look.caption.empty()) return;
  const int baseline = top + look.font->GetMetrics().ascent;
  if (look.enabled) {
    DrawText(look.canvas, *look.font, x, baseline, look.caption.c_str(), kText);
  } else {
    DrawText(look.canvas, *look.font, x + 1, baseline + 1, look.caption.c_str(), kHighlight);
    DrawText(look.canvas, *look.font, x, baseline, look.caption.c_str(), kGrayText);
  }
}

void Frame(Canvas& canvas, const RECT& r, uint32_t topLeft, uint32_t bottomRight) {
  canvas.HorizontalLine(r.left, r.right - 2, r.top, topLeft);
  canvas.VerticalLine(r.left, r.top, r.bottom - 2, topLeft);
  canvas.HorizontalLine(r.left, r.right - 1, r.bottom - 1, bottomRight);
  canvas.VerticalLine(r.right - 1, r.top, r.bottom - 1, bottomRight);
}

RECT Inset(const RECT& r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

void Pattern(Canvas& canvas, int left, int top, const char* const* rows, int count, char key, uint32_t rgb) {
  for (int y = 0; y < count; ++y) {
    for (int x = 0; rows[y][x]; ++x) {
      if (rows[y][x] == key) canvas.Pixel(left + x, top + y, rgb);
    }
  }
}

void PushButton(const Look& look, bool isDefault) {
  Canvas& canvas = look.canvas;
  RECT r = look.rect;
  canvas.Fill(r, kFace);
  if (isDefault) {
    Frame(canvas, r, kWindowFrame, kWindowFrame);
    r = Inset(r, 1);
  }
  const bool pushed = look.state & BST_PUSHED;
  if (pushed) {
    Frame(canvas, r, kShadow, kShadow);
  } else {
    Frame(canvas, r, kHighlight, kDarkShadow);
    Frame(canvas, Inset(r, 1), kFace, kShadow);
  }
  const int width = TextWidth(look.font, look.caption);
  const int height = TextHeight(look.font);
  const int shift = pushed ? 1 : 0;
  const int x = r.left + (r.right - r.left - width) / 2 + shift;
  const int top = r.top + (r.bottom - r.top - height) / 2 + shift;
  canvas.SetClip(Inset(r, 2));
  Caption(look, x, top);
  canvas.ResetClip();
  if (look.focused) canvas.DottedFrame(Inset(r, 3), kText);
}

// The caption beside a check box or radio circle, with the focus mark around it.
void SideCaption(const Look& look) {
  const int x = look.rect.left + kCheckBoxSize + kTextGap;
  const int height = TextHeight(look.font);
  const int top = look.rect.top + (look.rect.bottom - look.rect.top - height) / 2;
  look.canvas.SetClip(look.rect);
  Caption(look, x, top);
  if (look.focused && !look.caption.empty()) {
    const int width = TextWidth(look.font, look.caption);
    look.canvas.DottedFrame({x - 2, top - 1, x + width + 2, top + height + 1}, kText);
  }
  look.canvas.ResetClip();
}

void CheckBox(const Look& look) {
  Canvas& canvas = look.canvas;
  canvas.Fill(look.rect, kFace);
  const int top = look.rect.top + (look.rect.bottom - look.rect.top - kCheckBoxSize) / 2;
  const RECT box{look.rect.left, top, look.rect.left + kCheckBoxSize, top + kCheckBoxSize};
  canvas.SetClip(look.rect);
  Frame(canvas, box, kShadow, kHighlight);
  Frame(canvas, Inset(box, 1), kDarkShadow, kFace);
  const bool grey = !look.enabled || (look.state & BST_PUSHED);
  canvas.Fill(Inset(box, 2), grey ? kFace : kWindow);
  const LONG_PTR check = look.state & (BST_CHECKED | BST_INDETERMINATE);
  if (check) {
    const bool dim = !look.enabled || check == BST_INDETERMINATE;
    Pattern(canvas, box.left + 3, box.top + 3, kCheckMark, 7, 'X', dim ? kGrayText : kText);
  }
  canvas.ResetClip();
  SideCaption(look);
}

void RadioButton(const Look& look) {
  Canvas& canvas = look.canvas;
  canvas.Fill(look.rect, kFace);
  const int size = 12;
  const int left = look.rect.left;
  const int top = look.rect.top + (look.rect.bottom - look.rect.top - size) / 2;
  const bool grey = !look.enabled || (look.state & BST_PUSHED);
  canvas.SetClip(look.rect);
  Pattern(canvas, left, top, kRadioCircle, size, 'S', kShadow);
  Pattern(canvas, left, top, kRadioCircle, size, 'H', kHighlight);
  Pattern(canvas, left, top, kRadioCircle, size, 'D', kDarkShadow);
  Pattern(canvas, left, top, kRadioCircle, size, 'L', kFace);
  Pattern(canvas, left, top, kRadioCircle, size, 'W', grey ? kFace : kWindow);
  if (look.state & BST_CHECKED) {
    Pattern(canvas, left + 4, top + 4, kRadioDot, 4, 'X', look.enabled ? kText : kGrayText);
  }
  canvas.ResetClip();
  SideCaption(look);
}

// An etched frame whose top edge runs through the middle of the caption, broken by it.
void GroupBox(const Look& look) {
  Canvas& canvas = look.canvas;
  const RECT& r = look.rect;
  const int height = TextHeight(look.font);
  const int lineY = r.top + height / 2;
  Frame(canvas, {r.left, lineY, r.right - 1, r.bottom - 1}, kShadow, kShadow);
  Frame(canvas, {r.left + 1, lineY + 1, r.right, r.bottom}, kHighlight, kHighlight);
  if (look.caption.empty() || !look.font) return;
  const int x = r.left + kGroupCaptionLeft;
  const int width = TextWidth(look.font, look.caption);
  canvas.Fill({x - 2, r.top, x + width + 2, r.top + height}, kFace);
  canvas.SetClip(r);
  Caption(look, x, r.top);
  canvas.ResetClip();
}

std::string TextOf(HWND control) {
  char buffer[256];
  GetWindowTextA(control, buffer, sizeof buffer);
  return buffer;
}

}  // namespace

RECT ControlRect(HWND dialog, HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  return {rect.left - origin.x, rect.top - origin.y, rect.right - origin.x, rect.bottom - origin.y};
}

void PaintDialog(HWND dialog, const DialogState& state) {
  PixelView view{};
  if (!LockWindowPixels(dialog, &view)) return;
  Canvas canvas(view);
  canvas.Fill({0, 0, view.width, view.height}, kFace);
  const HWND focus = GetFocus();
  for (HWND control : state.controls) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    if (!(style & WS_VISIBLE)) continue;
    const Look look{canvas,
                    state.font.get(),
                    ControlRect(dialog, control),
                    !(style & WS_DISABLED),
                    control == focus,
                    SendMessageA(control, BM_GETSTATE, 0, 0),
                    TextOf(control)};
    switch (style & BS_TYPEMASK) {
      case BS_PUSHBUTTON: PushButton(look, false); break;
      case BS_DEFPUSHBUTTON: PushButton(look, true); break;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE: CheckBox(look); break;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: RadioButton(look); break;
      case BS_GROUPBOX: GroupBox(look); break;
      default: PushButton(look, false); break;
    }
  }
  PresentWindowPixels(dialog);
}

}  // namespace win32::dialog
