// One reader of the driver: its device, its options, the state of both
// slots, and the presence cache. Every call on a reader holds its mutex, so
// multi-call sequences (activation, load key and authenticate, value change
// and transfer) never interleave with a poll.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "device_name.h"
#include "storage_apdu.h"
#include "t1_layer.h"

namespace tq::pcsc {

using Clock = std::chrono::steady_clock;

// What a slot's presence answer is.
enum class Presence { present, absent, link_down };

struct PiccSlot {
  bool powered = false;
  bool present = false;
  Clock::time_point last_poll{};
  bool polled = false;
  std::vector<std::uint8_t> atr;
  StorageState storage;
};

struct IccSlot {
  bool powered = false;
  bool present = false;
  bool t1 = false;
  Clock::time_point last_probe{};
  bool probed = false;
  std::vector<std::uint8_t> atr;
  T1State t1_state;
};

struct Reader {
  std::mutex mutex;
  DeviceName name;
  std::int32_t dev = -1;
  PiccSlot picc;
  IccSlot icc;
  // Reopening after a lost link: the next try and the wait after it (1, 2, 4 ... 30 s).
  Clock::time_point next_open{};
  std::chrono::seconds backoff{1};
};

// Opens the device of a reader (nothing when it is open); false when it cannot be reached
// now. A failure waits out the back-off before the next try.
bool ensure_open(Reader& reader, Clock::time_point now);
// Closes the device after a link failure and starts the back-off.
void link_lost(Reader& reader, Clock::time_point now);
// Closes the device at the end: both cards powered down, keys wiped.
void close_reader(Reader& reader);

// The opening call, replaceable so the entry points can be driven without a reader.
struct OpenCalls {
  std::function<std::int32_t(const DeviceName&)> open;
  std::function<void(std::int32_t)> close;
};
OpenCalls& open_calls();

}  // namespace tq::pcsc
