// The screen font of the frame-rate read-out: one fixed typeface, printf-style prints at a pixel
// position, bracketed by Begin and End inside a scene of the device.
#pragma once

#include "log/error_log.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8.h"

class OverlayFont {
 public:
  // Creates the font for the device and logs the outcome.
  bool Create(IDirect3DDevice8* device, ErrorLog& log);
  void Begin();
  // Draws the expanded text with its top-left corner at (x, y); a null format draws nothing.
  // Text longer than the print buffer holds is cut at 255 characters.
  void Print(int x, int y, D3DCOLOR colour, const char* format, ...) __attribute__((format(printf, 5, 6)));
  void End();

  // Owned; the scene's clean-up releases it and sets it to null.
  ID3DXFont* font = nullptr;
  // The text of the latest print.
  char printBuffer[256] = {};
};
