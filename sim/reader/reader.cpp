/*
 * Builds one station's model, runs requests through its command table and keeps its card field,
 * display and clock. The constructor fills the stores and registers the command groups; after
 * that, handle runs each request and records it with its answer. Cards live in a list, so a
 * reference to one card stays valid while others come and go. The clock is a stored second count
 * plus the time elapsed since it was set.
 */
#include "reader/reader.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "cards/status_bytes.h"

namespace tq::sim {

std::vector<CardSpec> default_cards() {
  return {CardSpec{}};
}

Reader::Reader(const StationOptions& options) : cpu_card_(options.cpu_card) {
  eeprom_.fill(0xFF);  // an erased EEPROM
  // Must follow the fill, which would otherwise overwrite the address with 0xFF.
  eeprom_[kEepromStationAddress] = options.address;
  display_.fill(kDisplayBlank);
  for (auto& mode : keys_) {
    for (auto& key : mode) key.fill(0xFF);
  }
  clock_seconds_at_set_ = local_clock_seconds();
  clock_set_at_ = std::chrono::steady_clock::now();
  for (const CardSpec& card_spec : options.cards) field_.emplace_back(card_spec);
  add_activation_commands();
  add_key_commands();
  add_block_commands();
  add_value_commands();
  add_combined_commands();
  add_device_commands();
  add_cpu_commands();
  add_bulk_commands();
}

Answer Reader::handle(std::uint8_t command, std::span<const std::uint8_t> payload) {
  Answer answer = commands_.run(command, payload, status::kUnknownCommand);
  // The payload is copied out of the caller's span because the record outlives this call.
  record(Exchange{command, {payload.begin(), payload.end()}, answer.status, answer.data});
  return answer;
}

void Reader::record(Exchange exchange) {
  if (exchanges_.size() == kExchangeHistory) exchanges_.pop_front();
  exchanges_.push_back(std::move(exchange));
}

MifareCard& Reader::place_card(const CardSpec& card_spec) {
  MifareCard& card = field_.emplace_back(card_spec);
  if (switches_.auto_flag != 0) {
    const auto image = card.memory().first(kImageSize);
    // Images are appended, so several cards placed before take_unrequested go out one after
    // another in the order of placing.
    unrequested_.insert(unrequested_.end(), image.begin(), image.end());
  }
  return card;
}

bool Reader::remove_card(std::uint32_t serial) {
  const auto before = field_.size();
  // Removes every card with this serial, so two cards sharing it both go; the size comparison
  // below tells whether there was one.
  field_.remove_if([serial](const MifareCard& card) { return card.serial() == serial; });
  return field_.size() != before;
}

void Reader::clear_field() {
  field_.clear();
}

MifareCard& Reader::card(std::size_t index) {
  // Stepping an iterator past the end of the list would be undefined, so the index is checked
  // first.
  if (index >= field_.size()) throw std::out_of_range("no such card in the field");
  return *std::next(field_.begin(), static_cast<std::ptrdiff_t>(index));
}

MifareCard* Reader::find_card(std::uint32_t serial) {
  for (MifareCard& card : field_) {
    if (card.serial() == serial) return &card;
  }
  return nullptr;
}

MifareCard* Reader::active_card() {
  for (MifareCard& card : field_) {
    if (card.state() == CardState::active) return &card;
  }
  return nullptr;
}

std::string Reader::display_text() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t code : display_) {
    // Bit 7 is the decimal point and the rest is the digit: 0x85 gives "5.", while kDisplayBlank
    // (0x10) is 16 and gives a space.
    const std::uint8_t digit = code & 0x7F;
    text += digit < 16 ? kDigits[digit] : ' ';
    if (digit < 16 && (code & 0x80)) text += '.';
  }
  return text;
}

ClockBytes Reader::clock() const {
  // The steady clock keeps the reader's time running evenly even when the host's wall clock is
  // changed.
  const auto elapsed = std::chrono::steady_clock::now() - clock_set_at_;
  return clock_bytes(clock_seconds_at_set_ +
                     std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

bool Reader::set_clock(const ClockBytes& bytes) {
  const auto seconds = clock_seconds(bytes);
  if (!seconds) return false;
  clock_seconds_at_set_ = *seconds;
  clock_set_at_ = std::chrono::steady_clock::now();
  return true;
}

std::vector<std::uint8_t> Reader::take_unrequested() {
  return std::exchange(unrequested_, {});
}

}  // namespace tq::sim
