#include "status_text.h"

#include "likely_cause.h"
#include "status.h"

namespace tqtool {
namespace {

bool reader_status(int status) {
  return status >= 1 && status <= 255;
}

}  // namespace

std::string failure_sentence(const Attempt& attempt, int status) {
  std::string sentence = attempt.action + " failed: ";
  if (!reader_status(status)) {
    sentence += tq::status_meaning(status);
    sentence += " " + status_code_text(status);
    return sentence;
  }
  sentence += "the reader answered ";
  sentence += attempt.call.empty() ? std::string("the request") : attempt.call;
  // A reader status has no constant of its own in the header: the number is its name.
  sentence += " with status " + std::to_string(status) + ".";
  const std::string_view cause = likely_cause(attempt.call, status);
  if (!cause.empty()) {
    sentence += " Likely cause on this reader: ";
    sentence += cause;
    sentence += ".";
  }
  return sentence;
}

std::string status_code_text(int status) {
  return std::string("(") + tq::status_name(status) + ", " + std::to_string(status) + ").";
}

Json failure_json(const Attempt& attempt, int status) {
  Json json =
      Json::object({{"ok", false},
                    {"action", attempt.action},
                    {"call", attempt.call},
                    {"status", status},
                    {"name", reader_status(status) ? Json() : Json(tq::status_name(status))},
                    {"meaning", tq::status_meaning(status)}});
  if (reader_status(status)) {
    const std::string_view cause = likely_cause(attempt.call, status);
    if (!cause.empty()) json.set("likely_cause", cause);
  }
  json.set("message", failure_sentence(attempt, status));
  return json;
}

}  // namespace tqtool
