// Presence: a powered card is never polled (a request would drop its
// authentication); an unpowered field is polled at most once per poll period.
#include "contactless_slot.h"

#include <array>

#include "picc_atr.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq::pcsc {
namespace {

// Request mode bit 0: wake-up, so that a halted card answers too.
constexpr std::uint8_t kWakeUp = 0x01;
constexpr std::uint8_t kSakCascade = 0x04;
constexpr std::uint8_t kCascadeTag = 0x88;

std::chrono::milliseconds period(const Reader& reader) {
  return std::chrono::milliseconds(poll_period_ms(reader.name));
}

class LibraryCalls final : public CardCalls {
 public:
  explicit LibraryCalls(std::int32_t dev) : dev_(dev) {}
  std::int16_t load_key(std::uint8_t mode, std::uint8_t sector,
                        const std::array<std::uint8_t, 6>& key) override {
    return tq_load_key(dev_, mode, sector, key.data());
  }
  std::int16_t authenticate(std::uint8_t mode, std::uint8_t sector) override {
    return tq_authentication(dev_, mode, sector);
  }
  std::int16_t read(std::uint8_t block, std::array<std::uint8_t, 16>& data) override {
    return tq_read(dev_, block, data.data());
  }
  std::int16_t write(std::uint8_t block, const std::array<std::uint8_t, 16>& data) override {
    return tq_write(dev_, block, data.data());
  }
  std::int16_t increment(std::uint8_t block, std::uint32_t value) override {
    return tq_increment(dev_, block, value);
  }
  std::int16_t decrement(std::uint8_t block, std::uint32_t value) override {
    return tqx_decrement_block(dev_, block, value);
  }
  std::int16_t restore(std::uint8_t block) override { return tq_restore(dev_, block); }
  std::int16_t transfer(std::uint8_t block) override { return tq_transfer(dev_, block); }

 private:
  std::int32_t dev_;
};

void append_le32(std::vector<std::uint8_t>& bytes, std::uint32_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

Presence picc_presence(Reader& reader, Clock::time_point now) {
  if (!ensure_open(reader, now)) return Presence::link_down;
  PiccSlot& slot = reader.picc;
  if (slot.powered && slot.storage.card_gone) {
    // A command found the card gone: nothing is held any more, and the field is polled
    // again from now on, so the next card is seen.
    slot.powered = false;
    slot.present = false;
    slot.polled = true;
    slot.last_poll = now;
    return Presence::absent;
  }
  if (slot.powered) return Presence::present;
  if (slot.polled && now - slot.last_poll < period(reader)) {
    return slot.present ? Presence::present : Presence::absent;
  }
  std::uint16_t card_type = 0;
  const std::int16_t result = tqx_request_once(reader.dev, kWakeUp, &card_type);
  if (result < 0) {
    link_lost(reader);
    return Presence::link_down;
  }
  slot.polled = true;
  slot.last_poll = now;
  slot.present = result == TQ_OK;
  return slot.present ? Presence::present : Presence::absent;
}

Outcome picc_power_up(Reader& reader, Clock::time_point now) {
  if (!ensure_open(reader, now)) return Outcome::link_down;
  PiccSlot& slot = reader.picc;
  const std::int32_t dev = reader.dev;
  slot.powered = false;
  const auto fail = [&](std::int16_t status) {
    if (status < 0) {
      link_lost(reader);
      return Outcome::link_down;
    }
    slot.present = false;
    return Outcome::no_card;
  };
  std::uint16_t atqa = 0;
  std::int16_t result = tqx_request_once(dev, kWakeUp, &atqa);
  // A card at the edge of the field may miss one request.
  if (result > 0) result = tqx_request_once(dev, kWakeUp, &atqa);
  if (result != TQ_OK) return fail(result);
  std::uint32_t serial = 0;
  if ((result = tq_anticoll(dev, 0, &serial)) != TQ_OK) return fail(result);
  std::array<std::uint8_t, 4> answer{};
  if ((result = tq_select(dev, serial, answer.data())) != TQ_OK) return fail(result);
  std::uint8_t sak = answer[0];
  std::vector<std::uint8_t> uid;
  if (sak & kSakCascade) {
    // Level one gave the cascade tag and the first three bytes of a 7-byte serial.
    if ((serial & 0xFF) != kCascadeTag) return fail(TQ_READER_NO_CARD);
    uid.push_back(static_cast<std::uint8_t>(serial >> 8));
    uid.push_back(static_cast<std::uint8_t>(serial >> 16));
    uid.push_back(static_cast<std::uint8_t>(serial >> 24));
    std::uint32_t second = 0;
    if ((result = tq_anticoll2(dev, 0, &second)) != TQ_OK) return fail(result);
    answer.fill(0);
    if ((result = tq_select2(dev, second, answer.data())) != TQ_OK) return fail(result);
    sak = answer[0];
    append_le32(uid, second, 4);
  } else {
    append_le32(uid, serial, 4);
  }
  slot.storage.uid = uid;
  slot.storage.card_gone = false;
  slot.atr = storage_card_atr(card_name(sak, atqa));
  slot.present = true;
  slot.powered = true;
  return Outcome::ok;
}

void picc_power_down(Reader& reader) {
  // A halt the reader does not answer means its link is gone: the calls after it need not
  // each wait out a time-out of their own to learn that.
  if (reader.dev >= 0 && reader.picc.powered && tq_halt(reader.dev) < 0) link_lost(reader);
  reader.picc.powered = false;
  reader.picc.atr.clear();
  // The next poll looks at the field again at once.
  reader.picc.polled = false;
}

Outcome picc_transmit(Reader& reader, std::span<const std::uint8_t> apdu,
                      std::vector<std::uint8_t>& response) {
  if (reader.dev < 0) return Outcome::link_down;
  if (!reader.picc.powered) return Outcome::no_card;
  LibraryCalls calls(reader.dev);
  StorageResult result = storage_command(reader.picc.storage, calls, apdu);
  if (result.link_error < 0) {
    link_lost(reader);
    return Outcome::link_down;
  }
  response = std::move(result.response);
  return Outcome::ok;
}

}  // namespace tq::pcsc
