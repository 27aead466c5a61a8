// The adapter profile's two hooks as the adapter and the device use them: counted call failures
// and the call log. Both do nothing when no profile is installed.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace d3d8 {

// Counts one call of the named function and says whether the installed profile fails it
// ("Name", "Name@N" or "Name%K=R").
bool ProfileFails(const char* name);

// Appends "Name(a,b,...)" with the arguments in decimal to the profile's call log, if any.
void ProfileLogCall(const char* name, std::initializer_list<int64_t> arguments);

}  // namespace d3d8
