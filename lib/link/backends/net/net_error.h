// The network port's reasons for a failure, kept where the system keeps its
// own errors, so that a caller reads them as it reads a socket's: errno on
// POSIX, GetLastError() on Windows (where Winsock keeps the socket errors).
// Each system's socket file (socket_posix.cpp, socket_windows.cpp) gives
// the codes; docs/network.md lists them.
#pragma once

#include <cstdint>

namespace tq::net {

enum class Failure : std::uint8_t {
  malformed_name,   // the address after the scheme is not HOST:PORT
  unknown_scheme,   // the name is a URL of a scheme no transport serves
  in_use,           // another port number of this program holds the address
  timed_out,        // connecting, or the server's answer, took too long
  connection_lost,  // the server closed or reset the connection
  option_refused,   // the server refused a Telnet option the port needs
  no_line_control,  // a raw stream cannot set mark or space parity
  setting_refused,  // the server answered a line setting with another value
  not_open,         // the port is closed
  unknown,          // the connection failed and the system gave no reason
};

// The system's code for the failure.
int error_code(Failure failure);

// The last error of the calling thread (errno, GetLastError()), and putting
// back a code taken from it.
int last_error();
void set_last_error(int code);

inline void set_failure(Failure failure) {
  set_last_error(error_code(failure));
}

}  // namespace tq::net
