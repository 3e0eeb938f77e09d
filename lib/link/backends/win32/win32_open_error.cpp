/*
 * Maps the Windows code of a failed opening to in_use or failed; even ERROR_SUCCESS gives failed,
 * never none.
 */
#include "link/backends/win32/win32_open_error.h"

namespace tq::win32 {

OpenError open_error_from(DWORD system_error) {
  switch (system_error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return OpenError::in_use;
    default:
      return OpenError::failed;
  }
}

}  // namespace tq::win32
