// One reader of the driver: its device, its options, the state of both
// slots, and the presence cache. Every call on a reader holds its mutex, so
// multi-call sequences (activation, load key and authenticate, value change
// and transfer) never interleave with a poll, and the two slots take turns
// on the reader's one line. Nothing here is shared between readers.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "device_name.h"
#include "storage_apdu.h"

namespace tq::pcsc {

using Clock = std::chrono::steady_clock;

// pcscd asks for presence every 400 ms, and each ask may try the port again once the
// back-off is over: a reader plugged back in answers within the longest back-off and one
// poll, well inside five seconds. A try costs at most one link time-out, and only this
// reader waits for it.
inline constexpr std::chrono::milliseconds kFirstBackoff{500};
inline constexpr std::chrono::milliseconds kMostBackoff{2000};

// What a slot's presence answer is.
enum class Presence { present, absent, link_down };

// How a slot operation ended: `failed` is an exchange the card broke while the link
// and the card stay (a T=1 protocol failure, an APDU the reader cannot carry).
enum class Outcome { ok, no_card, failed, link_down };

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
  bool t1 = false;  // the protocol the library chose at the last reset
  Clock::time_point last_probe{};
  bool probed = false;
  std::vector<std::uint8_t> atr;
};

struct Reader {
  std::mutex mutex;
  DeviceName name;
  std::int32_t dev = -1;
  bool closed = false;  // closed for good: a call still in flight must not reopen it
  PiccSlot picc;
  IccSlot icc;
  // Reopening after a lost link: the next try and the wait after it (0.5, 1, 2, 2 ... s).
  Clock::time_point next_open{};
  std::chrono::milliseconds backoff = kFirstBackoff;
};

// Opens the device of a reader (nothing when it is open); false when it cannot be reached
// now. A failure waits out the back-off before the next try. Only the reader's own mutex
// is held meanwhile: a reader that is gone slows no other.
bool ensure_open(Reader& reader, Clock::time_point now);
// Closes the device after a link failure and starts the back-off. Both count the back-off
// from the clock's time when the failure is seen: the call that failed may have waited out
// a link time-out of several seconds, and the back-off must not be spent by then.
void link_lost(Reader& reader);
// Closes the device at the end: both cards powered down, keys wiped; it stays closed.
void close_reader(Reader& reader);

// The opening calls and the clock, replaceable so the entry points can be driven without
// a reader and without waiting out a back-off. Set them before any reader is created.
struct OpenCalls {
  std::function<std::int32_t(const DeviceName&)> open;
  std::function<void(std::int32_t)> close;
  std::function<Clock::time_point()> now;
};
OpenCalls& open_calls();

}  // namespace tq::pcsc
