// Presence: the slot has no presence command, so an unpowered slot is probed
// by a reset (and powered down again) at five poll periods; a powered one is
// never touched, as a reset would end the application's session.
#include "contact_slot.h"

#include <array>
#include <limits>

#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq::pcsc {
namespace {

constexpr int kIccProbePeriods = 5;
constexpr std::size_t kMaxAtr = 251;
// Room for any response the library can assemble from chained blocks: one that does not
// fit would come back as a link failure and close a reader whose link is fine.
constexpr std::size_t kResponseRoom = std::numeric_limits<std::uint16_t>::max();

std::chrono::milliseconds probe_period(const Reader& reader) {
  return kIccProbePeriods * std::chrono::milliseconds(poll_period_ms(reader.name));
}

}  // namespace

std::int16_t LibraryContactCalls::reset(std::vector<std::uint8_t>& atr) {
  std::array<std::uint8_t, kMaxAtr> bytes{};
  std::uint8_t length = 0;
  const std::int16_t status = tq_cpureset(reader_.dev, &length, bytes.data());
  if (status == TQ_OK) atr.assign(bytes.begin(), bytes.begin() + length);
  return status;
}

std::int16_t LibraryContactCalls::protocol() {
  return tqx_cpu_protocol(reader_.dev);
}

std::int16_t LibraryContactCalls::transmit(std::span<const std::uint8_t> apdu,
                                           std::vector<std::uint8_t>& response) {
  if (apdu.size() > std::numeric_limits<std::uint16_t>::max()) return TQ_ERR_PARAM;
  response.resize(kResponseRoom);
  std::uint16_t length = 0;
  const std::int16_t status =
      tqx_cpu_transmit(reader_.dev, apdu.data(), static_cast<std::uint16_t>(apdu.size()),
                       response.data(), static_cast<std::uint16_t>(response.size()), &length);
  response.resize(status == TQ_OK ? length : 0);
  return status;
}

std::int16_t LibraryContactCalls::power_down() {
  return tq_cpudown(reader_.dev);
}

Presence icc_presence(Reader& reader, ContactCalls& card, Clock::time_point now) {
  if (!ensure_open(reader, now)) return Presence::link_down;
  IccSlot& slot = reader.icc;
  if (slot.powered) return slot.present ? Presence::present : Presence::absent;
  if (slot.probed && now - slot.last_probe < probe_period(reader)) {
    return slot.present ? Presence::present : Presence::absent;
  }
  std::vector<std::uint8_t> atr;
  const std::int16_t result = card.reset(atr);
  if (result < 0) {
    link_lost(reader);
    return Presence::link_down;
  }
  if (result == TQ_OK && card.power_down() < 0) {
    link_lost(reader);
    return Presence::link_down;
  }
  slot.probed = true;
  slot.last_probe = now;
  slot.present = result == TQ_OK;
  return slot.present ? Presence::present : Presence::absent;
}

Outcome icc_power_up(Reader& reader, ContactCalls& card, Clock::time_point now) {
  if (!ensure_open(reader, now)) return Outcome::link_down;
  IccSlot& slot = reader.icc;
  std::vector<std::uint8_t> atr;
  const std::int16_t result = card.reset(atr);
  if (result < 0) {
    link_lost(reader);
    return Outcome::link_down;
  }
  slot.probed = true;
  slot.last_probe = now;
  if (result != TQ_OK || atr.empty()) {
    slot.present = false;
    slot.powered = false;
    return Outcome::no_card;
  }
  const std::int16_t protocol = card.protocol();
  if (protocol < 0) {
    link_lost(reader);
    return Outcome::link_down;
  }
  slot.atr = std::move(atr);
  slot.t1 = protocol == 1;
  slot.present = true;
  slot.powered = true;
  return Outcome::ok;
}

void icc_power_down(Reader& reader, ContactCalls& card) {
  // As for the contactless slot: an unanswered power-down tells the next calls the link is
  // gone.
  if (reader.dev >= 0 && reader.icc.powered && card.power_down() < 0) link_lost(reader);
  reader.icc.powered = false;
  reader.icc.atr.clear();
}

std::vector<std::uint8_t> t0_command(std::span<const std::uint8_t> apdu) {
  std::vector<std::uint8_t> command(apdu.begin(), apdu.end());
  if (apdu.size() > 5 && apdu[4] != 0 && apdu.size() == 5u + apdu[4] + 1) command.pop_back();
  return command;
}

Outcome icc_transmit(Reader& reader, ContactCalls& card, std::span<const std::uint8_t> apdu,
                     std::vector<std::uint8_t>& response) {
  if (reader.dev < 0) return Outcome::link_down;
  IccSlot& slot = reader.icc;
  if (!slot.powered) return Outcome::no_card;
  const std::int16_t status =
      slot.t1 ? card.transmit(apdu, response) : card.transmit(t0_command(apdu), response);
  if (status == TQ_OK) return Outcome::ok;
  // The card broke the block protocol, or the APDU is beyond what the reader carries:
  // the link and the card stay as they are.
  if (status == TQ_ERR_T1_PROTOCOL || status == TQ_ERR_PARAM) return Outcome::failed;
  if (status < 0) {
    link_lost(reader);
    return Outcome::link_down;
  }
  // A reader status: the card is gone or unpowered.
  slot.present = false;
  slot.powered = false;
  return Outcome::no_card;
}

}  // namespace tq::pcsc
