// F1's screenshot: the whole display, copied from the device's front buffer, saved as the first
// free screen%03d.bmp of the working directory. The outcome is told in the log alone.
#pragma once

#include "log/error_log.h"
#include "platform/d3d8/d3d8.h"

void TakeScreenshot(IDirect3DDevice8* device, ErrorLog& log);
