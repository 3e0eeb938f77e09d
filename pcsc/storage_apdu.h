// The storage-card commands of PC/SC part 3 on the contactless slot, as a
// function of the slot's state and the APDU: each command becomes library
// calls through CardCalls, and every reader status becomes a status word.
// Only a broken link (a negative library status) leaves as an error.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tq::pcsc {

// The reader's card calls the commands need; the driver's implementation calls the
// library, the unit tests script one.
class CardCalls {
 public:
  virtual ~CardCalls() = default;
  virtual std::int16_t load_key(std::uint8_t mode, std::uint8_t sector,
                                const std::array<std::uint8_t, 6>& key) = 0;
  virtual std::int16_t authenticate(std::uint8_t mode, std::uint8_t sector) = 0;
  virtual std::int16_t read(std::uint8_t block, std::array<std::uint8_t, 16>& data) = 0;
  virtual std::int16_t write(std::uint8_t block, const std::array<std::uint8_t, 16>& data) = 0;
  virtual std::int16_t increment(std::uint8_t block, std::uint32_t value) = 0;  // and transfer
  virtual std::int16_t decrement(std::uint8_t block, std::uint32_t value) = 0;  // and transfer
  virtual std::int16_t restore(std::uint8_t block) = 0;
  virtual std::int16_t transfer(std::uint8_t block) = 0;
};

inline constexpr std::size_t kKeySlots = 32;

// What the driver remembers for a reader: the volatile key slots of FF 82, and which key
// the reader holds under each (key mode, sector) so an authentication reloads nothing it
// holds already.
struct StorageState {
  std::array<std::array<std::uint8_t, 6>, kKeySlots> keys{};
  std::bitset<kKeySlots> key_set;
  std::map<std::pair<std::uint8_t, std::uint8_t>, std::array<std::uint8_t, 6>> reader_keys;
  std::vector<std::uint8_t> uid;
  // Set when a reader status said the card left the field.
  bool card_gone = false;

  // Forgets the keys: at close, so that nothing outlives the reader.
  void wipe();
};

struct StorageResult {
  // A negative library status when the link broke; 0 otherwise.
  std::int16_t link_error = 0;
  std::vector<std::uint8_t> response;  // data and status word
};

// The sector of a block: four blocks each below 128, sixteen above.
std::uint8_t sector_of(std::uint8_t block);

StorageResult storage_command(StorageState& state, CardCalls& card,
                              std::span<const std::uint8_t> apdu);

// The 16 bytes of a Mifare Classic value block holding value at block address.
std::array<std::uint8_t, 16> value_block(std::uint32_t value, std::uint8_t address);
// The value of a well-formed value block (all copies and address copies agree).
bool value_of(const std::array<std::uint8_t, 16>& block, std::uint32_t& value);

}  // namespace tq::pcsc
