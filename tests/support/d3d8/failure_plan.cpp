/*
 * Turns text entries into rules and decides, call by call, whether a named call fails. The
 * constructor parses and checks every entry up front. Fails then advances that name's count and
 * tests it against the entries of the same name, so the outcome depends on the order of calls.
 */
#include "tests/support/d3d8/failure_plan.h"

#include <charconv>
#include <stdexcept>

namespace d3d8test {
namespace {

bool ParseNumber(std::string_view text, uint64_t* value) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

FailurePlan::FailurePlan(const std::vector<std::string>& entries) {
  for (const std::string& text : entries) {
    const size_t mark = text.find_first_of("@%");
    Entry entry{text.substr(0, mark)};
    bool valid = !entry.name.empty();
    if (valid && mark != std::string::npos) {
      const std::string_view rest = std::string_view(text).substr(mark + 1);
      if (text[mark] == '@') {
        valid = ParseNumber(rest, &entry.number) && entry.number > 0;
      } else {
        const size_t equals = rest.find('=');
        // The remainder must be below the modulus, or no call could match: "Lock%3=1" fails calls
        // 1, 4 and 7, while "Lock%3=3" is rejected.
        valid = equals != std::string_view::npos && ParseNumber(rest.substr(0, equals), &entry.modulus) &&
                ParseNumber(rest.substr(equals + 1), &entry.number) && entry.modulus > 0 &&
                entry.number < entry.modulus;
      }
    }
    if (!valid) throw std::invalid_argument("not a failure plan entry: \"" + text + "\"");
    entries_.push_back(std::move(entry));
  }
}

bool FailurePlan::Fails(std::string_view name) {
  auto counter = counts_.find(name);
  if (counter == counts_.end()) counter = counts_.emplace(std::string(name), 0).first;
  // Counted before the entries are searched, so calls that no entry names are numbered too.
  const uint64_t call = ++counter->second;
  for (const Entry& entry : entries_) {
    if (entry.name != name) continue;
    if (entry.modulus != 0 ? call % entry.modulus == entry.number : entry.number == 0 || call == entry.number) {
      return true;
    }
  }
  return false;
}

}  // namespace d3d8test
