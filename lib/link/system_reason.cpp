#include "system_reason.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "serial_port.h"
#include "tqreader_ext.h"

namespace tq {
namespace {

// Per thread, as errno is: a failure on one thread never answers another's
// question.
thread_local int kept = 0;

}  // namespace

void keep_system_reason(int code) {
  kept = code;
}

int kept_system_reason() {
  return kept;
}

}  // namespace tq

using namespace tq;

extern "C" {

TQ_API int32_t TQ_CALL tqx_last_error_code(void) {
  return kept;
}

TQ_API int16_t TQ_CALL tqx_last_error_text(char* text, uint16_t size) {
  if (text == nullptr || size < TQX_ERROR_TEXT_SIZE) return TQ_ERR_PARAM;
  const std::string words = kept != 0 ? platform().system_error_text(kept) : std::string();
  // The documented room is always enough: a longer text is cut.
  const std::size_t length = std::min<std::size_t>(words.size(), TQX_ERROR_TEXT_SIZE - 1);
  std::memcpy(text, words.data(), length);
  text[length] = '\0';
  return TQ_OK;
}

}  // extern "C"
