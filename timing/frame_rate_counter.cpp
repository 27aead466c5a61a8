#include "timing/frame_rate_counter.h"

void FrameRateCounter::Update() {
  DWORD now = timeGetTime();
  ++frameCount;
  DWORD elapsed = now - lastSampleTime;  // modulo 2^32, so a wrap in between costs nothing
  if (elapsed > 1000) {
    framesPerSecond = static_cast<float>(frameCount * 1000.0 / elapsed);
    frameCount = 0;
    lastSampleTime = now;
  }
}
