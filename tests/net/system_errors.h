// Where each system keeps the reason for a failure, and the codes the
// network port is expected to leave there: errno's names on POSIX, and on
// Windows the numbers of Winsock's error table (WSAETIMEDOUT and so on, as
// Microsoft documents them), where GetLastError() finds them.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#endif

namespace tq::testing {

#ifdef _WIN32
inline constexpr int kConnectionReset = 10054;   // WSAECONNRESET
inline constexpr int kTimedOut = 10060;          // WSAETIMEDOUT
inline constexpr int kOptionRefused = 10043;     // WSAEPROTONOSUPPORT
inline constexpr int kNoLineControl = 10045;     // WSAEOPNOTSUPP
inline constexpr int kSettingRefused = 87;       // ERROR_INVALID_PARAMETER
inline constexpr int kUnknownScheme = 10043;     // WSAEPROTONOSUPPORT
inline constexpr int kMalformedAddress = 10022;  // WSAEINVAL

inline int system_error() {
  return static_cast<int>(GetLastError());
}
inline void set_system_error(int code) {
  SetLastError(static_cast<DWORD>(code));
}
#else
inline constexpr int kConnectionReset = ECONNRESET;
inline constexpr int kTimedOut = ETIMEDOUT;
inline constexpr int kOptionRefused = EPROTONOSUPPORT;
inline constexpr int kNoLineControl = EOPNOTSUPP;
inline constexpr int kSettingRefused = EPROTO;
inline constexpr int kUnknownScheme = EPROTONOSUPPORT;
inline constexpr int kMalformedAddress = EINVAL;

inline int system_error() {
  return errno;
}
inline void set_system_error(int code) {
  errno = code;
}
#endif

}  // namespace tq::testing
