// Face matching through fontconfig: the font files that best answer a request, best first.
#pragma once

#include <string>
#include <vector>

#include "platform/text/text.h"

namespace text {

struct FontFile {
  std::string path;
  int index = 0;       // face index within the file (collections hold several)
  std::string family;  // the family fontconfig reports for that face
};

// The fontconfig match for the request first, then the rest of fontconfig's sorted fallback list
// (without repeats), so that a caller can move on when a file does not open. Empty when
// fontconfig knows no fonts at all.
std::vector<FontFile> MatchFontFiles(const FaceRequest& request);

}  // namespace text
