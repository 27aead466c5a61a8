// Resource and control ids of the "Select Screen Mode" dialog.
#pragma once

constexpr int kScreenModeDialogId = 101;

constexpr int kIdFullscreen = 1000;
constexpr int kIdResolution640 = 1001;
constexpr int kIdResolution800 = 1002;
constexpr int kIdResolution1024 = 1003;
// "None"; the button of n-sample multisampling is kIdLevelNone - 1 + n, for n = 2..16.
constexpr int kIdLevelNone = 1005;
constexpr int kIdLevelLast = 1020;
