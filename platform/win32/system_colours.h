// The system colours of the classic scheme (0xRRGGBB), the one table that the dialog controls and
// the window frames our layer draws itself are painted from.
#pragma once

#include <cstdint>

namespace win32::system_colour {

inline constexpr uint32_t kFace = 0xD4D0C8;                      // COLOR_BTNFACE
inline constexpr uint32_t kLight = 0xD4D0C8;                     // COLOR_3DLIGHT
inline constexpr uint32_t kHighlight = 0xFFFFFF;                 // COLOR_BTNHIGHLIGHT
inline constexpr uint32_t kShadow = 0x808080;                    // COLOR_BTNSHADOW
inline constexpr uint32_t kDarkShadow = 0x404040;                // COLOR_3DDKSHADOW
inline constexpr uint32_t kText = 0x000000;                      // COLOR_BTNTEXT
inline constexpr uint32_t kGrayText = 0x808080;                  // COLOR_GRAYTEXT
inline constexpr uint32_t kWindow = 0xFFFFFF;                    // COLOR_WINDOW
inline constexpr uint32_t kWindowFrame = 0x000000;               // COLOR_WINDOWFRAME
inline constexpr uint32_t kActiveCaption = 0x0A246A;             // COLOR_ACTIVECAPTION
inline constexpr uint32_t kGradientActiveCaption = 0xA6CAF0;     // COLOR_GRADIENTACTIVECAPTION
inline constexpr uint32_t kInactiveCaption = 0x808080;           // COLOR_INACTIVECAPTION
inline constexpr uint32_t kGradientInactiveCaption = 0xC0C0C0;   // COLOR_GRADIENTINACTIVECAPTION
inline constexpr uint32_t kCaptionText = 0xFFFFFF;               // COLOR_CAPTIONTEXT
inline constexpr uint32_t kInactiveCaptionText = 0xD4D0C8;       // COLOR_INACTIVECAPTIONTEXT

}  // namespace win32::system_colour
