// The DEVICENAME of a reader.conf stanza: the port, then `:key=value`
// options read from the right, so that a port may itself hold colons
// (rfc2217://host:port).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tq::pcsc {

struct DeviceName {
  std::string port;
  std::int32_t baud = 9600;
  std::optional<std::uint8_t> rs485;     // station address when the reader sits on RS-485
  std::optional<std::uint32_t> poll_ms;  // least time between two presence polls of a slot
  // A stanza's CHANNELID without DEVICENAME: the library's port number, opened as tq_init
  // opens it (TQ_COM<n+1>, else the system's name of the port).
  std::optional<std::int16_t> port_number;
};

// Parses DEVICENAME; nullopt for an empty port, an unknown option or a value out of range
// (a typing error in the stanza must not open some other port or speed).
std::optional<DeviceName> parse_device_name(std::string_view text);

// The least time between two line polls: the configured one, else 400 ms at 38400 baud and
// above and 1000 ms below.
std::uint32_t poll_period_ms(const DeviceName& name);

}  // namespace tq::pcsc
