// Which calls of the decorated Direct3D interfaces fail, by name. An entry "Name" fails every call
// of that name, "Name@N" only the Nth, "Name%K=R" each call whose number modulo K is R
// ("BeginScene%3=1" fails the first scene of every three). Calls are numbered per name from 1,
// counting from when the plan was made.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace d3d8test {

class FailurePlan {
 public:
  FailurePlan() = default;
  // Throws std::invalid_argument for an entry that is none of the three forms.
  explicit FailurePlan(const std::vector<std::string>& entries);

  // Numbers one more call of `name`; true when the plan fails that call.
  bool Fails(std::string_view name);

 private:
  struct Entry {
    std::string name;
    uint64_t modulus = 0;    // 0: only `number` (or every call when that is 0 too)
    uint64_t number = 0;     // the Nth call, or the remainder modulo `modulus`
  };
  std::vector<Entry> entries_;
  std::map<std::string, uint64_t, std::less<>> counts_;
};

}  // namespace d3d8test
