/*
 * Builds the JSON object for a failed call, where the origin of the status decides whether it gets
 * a constant's name or a likely cause.
 */
#include "format/failure_json.h"

#include <string_view>

#include "link/status.h"
#include "messages/likely_cause.h"

namespace tqtool {

Json failure_json(const Attempt& attempt, int status) {
  const bool from_reader = is_reader_status(status);
  Json json = Json::object({{"ok", false},
                            {"action", attempt.action},
                            {"call", attempt.call},
                            {"status", status},
                            {"name", from_reader ? Json() : Json(tq::status_name(status))},
                            {"meaning", tq::status_meaning(status)}});
  // An unknown cause leaves the member out, unlike name, which stays present as null.
  if (from_reader) {
    const std::string cause = likely_cause(attempt.call, status);
    if (!cause.empty()) json.set("likely_cause", cause);
  }
  json.set("message", failure_sentence(attempt, status));
  return json;
}

}  // namespace tqtool
