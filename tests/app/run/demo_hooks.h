// Seams around two of WinMain's steps, for tests that run the whole program: the test binary is
// linked with --wrap for InitDemo and UpdateFrame (see CMakeLists.txt), so WinMain calls the
// wrappers below, which run the hook and then the real step.
#pragma once

#include <functional>

namespace demotest {

// Runs right before InitDemo: a profile installed here counts its calls from InitDemo's first.
void SetBeforeInitDemo(std::function<void()> hook);
// Runs right before each UpdateFrame, with the frame's number counted from 1.
void SetBeforeFrame(std::function<void(int frame)> hook);
// Frames that WinMain has run since the last ClearHooks.
int FramesRun();
void ClearHooks();

}  // namespace demotest
