// The kinds of port a name can open: one row per URL scheme, and the
// system's own serial devices for every name without "://". A name with
// "://" is always a URL, so a mistyped scheme is refused, never tried as a
// device path.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "link/backends/net/net_url.h"
#include "link/serial_port.h"

namespace tq {

// Opens what a URL names after "scheme://", for exclusive use, carrying the
// line settings as `control` says; null with the reason on failure. `open`
// lists the ports this program holds already.
using UrlOpener = std::unique_ptr<SerialPort> (*)(std::string_view address,
                                                  net::LineControl control,
                                                  std::span<const SerialPort* const> open,
                                                  OpenError& error);

struct Scheme {
  std::string_view name;  // in lower case, without "://"; a URL's is read without regard to case
  net::LineControl control;
  UrlOpener open;
};

// The row of a URL's scheme; null for a name without "://" or with a scheme
// no row serves.
const Scheme* scheme_of(std::string_view name);

// True for a name with "://": a URL, whatever its scheme.
bool is_url(std::string_view name);

// The schemes the table serves, for messages: "rfc2217:// and socket://".
std::string known_schemes();

// Opens the named port through its row, or as the system's own device for a
// name without "://". A URL of no known scheme fails with OpenError::failed
// and the system's "protocol not supported" as the reason, and the line
// trace lists the schemes there are.
std::unique_ptr<SerialPort> open_by_name(const std::string& name,
                                         std::span<const SerialPort* const> open, OpenError& error);

}  // namespace tq
