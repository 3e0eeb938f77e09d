#include "link/system_reason.h"

#include <string>

#include "link/caller_text.h"
#include "link/serial_port.h"
#include "tqreader_ext.h"

namespace tq {
namespace {

// Per thread, as errno is: a failure on one thread never answers another's
// question.
thread_local int kept = 0;

// Reaching a thread-local variable may itself reset the system's error:
// MinGW's thread-local storage goes through TlsGetValue, which clears
// GetLastError() when it succeeds. Callers still read the reason there.
template <typename Access>
auto keeping_system_error(Access access) {
  Platform& system = platform();
  const int left = system.system_error();
  const auto result = access();
  if (system.system_error() != left) system.set_system_error(left);
  return result;
}

}  // namespace

void keep_system_reason(int code) {
  keeping_system_error([code] { return kept = code; });
}

int kept_system_reason() {
  return keeping_system_error([] { return kept; });
}

}  // namespace tq

using namespace tq;

extern "C" {

TQ_API int32_t TQ_CALL tqx_last_error_code(void) {
  return kept_system_reason();
}

TQ_API int16_t TQ_CALL tqx_last_error_text(char* text, uint16_t size) {
  if (text == nullptr || size < TQX_ERROR_TEXT_SIZE) return TQ_ERR_PARAM;
  const int code = kept_system_reason();
  write_caller_text(code != 0 ? platform().system_error_text(code) : std::string(), text,
                    TQX_ERROR_TEXT_SIZE);
  return TQ_OK;
}

}  // extern "C"
