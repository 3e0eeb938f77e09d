// Winsock first: it must come before windows.h.
#include <winsock2.h>

#include <windows.h>

#include <utility>

#include "platform/system_error.h"

namespace tqtool::platform {
namespace {

// ERROR_ACCESS_DENIED has no case here and comes out as kOther; Windows also gives it for a serial
// port that another program holds open.
SystemError::Kind kind_of(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return SystemError::Kind::kNone;
    case ERROR_PRIVILEGE_NOT_HELD:
      return SystemError::Kind::kPermission;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
      return SystemError::Kind::kRefused;
    default:
      return SystemError::Kind::kOther;
  }
}

// The system's message for the code, without its closing period and line end.
std::string words_of(DWORD code) {
  char text[256] = {};
  // No arguments are passed for placeholders such as %1, so FORMAT_MESSAGE_IGNORE_INSERTS is
  // needed to leave them as text. The result is 0 when the code has no message or the buffer is
  // too small, which makes words empty.
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  std::string words(text, length);
  // Takes off the whole tail in whatever order it comes: "Access is denied.\r\n" becomes "Access
  // is denied", ready to stand inside a longer sentence.
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.' ||
                            words.back() == ' ')) {
    words.pop_back();
  }
  return words.empty() ? "system error " + std::to_string(code) : words;
}

}  // namespace

void clear_system_error() {
  SetLastError(ERROR_SUCCESS);
}

// Winsock's codes share one number range with the other system codes, so both kinds can stand in
// one switch.
NetworkReason network_reason(const SystemError& error) {
  switch (error.code) {
    case 0:
      return NetworkReason::kNone;
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
      return NetworkReason::kUnknownHost;
    case WSAECONNREFUSED:
      return NetworkReason::kRefused;
    case WSAETIMEDOUT:
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH:
      return NetworkReason::kUnreachable;
    case WSAEINVAL:
    case ERROR_INVALID_PARAMETER:
      return NetworkReason::kBadAddress;
    default:
      return NetworkReason::kOther;
  }
}

SystemError last_system_error() {
  // Read first, because FormatMessageA() in words_of() may itself set the last error.
  const DWORD code = GetLastError();
  return system_error_of(static_cast<int>(code), code != ERROR_SUCCESS ? words_of(code) : "");
}

SystemError system_error_of(int code, std::string text) {
  return {code, std::move(text), kind_of(static_cast<DWORD>(code))};
}

}  // namespace tqtool::platform
