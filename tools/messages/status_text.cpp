#include "status_text.h"

#include "status.h"

namespace tqtool {

std::string failure_sentence(std::string_view action, int status) {
  std::string sentence(action);
  sentence += " failed: ";
  sentence += tq::status_meaning(status);
  sentence += " (";
  sentence += tq::status_name(status);
  sentence += ", ";
  sentence += std::to_string(status);
  sentence += ").";
  return sentence;
}

Json failure_json(std::string_view action, int status) {
  return Json::object({{"ok", false},
                       {"action", action},
                       {"status", status},
                       {"name", tq::status_name(status)},
                       {"meaning", tq::status_meaning(status)},
                       {"message", failure_sentence(action, status)}});
}

}  // namespace tqtool
