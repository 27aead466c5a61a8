// Builds a fontconfig pattern from the family list, weight and slant and lets fontconfig's
// configuration (its metric-compatible aliases, "Arial" -> "Liberation Sans") choose.
#include "platform/text/font_match.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace text {
namespace {

// Fallback candidates beyond the best match are only needed when a file will not open; a few
// are plenty.
constexpr int kMaxFallbacks = 8;

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;

std::string Trim(const std::string& s) {
  size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

void AddFamilies(FcPattern* pattern, const std::string& families) {
  size_t start = 0;
  while (start <= families.size()) {
    size_t comma = families.find(',', start);
    if (comma == std::string::npos) comma = families.size();
    std::string family = Trim(families.substr(start, comma - start));
    if (!family.empty()) {
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    start = comma + 1;
  }
}

PatternPtr BuildPattern(const FaceRequest& request) {
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return nullptr;
  AddFamilies(pattern.get(), request.families);
  // LOGFONT weights are the OpenType scale; 0 (FW_DONTCARE) means normal.
  int weight = request.weight <= 0 ? 400 : std::min(request.weight, 1000);
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return nullptr;
  FcDefaultSubstitute(pattern.get());
  return pattern;
}

bool ReadFontFile(FcPattern* font, FontFile* out) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return false;
  int index = 0;
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  FcChar8* family = nullptr;
  out->path = reinterpret_cast<const char*>(file);
  out->index = index;
  out->family = FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch && family
                    ? reinterpret_cast<const char*>(family)
                    : std::string();
  return true;
}

void AddUnique(std::vector<FontFile>* files, const FontFile& file) {
  for (const FontFile& known : *files) {
    if (known.path == file.path && known.index == file.index) return;
  }
  files->push_back(file);
}

// fontconfig loads its configuration on first use and keeps it for the process; handing it back
// at exit keeps leak checkers quiet. Nothing here holds fontconfig objects beyond a call.
void ReleaseFontconfigAtExit() {
  static const bool registered = std::atexit([] { FcFini(); }) == 0;
  (void)registered;
}

}  // namespace

std::vector<FontFile> MatchFontFiles(const FaceRequest& request) {
  ReleaseFontconfigAtExit();
  std::vector<FontFile> files;
  PatternPtr pattern = BuildPattern(request);
  if (!pattern) return files;

  FcResult result = FcResultNoMatch;
  PatternPtr best(FcFontMatch(nullptr, pattern.get(), &result));
  FontFile file;
  if (best && ReadFontFile(best.get(), &file)) files.push_back(file);

  FontSetPtr sorted(FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result));
  if (sorted) {
    for (int i = 0; i < sorted->nfont && static_cast<int>(files.size()) <= kMaxFallbacks; ++i) {
      if (ReadFontFile(sorted->fonts[i], &file)) AddUnique(&files, file);
    }
  }
  return files;
}

}  // namespace text
