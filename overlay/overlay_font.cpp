#include "overlay/overlay_font.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

bool OverlayFont::Create(IDirect3DDevice8* device, ErrorLog& log) {
  LOGFONTA logFont;
  logFont.lfHeight = -18;  // negative: matched against the character height, not the cell
  logFont.lfWidth = 0;
  logFont.lfEscapement = 0;
  logFont.lfOrientation = 0;
  logFont.lfWeight = FW_BOLD;
  logFont.lfItalic = 0;
  logFont.lfUnderline = 0;
  logFont.lfStrikeOut = 0;
  logFont.lfCharSet = ANSI_CHARSET;
  logFont.lfOutPrecision = OUT_TT_PRECIS;
  logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  logFont.lfQuality = ANTIALIASED_QUALITY;
  logFont.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  std::memset(logFont.lfFaceName, 0, sizeof logFont.lfFaceName);
  std::strcpy(logFont.lfFaceName, "Courier New");

  // Through a local, so that a failed creation leaves `font` as it was.
  ID3DXFont* created = nullptr;
  if (FAILED(D3DXCreateFontIndirect(device, &logFont, &created))) {
    log.Error("Unable to create font");
    return false;
  }
  font = created;
  log.Message("Font created successfully");
  return true;
}

void OverlayFont::Begin() { font->Begin(); }

void OverlayFont::Print(int x, int y, D3DCOLOR colour, const char* format, ...) {
  // Reaches far enough right and down that nothing on any screen is clipped.
  RECT rect = {x, y, 10000, 10000};
  if (!format) return;

  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(printBuffer, sizeof printBuffer, format, arguments);
  va_end(arguments);

  font->DrawTextA(printBuffer, -1, &rect, DT_LEFT | DT_TOP, colour);
}

void OverlayFont::End() { font->End(); }
