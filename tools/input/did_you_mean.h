// "did you mean": the known name nearest to a mistyped one, as git and cargo
// suggest a command.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tqtool {

// The name among `names` nearest to `word` when it is near enough to be a
// slip of the fingers (letters left out, added, changed or swapped: at most
// one for a short word, a third of the word's length for a longer one);
// empty when none is. The first of equally near names wins.
std::string nearest_name(std::string_view word, std::span<const std::string_view> names);

// "; did you mean NAME?" for a nearest name, else empty.
std::string did_you_mean(std::string_view word, std::span<const std::string_view> names);

}  // namespace tqtool
