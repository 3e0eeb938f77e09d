// A failed call in the form --json prints, built from the same facts as the
// sentence a person reads.
#pragma once

#include "format/json_value.h"
#include "messages/status_text.h"

namespace tqtool {

// ok false, the action, the call, the status code, its name (null for a
// reader status, which has no constant) and meaning, the likely cause when
// there is one, and the sentence.
Json failure_json(const Attempt& attempt, int status);

}  // namespace tqtool
