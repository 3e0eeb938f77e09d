// One open device: its port, and everything that belongs to its line. The
// exchange lock is held by a Session for a whole export, so a chained call
// (a card search, a combined operation) never has another thread's frame on
// the same line inside its chain, while exchanges on other devices run at
// the same time. Everything below the lock is reached only while holding it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "link/fair_lock.h"
#include "link/serial_port.h"

namespace tq {

inline constexpr std::size_t kBulkSize = 1024;

// Where a device's frames go: point to point, or to one station of a bus.
struct LinkRoute {
  std::uint8_t link_mode;
  std::uint8_t station_address;
};

// The contact card's framing: raw, or T=1 once a reset's answer to reset
// announced it, with the block protocol's sequence numbers and the card's
// information field size.
struct ContactCard {
  bool t1 = false;
  std::uint8_t send_sequence = 0;     // N(S) of our next information block, 0 or 1
  std::uint8_t receive_sequence = 0;  // N(S) expected in the card's next one
  std::size_t card_field_size = 32;   // IFSC
  bool resynchronise = false;         // the last exchange failed part way
};

// What a line keeps from one call to the next, and from one opening of its
// port to the next: requests carry the next sequence byte, and a contact
// card stays in the framing its reset chose.
struct LineMemory {
  // Sequence byte of the next request frame; wraps after 255, never reset.
  std::uint8_t frame_sequence = 0;
  ContactCard contact;
};

// The request an answer belongs to, for the line trace (to hide a trailer's
// keys in the answer).
struct TracedRequest {
  std::uint8_t command = 0;
  std::array<std::uint8_t, 2> payload_head{};
};

struct LineState {
  LineMemory memory;
  // The raw card image that precedes the answer to a read-all request.
  std::array<std::uint8_t, kBulkSize> bulk_buffer{};
  TracedRequest traced;
};

struct Device {
  FairLock exchange;

  // Guarded by the device table's mutex as well: set once the port opened,
  // and kept (closed) until the device goes, so an opener may look at it.
  std::unique_ptr<SerialPort> port;
  const std::string name;
  // A device opened by name keeps its own route and card type; one opened
  // by port number follows the process-wide link mode, station address and
  // card type.
  const std::optional<LinkRoute> own_route;

  // Guarded by `exchange`.
  bool open = false;
  std::uint16_t own_card_type;
  LineState line;

  Device(std::string port_name, std::optional<LinkRoute> route, std::uint16_t card_type)
      : name(std::move(port_name)), own_route(route), own_card_type(card_type) {}
};

}  // namespace tq
