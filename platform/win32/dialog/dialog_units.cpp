// Dialog units. The platform measures a dialog font's average character width over the 52
// letters and takes its cell height; 4 horizontal units are one average width, 8 vertical units
// one cell. Our cell is the face's line height (ascent + descent + line gap), which at the
// template's 8 point "MS Sans Serif" (an 11 px em at 96 dpi, Liberation Sans here) gives 13 px,
// the same as the bitmap font's cell: base units 6 x 13, as the original dialog had.
#include <algorithm>
#include <cstdint>

#include "platform/win32/dialog/dialog_manager.h"

namespace win32::dialog {
namespace {

// The classic 8 point "MS Sans Serif" base units, for when no face can be opened.
constexpr BaseUnits kFallbackUnits{6, 13};
constexpr int kScreenDpi = 96;
constexpr int kPointsPerInch = 72;
// Where the template names no font (no DS_SETFONT): the platform's dialog default.
constexpr WORD kDefaultPointSize = 8;
constexpr char kDefaultTypeface[] = "MS Sans Serif";
// Windows faces that no font package ships map to these metric-compatible families.
constexpr char kFallbackFamilies[] = ",Microsoft Sans Serif,Arial,Liberation Sans";

// a * b / c rounded half away from zero, as MulDiv.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t product = static_cast<int64_t>(a) * b;
  int64_t divisor = c;
  if (divisor < 0) {
    product = -product;
    divisor = -divisor;
  }
  int64_t quotient = product >= 0 ? (product + divisor / 2) / divisor : -((-product + divisor / 2) / divisor);
  return static_cast<int>(quotient);
}

}  // namespace

BaseUnits BaseUnitsOf(const text::Face* font) {
  if (!font) return kFallbackUnits;
  const text::Metrics& metrics = font->GetMetrics();
  if (metrics.averageWidth <= 0 || metrics.lineHeight <= 0) return kFallbackUnits;
  return BaseUnits{metrics.averageWidth, metrics.lineHeight};
}

int DialogUnitsToPixelsX(int units, const BaseUnits& base) { return MulDiv(units, base.x, 4); }
int DialogUnitsToPixelsY(int units, const BaseUnits& base) { return MulDiv(units, base.y, 8); }

text::FaceRequest DialogFontRequest(const DialogTemplate& dialogTemplate) {
  const bool setFont = (dialogTemplate.style & DS_SETFONT) && dialogTemplate.typeface && dialogTemplate.pointSize;
  const WORD points = setFont ? dialogTemplate.pointSize : kDefaultPointSize;
  text::FaceRequest request;
  request.families = std::string(setFont ? dialogTemplate.typeface : kDefaultTypeface) + kFallbackFamilies;
  request.weight = 400;
  request.pixelHeight = MulDiv(points, kScreenDpi, kPointsPerInch);
  request.antialiased = true;
  return request;
}

std::vector<std::string> MissingDialogFonts() {
  std::vector<std::string> missing;
  for (const DialogTemplate* dialogTemplate : DialogResources()) {
    const text::FaceRequest request = DialogFontRequest(*dialogTemplate);
    if (text::OpenFace(request)) continue;
    const std::string typeface = request.families.substr(0, request.families.find(','));  // before the fallbacks
    if (std::find(missing.begin(), missing.end(), typeface) == missing.end()) missing.push_back(typeface);
  }
  return missing;
}

}  // namespace win32::dialog
