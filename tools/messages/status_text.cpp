#include "status_text.h"

#include "likely_cause.h"
#include "status.h"

namespace tqtool {

bool is_reader_status(int status) {
  return status >= 1 && status <= 255;
}

std::string failure_sentence(const Attempt& attempt, int status) {
  std::string sentence = attempt.action + " failed: ";
  if (!is_reader_status(status)) {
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

}  // namespace tqtool
