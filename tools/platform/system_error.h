// The system's own reason for a failure of the library's opening call, as
// the library keeps it for the calling thread (system_error_library.h) or
// leaves it: errno on POSIX systems, GetLastError() on Windows. Taken with
// its words and sorted once here, so that the tool's sentences need not know
// either system's codes.
#pragma once

#include <string>

namespace tqtool {

struct SystemError {
  // What the reason says about a port that did not open.
  enum class Kind : unsigned char {
    kNone,        // no reason given (0): the port opened and the reader did not answer
    kPermission,  // this user may not open it
    kRefused,     // the system refused to open it at all (missing, gone, not a device)
    kOther,       // anything else
  };
  int code = 0;
  std::string text;  // the system's own words
  Kind kind = Kind::kNone;
};

// What the reason says about a network connection that failed.
enum class NetworkReason : unsigned char {
  kNone,         // no reason: the connection was made (or none was tried)
  kUnknownHost,  // the host name names no address
  kRefused,      // the host refused the connection: nothing serves that port
  kUnreachable,  // the host or its network did not answer
  kBadAddress,   // the address is no address (a port outside 1 to 65535)
  kOther,
};

namespace platform {

// The network's reason among the system's codes.
NetworkReason network_reason(const SystemError& error);

// Forgets the last reason, before the call whose reason is wanted.
void clear_system_error();
// The reason the last failed call left in errno or GetLastError().
SystemError last_system_error();
// A code of this system with its words, sorted.
SystemError system_error_of(int code, std::string text);

}  // namespace platform
}  // namespace tqtool
