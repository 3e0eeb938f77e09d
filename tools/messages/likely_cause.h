// What a non-zero reader status most often means for the call that got it,
// as the library tells it. The meaning of a status byte belongs to the
// reader, so these are likely causes seen on this reader family, not
// certainties, and only where the call leaves little doubt.
#pragma once

#include <string>
#include <string_view>

namespace tqtool {

// A clause ("no card is in the field"), or empty when the tool cannot say.
std::string likely_cause(std::string_view call, int status);

}  // namespace tqtool
