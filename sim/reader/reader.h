// The simulated reader (one station): contactless field, key store, EEPROM,
// clock, display, buzzer, light, switches and contact slot, answering each
// request through its command table.
//
// Key modes: modes 0 to 3 name key A of a sector, modes 4 to 7 key B; each
// (mode, sector) is a slot of its own, FF FF FF FF FF FF in a new reader.
// Clock bytes, packed BCD: YY MM DD hh mm ss WD (year 2000 + YY, weekday
// 1 = Monday to 7 = Sunday, computed from the date; a set with a date or time
// that does not exist is refused).
// Status (0x4F), four bytes: control bits, beep time, automatic-mode flag,
// then bit 0 a card in the field, bit 1 a CPU card in the slot, bit 2 that
// card powered.
// Combined operations (0x30 to 0x34, 0x40, 0x53): the mode byte is the
// request mode (bit 0 wakes halted cards); they authenticate with the key
// slot of the last authentication mode used.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <span>
#include <string>
#include <vector>

#include "cards/cpu_card.h"
#include "cards/mifare_card.h"
#include "cards/status_bytes.h"
#include "reader/command_table.h"
#include "reader/line_faults.h"
#include "reader/reader_clock.h"

namespace tq::sim {

// One factory-fresh 1K card with serial 11 22 33 44.
std::vector<CardSpec> default_cards();

struct StationOptions {
  std::uint8_t address = 1;  // stored at EEPROM address 3
  std::vector<CardSpec> cards = default_cards();
  CpuCardKind cpu_card = CpuCardKind::t0;
};

inline constexpr std::size_t kEepromSize = 8192;
inline constexpr std::size_t kEepromStationAddress = 3;
inline constexpr std::size_t kDisplayPositions = 8;
inline constexpr std::uint8_t kDisplayBlank = 0x10;  // code of a dark position
inline constexpr std::size_t kImageSize = 1024;
inline constexpr std::size_t kKeyModes = 8;
inline constexpr std::size_t kKeySectors = 40;  // sectors of a 4K card
// The two bytes answered to the identification probe (0x80).
inline constexpr std::array<std::uint8_t, 2> kProbeAnswer{0x51, 0x54};

using DisplayCodes = std::array<std::uint8_t, kDisplayPositions>;

// One request as the reader saw it, and its answer.
struct Exchange {
  std::uint8_t command = 0;
  std::vector<std::uint8_t> payload;
  std::uint8_t status = 0;
  std::vector<std::uint8_t> data;
};

struct Switches {
  std::uint8_t control_bits = 0;  // bits set and cleared by 0x50 / 0x51 (bit numbers 0 to 7)
  std::uint8_t beep_time = 10;    // 0x81
  std::uint8_t auto_flag = 0;     // 0x86: non-zero sends a card's image when it enters the field
  std::array<std::uint8_t, 2> config{};  // last 0x52
  std::uint16_t reset_value = 0;         // last 0x4E
  std::uint8_t cpu_setting = 0;          // last 0x83
};

struct Buzzer {
  unsigned beeps = 0;
  std::uint16_t last_time_10ms = 0;
};

class Reader {
 public:
  explicit Reader(const StationOptions& options = {});

  // Runs one request through the command table and records it.
  Answer handle(std::uint8_t command, std::span<const std::uint8_t> payload);
  // The end of a write-all transfer (0x97): the chunks that came, and whether
  // all sixteen did.
  Answer finish_write_all(std::span<const std::uint8_t> image, bool complete);

  std::uint8_t address() const { return eeprom_[kEepromStationAddress]; }

  // Contactless field. A card entering the field while the automatic mode
  // is on queues its first 1024 bytes for unrequested output.
  MifareCard& place_card(const CardSpec& card_spec);
  bool remove_card(std::uint32_t serial);
  void clear_field();
  std::size_t card_count() const { return field_.size(); }
  MifareCard& card(std::size_t index = 0);
  MifareCard* find_card(std::uint32_t serial);
  MifareCard* active_card();

  // Key store.
  const Key& key(std::uint8_t mode, std::uint8_t sector) const { return keys_.at(mode).at(sector); }
  static KeyType key_type(std::uint8_t mode) { return mode < 4 ? KeyType::a : KeyType::b; }

  // Peripherals.
  const DisplayCodes& display() const { return display_; }
  // The display as text: 0-9 A-F per lit position, "." after a lit point,
  // a space for a dark position.
  std::string display_text() const;
  bool light() const { return light_; }
  const Buzzer& buzzer() const { return buzzer_; }
  std::span<std::uint8_t, kEepromSize> eeprom() { return eeprom_; }
  ClockBytes clock() const;
  // False (clock unchanged) when the bytes are not a valid BCD date and time.
  bool set_clock(const ClockBytes& bytes);
  Switches& switches() { return switches_; }
  CpuCard& cpu_card() { return cpu_card_; }
  void insert_cpu_card(CpuCardKind kind) { cpu_card_ = CpuCard(kind); }

  Faults& faults() { return faults_; }
  // The last requests, oldest first (at most kExchangeHistory).
  const std::deque<Exchange>& exchanges() const { return exchanges_; }
  static constexpr std::size_t kExchangeHistory = 1000;

  // Unrequested bytes waiting to go out (automatic mode); taking empties it.
  std::vector<std::uint8_t> take_unrequested();
  bool has_unrequested() const { return !unrequested_.empty(); }

 private:
  void record(Exchange exchange);
  void add_activation_commands();
  void add_key_commands();
  void add_block_commands();
  void add_value_commands();
  void add_combined_commands();
  void add_device_commands();
  void add_cpu_commands();
  void add_bulk_commands();

  // Request (wake-up when mode bit 0 is set), anticollision, selection.
  Answer request(std::uint8_t mode);
  Answer anticollision(int level, std::span<const std::uint8_t> payload);
  Answer select(int level, std::span<const std::uint8_t> payload);
  // Authenticates the active card's sector with the key slot (mode, sector).
  std::uint8_t authenticate(std::uint8_t mode, std::uint8_t sector);
  // The combined operations: activate the card of that serial number
  // (request with `mode`) unless it is already the active card.
  std::uint8_t activate(std::uint8_t mode, std::uint32_t serial);
  std::uint8_t authenticate_block(std::size_t block);
  // activate, then authenticate_block.
  std::uint8_t open_block(std::uint8_t mode, std::uint32_t serial, std::size_t block);
  // The value block of the sector named by a 10-byte combined value request
  // (mode, sector, value, serial), opened.
  std::uint8_t open_value_block(std::span<const std::uint8_t> payload, std::size_t& block);

  CommandTable commands_;
  std::list<MifareCard> field_;
  std::array<std::array<Key, kKeySectors>, kKeyModes> keys_{};
  std::uint8_t last_auth_mode_ = 0;
  std::array<std::uint8_t, kEepromSize> eeprom_{};
  DisplayCodes display_{};
  bool light_ = false;
  Buzzer buzzer_;
  std::chrono::steady_clock::time_point clock_set_at_;
  std::int64_t clock_seconds_at_set_ = 0;  // civil seconds since 2000-01-01 00:00
  Switches switches_;
  CpuCard cpu_card_;
  Faults faults_;
  std::deque<Exchange> exchanges_;
  std::vector<std::uint8_t> unrequested_;
};

}  // namespace tq::sim
