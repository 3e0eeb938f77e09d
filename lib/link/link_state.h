// What the classic interface keeps for the whole process: the link mode the
// last opening call by port number chose, the station address of
// tq_set_addr(), and the card type of the last request on a device opened by
// port number. Devices opened by name keep their own (device.h). The values
// live behind a mutex of their own, held only to read or change them, never
// across a transfer, so a call reads them without waiting for any exchange.
#pragma once

#include <cstdint>
#include <mutex>

namespace tq {

inline constexpr std::uint8_t kLinkRs485 = 0;
inline constexpr std::uint8_t kLinkRs232 = 1;

// The card type every device starts with, until a request is answered.
inline constexpr std::uint16_t kCardTypeAtLoad = 4;

struct LinkState {
  // kLinkRs485 makes send_frame address a station before every request.
  std::uint8_t link_mode = kLinkRs232;
  // The address byte sent ahead of every request on an RS-485 bus.
  std::uint8_t station_address = 1;
  // Card type of the last request; the value 16 selects the 16-bit value
  // format.
  std::uint16_t last_card_type = kCardTypeAtLoad;
};

class SharedLinkState {
 public:
  LinkState read() const {
    std::lock_guard hold(mutex_);
    return state_;
  }
  template <typename Change>
  void change(Change change) {
    std::lock_guard hold(mutex_);
    change(state_);
  }

 private:
  mutable std::mutex mutex_;
  LinkState state_;
};

// The one copy for the process.
SharedLinkState& shared_link_state();

}  // namespace tq
