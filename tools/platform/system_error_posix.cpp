/*
 * Turns errno into a SystemError: the number, the system's words for it and a kind. A caller
 * clears errno before the call it wants explained, since a call that succeeds need not reset it.
 * Network failures are sorted separately from the same number, so ENXIO is kRefused for a port but
 * kUnknownHost for a connection.
 */
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/system_error.h"

namespace tqtool::platform {
namespace {

SystemError::Kind kind_of(int code) {
  switch (code) {
    case 0:
      return SystemError::Kind::kNone;
    case EACCES:
    case EPERM:
      return SystemError::Kind::kPermission;
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case EISDIR:
    case EBUSY:
    case ENOTDIR:
      return SystemError::Kind::kRefused;
    default:
      return SystemError::Kind::kOther;
  }
}

}  // namespace

void clear_system_error() {
  errno = 0;
}

NetworkReason network_reason(const SystemError& error) {
  switch (error.code) {
    case 0:
      return NetworkReason::kNone;
    case ENXIO:  // the library's code for a name that resolves to no address
      return NetworkReason::kUnknownHost;
    case ECONNREFUSED:
      return NetworkReason::kRefused;
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
      return NetworkReason::kUnreachable;
    case EINVAL:
      return NetworkReason::kBadAddress;
    default:
      return NetworkReason::kOther;
  }
}

SystemError last_system_error() {
  // Copied before anything else runs, because strerror() and building the string may change errno.
  const int code = errno;
  return system_error_of(code, code != 0 ? std::strerror(code) : "");
}

SystemError system_error_of(int code, std::string text) {
  return {code, std::move(text), kind_of(code)};
}

}  // namespace tqtool::platform
