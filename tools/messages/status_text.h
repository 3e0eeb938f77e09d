// Status codes as sentences for the user, from the library's one status table.
#pragma once

#include <string>
#include <string_view>

#include "json_value.h"

namespace tqtool {

// "Reading block 4 failed: time-out on the line, or a block transfer moved
// fewer bytes (TQ_ERR_TIMEOUT, -17)." `action` begins with a capital letter
// and names what was attempted.
std::string failure_sentence(std::string_view action, int status);

// The same failure for --json: ok false, the action, the status code, its
// name and meaning, and the sentence.
Json failure_json(std::string_view action, int status);

}  // namespace tqtool
