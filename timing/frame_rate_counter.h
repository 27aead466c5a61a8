// Frames per second, resampled about once a second from the millisecond tick count.
#pragma once

#include "platform/win32/win32.h"

class FrameRateCounter {
 public:
  // Counts one frame; when more than 1000 ms have passed since the last sample, turns the frames
  // counted into a rate and starts a new window.
  void Update();

  float framesPerSecond = 0;  // rate at the last sample; 0 before the first
  // Tick count of the last sample, kept in whole milliseconds and compared with unsigned 32-bit
  // arithmetic: exact at any uptime and right across the wrap of the tick count at 2^32.
  DWORD lastSampleTime = 0;
  int frameCount = 0;  // frames since the last sample
};
