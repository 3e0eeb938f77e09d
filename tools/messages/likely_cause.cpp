#include "messages/likely_cause.h"

#include <array>
#include <string>

#include "tqreader_ext.h"

namespace tqtool {

std::string likely_cause(std::string_view call, int status) {
  if (status < 1 || status > 255) return {};
  const std::string name(call);
  std::array<char, TQX_STATUS_TEXT_SIZE> text{};
  // 1: only the byte's general meaning, which the tool does not offer as a cause.
  const int found = tqx_status_text(status, name.empty() ? nullptr : name.c_str(), text.data(),
                                    static_cast<std::uint16_t>(text.size()));
  return found == TQ_OK ? std::string(text.data()) : std::string();
}

}  // namespace tqtool
