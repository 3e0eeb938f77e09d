// The contact slot over the library: reset and answer to reset, APDUs in the
// protocol the library chose from that answer, and presence by a reset now
// and then. The T=1 block protocol and the answer-to-reset parsing are the
// library's, with its state per device; the driver keeps PC/SC's T=0
// convention for case 4 and what each status means to pcscd. The caller
// holds the reader's mutex.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "reader_state.h"

namespace tq::pcsc {

// The library's contact-card calls on a reader's device; the driver's implementation
// calls the library on the device the reader has at each call, the unit tests script one.
class ContactCalls {
 public:
  virtual ~ContactCalls() = default;
  // tq_cpureset: its status, and the answer to reset on success.
  virtual std::int16_t reset(std::vector<std::uint8_t>& atr) = 0;
  // tqx_cpu_protocol: 1 for T=1, 0 for T=0, or a negative status.
  virtual std::int16_t protocol() = 0;
  // tqx_cpu_transmit: its status, and the response with its status word on success.
  virtual std::int16_t transmit(std::span<const std::uint8_t> apdu,
                                std::vector<std::uint8_t>& response) = 0;
  // tq_cpudown: its status.
  virtual std::int16_t power_down() = 0;
};

class LibraryContactCalls final : public ContactCalls {
 public:
  explicit LibraryContactCalls(const Reader& reader) : reader_(reader) {}
  std::int16_t reset(std::vector<std::uint8_t>& atr) override;
  std::int16_t protocol() override;
  std::int16_t transmit(std::span<const std::uint8_t> apdu,
                        std::vector<std::uint8_t>& response) override;
  std::int16_t power_down() override;

 private:
  const Reader& reader_;
};

Presence icc_presence(Reader& reader, ContactCalls& card, Clock::time_point now);
Outcome icc_power_up(Reader& reader, ContactCalls& card, Clock::time_point now);
void icc_power_down(Reader& reader, ContactCalls& card);
// The response with its status word. A T=1 failure is `failed`: the card broke the block
// protocol, the link is fine, and the library resynchronises before the next APDU.
Outcome icc_transmit(Reader& reader, ContactCalls& card, std::span<const std::uint8_t> apdu,
                     std::vector<std::uint8_t>& response);

// T=0: a case 4 command (header, Lc, data, Le) loses its Le; the card answers 61 xx and the
// application asks GET RESPONSE itself. Other cases pass as they are.
std::vector<std::uint8_t> t0_command(std::span<const std::uint8_t> apdu);

}  // namespace tq::pcsc
