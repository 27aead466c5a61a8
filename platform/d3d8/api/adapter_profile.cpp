// The installed adapter profile, its per-name call counters and the call log.
#include "platform/d3d8/api/adapter_profile.h"

#include <charconv>
#include <map>
#include <optional>
#include <string_view>

#include "platform/d3d8/api/profile_hooks.h"

namespace d3d8 {
namespace {

// Keeping the counters beside the profile means that installing another one starts every count
// from zero again.
struct InstalledProfile {
  AdapterProfile profile;
  std::map<std::string, uint64_t, std::less<>> callCounts;
};

std::optional<InstalledProfile>& Installed() {
  static std::optional<InstalledProfile> installed;
  return installed;
}

// Succeeds only when the whole text is one decimal number that fits 64 bits: "12" gives 12, while
// "", "12x" and "-1" fail.
bool ParseNumber(std::string_view text, uint64_t* value) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size();
}

// Whether one failingCalls entry fails the count-th call of name.
bool EntryFails(std::string_view entry, std::string_view name, uint64_t count) {
  // A shared prefix is not yet a match: for the call "Lock" the entry "LockRect" leaves "Rect",
  // which starts with neither '@' nor '%' and so ends at the final false.
  if (entry.substr(0, name.size()) != name) return false;
  std::string_view rest = entry.substr(name.size());
  if (rest.empty()) return true;
  uint64_t n = 0;
  if (rest[0] == '@') return ParseNumber(rest.substr(1), &n) && n == count;
  if (rest[0] == '%') {
    size_t equals = rest.find('=');
    uint64_t modulus = 0;
    uint64_t remainder = 0;
    // A zero modulus is refused before the division below. With "%3=1" the counts 1, 4 and 7 leave
    // remainder 1 and fail.
    if (equals == std::string_view::npos || !ParseNumber(rest.substr(1, equals - 1), &modulus) ||
        !ParseNumber(rest.substr(equals + 1), &remainder) || modulus == 0) {
      return false;
    }
    return count % modulus == remainder;
  }
  return false;
}

}  // namespace

void SetAdapterProfile(const AdapterProfile* profile) {
  if (profile == nullptr) {
    Installed().reset();
    return;
  }
  Installed().emplace(InstalledProfile{*profile, {}});
}

const AdapterProfile* CurrentAdapterProfile() {
  return Installed() ? &Installed()->profile : nullptr;
}

bool ProfileFails(const char* name) {
  auto& installed = Installed();
  if (!installed) return false;
  auto counter = installed->callCounts.find(std::string_view(name));
  if (counter == installed->callCounts.end()) counter = installed->callCounts.emplace(name, 0).first;
  // Counted before the entries are looked at, so the first call is number 1, and calls that
  // succeed advance the count too.
  uint64_t count = ++counter->second;
  for (const std::string& entry : installed->profile.failingCalls) {
    if (EntryFails(entry, name, count)) return true;
  }
  return false;
}

void ProfileLogCall(const char* name, std::initializer_list<int64_t> arguments) {
  auto& installed = Installed();
  // Without a profile or a log nothing is formatted.
  if (!installed || installed->profile.callLog == nullptr) return;
  std::string line = name;
  line += '(';
  bool first = true;
  for (int64_t argument : arguments) {
    if (!first) line += ',';
    line += std::to_string(argument);
    first = false;
  }
  line += ')';
  installed->profile.callLog->push_back(std::move(line));
}

}  // namespace d3d8
