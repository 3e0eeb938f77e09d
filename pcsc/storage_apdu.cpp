// Storage-card commands on the contactless slot. Status words follow PC/SC
// part 3; the choice for each reader status is one table per command kind.
#include "storage_apdu.h"

#include <algorithm>
#include <cstring>

#include "status_words.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq::pcsc {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kCla = 0xFF;
constexpr std::uint8_t kBlockSize = 16;
constexpr std::uint8_t kValueSize = 4;

void append_word(Bytes& response, std::uint16_t word) {
  response.push_back(sw::first_byte(word));
  response.push_back(sw::second_byte(word));
}

// A response of two status bytes and no data. TQ_OK says that there is a response to hand back,
// not that the command succeeded: 6A 82 travels with TQ_OK as well.
StorageResult answer(std::uint16_t word) {
  Bytes response;
  append_word(response, word);
  return {TQ_OK, response};
}

// Picks the table in status_word. Value changes, restore and transfer count as write, and reading
// a value counts as read.
enum class Kind { authenticate, read, write };

// A reader status as a status word for each kind of command.
StorageResult status_word(StorageState& state, std::int16_t status, Kind kind) {
  // A negative status goes back as it is with an empty response, which sets it apart from a
  // refusal, where the response holds a status word.
  if (status < 0) return {status, {}};
  // Noted before the word is chosen, because the word does not tell: an authentication without a
  // card gives 63 00, just as a refused key does.
  if (status == TQ_READER_NO_CARD) state.card_gone = true;
  switch (kind) {
    case Kind::authenticate:
      return answer(status == TQ_READER_BAD_PARAMETER ? sw::kNotFound : sw::kNoInformation);
    case Kind::read:
      if (status == TQ_READER_AUTH_FAILED || status == TQ_READER_ACCESS_DENIED) {
        return answer(sw::kSecurityNotSatisfied);
      }
      if (status == TQ_READER_BAD_PARAMETER) return answer(sw::kNotFound);
      if (status == TQ_READER_VALUE_ERROR) return answer(sw::kIncompatibleStructure);
      return answer(sw::kExecutionError);
    case Kind::write:
      if (status == TQ_READER_AUTH_FAILED || status == TQ_READER_ACCESS_DENIED) {
        return answer(sw::kSecurityNotSatisfied);
      }
      if (status == TQ_READER_BAD_PARAMETER) return answer(sw::kNotFound);
      if (status == TQ_READER_VALUE_ERROR) return answer(sw::kIncompatibleStructure);
      // Kept apart from the fallback below: a card that is gone gives 64 00, memory unchanged,
      // while a status not listed here gives 65 81, memory failure.
      if (status == TQ_READER_NO_CARD) return answer(sw::kExecutionError);
      return answer(sw::kMemoryFailure);
  }
  // Reached only by a kind outside the three enumerators; it gives the function a return value on
  // that path too.
  return answer(sw::kNoPreciseDiagnosis);
}

// Answers from the UID kept in the state, with no call to the card.
StorageResult get_data(const StorageState& state, std::span<const std::uint8_t> apdu) {
  if (apdu.size() != 5) return answer(sw::kWrongLength);
  // No historical bytes: no ATS on these cards.
  if (apdu[2] != 0x00) return answer(sw::kFunctionNotSupported);
  if (apdu[3] != 0x00) return answer(sw::kWrongP1P2);
  const std::size_t length = state.uid.size();
  // Le 00 asks for the whole UID. With a UID of 4 bytes, Le 00 or 04 gives the 4 bytes and 90 00,
  // Le 02 gives 6C 04 and no data, and Le 06 gives the 4 bytes, two zero bytes and 62 82.
  const std::size_t le = apdu[4] == 0 ? length : apdu[4];
  if (le < length) return answer(static_cast<std::uint16_t>(sw::kWrongLe | length));
  Bytes response = state.uid;
  if (le > length) {
    response.resize(le, 0x00);
    append_word(response, sw::kEndBeforeLe);
    return {TQ_OK, response};
  }
  append_word(response, sw::kSuccess);
  return {TQ_OK, response};
}

// Keeps the key in the state and does not call the reader; authenticate hands it over when a
// sector needs it. Success here therefore says nothing about the reader or the card.
StorageResult load_keys(StorageState& state, std::span<const std::uint8_t> apdu) {
  if (apdu.size() < 5) return answer(sw::kWrongLength);
  const std::uint8_t p1 = apdu[2];
  if (p1 & 0x80) return answer(sw::kAuthMethodBlocked);       // card key
  if (p1 & 0x40) return answer(sw::kConditionsNotSatisfied);  // secured transmission
  // Non-volatile memory: none on this reader.
  if (p1 & 0x20) return answer(sw::kSecureMessagingMissing);
  // The three high bits are dealt with above, highest first, so this catches the low five: P1 01
  // gives 63 00, while P1 A0 has already given 69 83.
  if (p1 != 0x00) return answer(sw::kNoInformation);
  // Five header bytes and six key bytes. This comes before the Lc test, so a key of five bytes
  // with Lc 05, ten bytes in all, gives 67 00; 69 89 is left for eleven bytes whose Lc is not 6.
  if (apdu.size() != 11) return answer(sw::kWrongLength);
  if (apdu[4] != 6) return answer(sw::kKeyLengthWrong);
  if (apdu[3] >= kKeySlots) return answer(sw::kKeyNumberInvalid);
  std::copy_n(apdu.begin() + 5, 6, state.keys[apdu[3]].begin());
  // Marks the slot as loaded, so that authenticate can refuse a key number that was not filled,
  // whatever bytes the slot holds.
  state.key_set.set(apdu[3]);
  return answer(sw::kSuccess);
}

// Serves both authenticate commands. It makes sure the reader holds the chosen key for the block's
// sector, then authenticates that sector, not the single block.
StorageResult authenticate(StorageState& state, CardCalls& card, std::uint8_t block,
                           std::uint8_t key_type, std::uint8_t key_number) {
  std::uint8_t mode = 0;
  if (key_type == 0x60) {
    mode = 0;
  } else if (key_type == 0x61) {
    mode = 4;
  } else {
    return answer(sw::kCommandNotAllowed);
  }
  // The range test comes first, so key_set and keys are indexed with a number below kKeySlots.
  if (key_number >= kKeySlots || !state.key_set.test(key_number)) {
    return answer(sw::kKeyNumberInvalid);
  }
  const std::uint8_t sector = sector_of(block);
  const auto& key = state.keys[key_number];
  // The reader's keys are tracked by mode and sector, so one sector can have a key under each
  // mode. Blocks 4 and 5 are both in sector 1: authenticating the second with the same key and
  // type skips load_key.
  const auto slot = std::make_pair(mode, sector);
  const auto held = state.reader_keys.find(slot);
  if (held == state.reader_keys.end() || held->second != key) {
    // The old entry goes before the load. If the load fails, no entry claims a key the reader may
    // not hold, and the next authentication loads it again.
    state.reader_keys.erase(slot);
    const std::int16_t loaded = card.load_key(mode, sector, key);
    if (loaded != TQ_OK) return status_word(state, loaded, Kind::authenticate);
    state.reader_keys[slot] = key;
  }
  const std::int16_t result = card.authenticate(mode, sector);
  if (result != TQ_OK) return status_word(state, result, Kind::authenticate);
  return answer(sw::kSuccess);
}

StorageResult general_authenticate(StorageState& state, CardCalls& card,
                                   std::span<const std::uint8_t> apdu) {
  // The ten bytes are the header, Lc 05, then version, block number high and low, key type and key
  // number.
  if (apdu[2] != 0 || apdu[3] != 0) return answer(sw::kWrongP1P2);
  if (apdu.size() != 10 || apdu[4] != 5) return answer(sw::kWrongLength);
  if (apdu[5] != 0x01) return answer(sw::kAuthMethodBlocked);  // version
  if (apdu[6] != 0x00) return answer(sw::kNotFound);  // block number above 255: no such block
  return authenticate(state, card, apdu[7], apdu[8], apdu[9]);
}

StorageResult read_binary(StorageState& state, CardCalls& card,
                          std::span<const std::uint8_t> apdu) {
  if (apdu.size() != 5) return answer(sw::kWrongLength);
  if (apdu[2] != 0) return answer(sw::kWrongP1P2);
  // Le 00 and Le 10 (16) both read the block; another Le gives 6C 10 without a read.
  if (apdu[4] != 0 && apdu[4] != kBlockSize) return answer(sw::kWrongLe | kBlockSize);
  std::array<std::uint8_t, 16> data{};
  const std::int16_t result = card.read(apdu[3], data);
  if (result != TQ_OK) return status_word(state, result, Kind::read);
  Bytes response(data.begin(), data.end());
  append_word(response, sw::kSuccess);
  return {TQ_OK, response};
}

StorageResult update_binary(StorageState& state, CardCalls& card,
                            std::span<const std::uint8_t> apdu) {
  if (apdu[2] != 0) return answer(sw::kWrongP1P2);
  // The whole command is 21 bytes. A shorter write is refused here, before the card is called,
  // rather than padded with zeros.
  if (apdu.size() != 5 + kBlockSize || apdu[4] != kBlockSize) return answer(sw::kWrongLength);
  std::array<std::uint8_t, 16> data{};
  std::copy_n(apdu.begin() + 5, kBlockSize, data.begin());
  const std::int16_t result = card.write(apdu[3], data);
  if (result != TQ_OK) return status_word(state, result, Kind::write);
  return answer(sw::kSuccess);
}

// Shared by the C2 and D7 commands, which send the amount in opposite byte orders; it arrives here
// already as a number.
StorageResult change_value(StorageState& state, CardCalls& card, bool increment, std::uint8_t block,
                           std::uint32_t amount) {
  const std::int16_t result =
      increment ? card.increment(block, amount) : card.decrement(block, amount);
  if (result != TQ_OK) return status_word(state, result, Kind::write);
  return answer(sw::kSuccess);
}

// FF C2 00 03 Lc A0|A1 len (80 01 block) (81 04 value, least significant byte first).
StorageResult increment_decrement(StorageState& state, CardCalls& card,
                                  std::span<const std::uint8_t> apdu) {
  if (apdu[2] != 0x00 || apdu[3] != 0x03) return answer(sw::kFunctionNotSupported);
  // Lc must cover exactly what follows it, so a trailing Le byte gives 67 00.
  if (apdu.size() < 5 || apdu[4] + 5u != apdu.size()) return answer(sw::kWrongLength);
  const auto data = apdu.subspan(5);
  // The outer object must fill the data exactly. To add 1 to block 4 the data is A0 09 80 01 04 81
  // 04 01 00 00 00: 11 bytes, with 9 inside the object. The size test comes first because the
  // others read two bytes.
  if (data.size() < 2 || (data[0] != 0xA0 && data[0] != 0xA1) || data[1] + 2u != data.size()) {
    return answer(sw::kIncompatibleStructure);
  }
  std::optional<std::uint8_t> block;
  std::optional<std::uint32_t> amount;
  // Takes the two inner objects in either order. The card is called after the loop, so a malformed
  // object at the end leaves the value unchanged.
  for (std::size_t at = 2; at < data.size();) {
    if (at + 2 > data.size()) return answer(sw::kIncompatibleStructure);
    const std::uint8_t tag = data[at];
    const std::size_t length = data[at + 1];
    // The length comes from the command, so it is held against the bytes left before subspan,
    // whose behaviour is undefined past the end.
    if (at + 2 + length > data.size()) return answer(sw::kIncompatibleStructure);
    const auto value = data.subspan(at + 2, length);
    if (tag == 0x80 && length == 1) {
      // A second address would transfer elsewhere, which the reader cannot do.
      if (block) return answer(sw::kFunctionNotSupported);
      block = value[0];
    } else if (tag == 0x81 && length == 4 && !amount) {
      // The top byte is widened to unsigned before its shift; as an int, a byte of 80 or more
      // would run into the sign bit.
      amount = static_cast<std::uint32_t>(value[0] | value[1] << 8 | value[2] << 16 |
                                          static_cast<std::uint32_t>(value[3]) << 24);
    } else {
      // A repeated amount lands here as well and gives 69 81, whereas a repeated block gives 6A 81
      // above.
      return answer(sw::kIncompatibleStructure);
    }
    at += 2 + length;
  }
  if (!block || !amount) return answer(sw::kIncompatibleStructure);
  return change_value(state, card, data[0] == 0xA0, *block, *amount);
}

// The reverse of the order in the C2 command: 00 00 01 00 is 256 here.
std::uint32_t big_endian(std::span<const std::uint8_t, 4> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
}

// FF D7 00 B 05 op value (most significant byte first): 00 store, 01 increment,
// 02 decrement; FF D7 00 S 02 03 T: restore S and transfer into T.
StorageResult value_operation(StorageState& state, CardCalls& card,
                              std::span<const std::uint8_t> apdu) {
  if (apdu[2] != 0) return answer(sw::kWrongP1P2);
  const std::uint8_t block = apdu[3];
  // Told apart by its length and operation together. Operation 03 sent with five data bytes misses
  // this branch and ends in the default below with 6A 86.
  if (apdu.size() == 7 && apdu[4] == 2 && apdu[5] == 0x03) {
    std::int16_t result = card.restore(block);
    // Transfer runs only after a good restore, so a failed restore leaves the target block alone.
    // Result then holds whichever call failed.
    if (result == TQ_OK) result = card.transfer(apdu[6]);
    if (result != TQ_OK) return status_word(state, result, Kind::write);
    return answer(sw::kSuccess);
  }
  if (apdu.size() != 10 || apdu[4] != 5) return answer(sw::kWrongLength);
  const std::uint32_t value = big_endian(apdu.subspan<6, 4>());
  switch (apdu[5]) {
    case 0x00: {
      // Store writes all 16 bytes with a plain write, so the block need not hold a value
      // beforehand. Its own number goes in as the address.
      const std::int16_t result = card.write(block, value_block(value, block));
      if (result != TQ_OK) return status_word(state, result, Kind::write);
      return answer(sw::kSuccess);
    }
    case 0x01:
      return change_value(state, card, true, block, value);
    case 0x02:
      return change_value(state, card, false, block, value);
    default:
      return answer(sw::kIncorrectP1P2);
  }
}

// FF B1 00 B 04: the value of a value block, most significant byte first.
StorageResult read_value(StorageState& state, CardCalls& card, std::span<const std::uint8_t> apdu) {
  if (apdu.size() != 5) return answer(sw::kWrongLength);
  if (apdu[2] != 0) return answer(sw::kWrongP1P2);
  if (apdu[4] != 0 && apdu[4] != kValueSize) return answer(sw::kWrongLe | kValueSize);
  std::array<std::uint8_t, 16> data{};
  const std::int16_t result = card.read(apdu[3], data);
  if (result != TQ_OK) return status_word(state, result, Kind::read);
  std::uint32_t value = 0;
  // The read itself worked, but the bytes are not a well-formed value block; the word matches the
  // one status_word gives for TQ_READER_VALUE_ERROR.
  if (!value_of(data, value)) return answer(sw::kIncompatibleStructure);
  return {TQ_OK,
          Bytes{static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value),
                sw::first_byte(sw::kSuccess), sw::second_byte(sw::kSuccess)}};
}

}  // namespace

// Clears both copies of each key, the loaded one and the record of what the reader holds. The
// map's keys are overwritten first because clear() frees them without doing so.
void StorageState::wipe() {
  for (auto& key : keys) key.fill(0);
  key_set.reset();
  for (auto& [slot, key] : reader_keys) key.fill(0);
  reader_keys.clear();
}

// The first 128 blocks lie in sectors of 4, the rest in sectors of 16. Block 127 is in sector 31,
// block 128 in sector 32 and block 255 in sector 39.
std::uint8_t sector_of(std::uint8_t block) {
  return block < 128 ? static_cast<std::uint8_t>(block / 4)
                     : static_cast<std::uint8_t>(32 + (block - 128) / 16);
}

// Lays out the value, its inverse and the value again, least significant byte first, then the
// address and its inverse twice. Value 1 at address 4 gives 01 00 00 00 FE FF FF FF 01 00 00 00 04
// FB 04 FB.
std::array<std::uint8_t, 16> value_block(std::uint32_t value, std::uint8_t address) {
  std::array<std::uint8_t, 16> block{};
  for (int i = 0; i < 4; ++i) {
    const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
    block[i] = byte;
    block[4 + i] = static_cast<std::uint8_t>(~byte);
    block[8 + i] = byte;
  }
  block[12] = address;
  block[13] = static_cast<std::uint8_t>(~address);
  block[14] = address;
  block[15] = static_cast<std::uint8_t>(~address);
  return block;
}

// The inverse of value_block: false when any of the copies disagree, and then value is left as it
// was. The address must agree with its own copies but is not compared with the block that was
// read.
bool value_of(const std::array<std::uint8_t, 16>& block, std::uint32_t& value) {
  for (int i = 0; i < 4; ++i) {
    // The cast matters: ~ works on an int, so the inverse of 00 would be -1 and would not equal
    // FF.
    if (block[i] != block[8 + i] || block[i] != static_cast<std::uint8_t>(~block[4 + i])) {
      return false;
    }
  }
  if (block[12] != block[14] || block[13] != block[15] ||
      block[12] != static_cast<std::uint8_t>(~block[13])) {
    return false;
  }
  value = static_cast<std::uint32_t>(block[0] | block[1] << 8 | block[2] << 16 |
                                     static_cast<std::uint32_t>(block[3]) << 24);
  return true;
}

// Chooses the handler by instruction byte. The length test here lets each handler read P1 and P2
// straight away; a handler that uses a later byte checks the length first.
StorageResult storage_command(StorageState& state, CardCalls& card,
                              std::span<const std::uint8_t> apdu) {
  if (apdu.size() < 4) return answer(sw::kWrongLength);
  if (apdu[0] != kCla) return answer(sw::kClaNotSupported);
  switch (apdu[1]) {
    case 0xCA:
      return get_data(state, apdu);
    case 0x82:
      return load_keys(state, apdu);
    case 0x86:
      // Tested before the handler looks at P1 and P2, so a four-byte command gives 67 00 even
      // where those would give 6B 00.
      return apdu.size() < 5 ? answer(sw::kWrongLength) : general_authenticate(state, card, apdu);
    case 0x88:
      // PC/SC 2.01 form: FF 88 00 B T K, no Lc.
      if (apdu.size() != 6) return answer(sw::kWrongLength);
      if (apdu[2] != 0) return answer(sw::kWrongP1P2);
      return authenticate(state, card, apdu[3], apdu[4], apdu[5]);
    case 0xB0:
      return read_binary(state, card, apdu);
    case 0xD6:
      return update_binary(state, card, apdu);
    case 0xC2:
      return increment_decrement(state, card, apdu);
    case 0xD7:
      return apdu.size() < 5 ? answer(sw::kWrongLength) : value_operation(state, card, apdu);
    case 0xB1:
      return read_value(state, card, apdu);
    default:
      return answer(sw::kInsNotSupported);
  }
}

}  // namespace tq::pcsc
