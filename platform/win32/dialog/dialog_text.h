// Antialiased text on a canvas, in the faces platform/text opens.
#pragma once

#include <cstdint>

#include "platform/text/text.h"
#include "platform/win32/canvas.h"

namespace win32::dialog {

// Draws a run of text (colour 0xRRGGBB) with its baseline at y; returns the pen position after it.
int DrawText(Canvas& canvas, text::Face& face, int x, int baseline, const char* text, uint32_t rgb);

}  // namespace win32::dialog
