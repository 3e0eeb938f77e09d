#include "messages/status_text.h"

#include <array>
#include <cstdint>

#include "link/status.h"
#include "messages/likely_cause.h"
#include "tqreader_ext.h"

namespace tqtool {
namespace {

// The library's words for one of its own codes (a reader status gets its
// sentence below).
std::string code_meaning(const Attempt& attempt, int status) {
  std::array<char, TQX_STATUS_TEXT_SIZE> text{};
  const char* call = attempt.call.empty() ? nullptr : attempt.call.c_str();
  tqx_status_text(status, call, text.data(), static_cast<std::uint16_t>(text.size()));
  return text.data();
}

}  // namespace

bool is_reader_status(int status) {
  return status >= 1 && status <= 255;
}

std::string failure_sentence(const Attempt& attempt, int status) {
  std::string sentence = attempt.action + " failed: ";
  if (!is_reader_status(status)) {
    sentence += code_meaning(attempt, status);
    sentence += " " + status_code_text(status);
    return sentence;
  }
  sentence += "the reader answered ";
  sentence += attempt.call.empty() ? std::string("the request") : attempt.call;
  // The number, not the byte's name: what a byte means is the reader's, and
  // scripts match the sentence as it always read.
  sentence += " with status " + std::to_string(status) + ".";
  const std::string cause = likely_cause(attempt.call, status);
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
