// The PC/SC driver's storage-card commands: the fuzzer's bytes are a first
// byte choosing how many of the reader's calls succeed, the statuses of the
// rest, then APDUs, each a length byte and its bytes, run on one state as
// pcscd would pass them. Every answer must end in a status word, carry data
// only with 90 00 or 62 82, and never be longer than the command allows.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "storage_apdu.h"

namespace {

class FuzzedCalls final : public tq::pcsc::CardCalls {
 public:
  explicit FuzzedCalls(std::span<const std::uint8_t> statuses) : statuses_(statuses) {}
  std::int16_t load_key(std::uint8_t, std::uint8_t, const std::array<std::uint8_t, 6>&) override {
    return next();
  }
  std::int16_t authenticate(std::uint8_t, std::uint8_t) override { return next(); }
  std::int16_t read(std::uint8_t block, std::array<std::uint8_t, 16>& data) override {
    data.fill(block);
    if (!statuses_.empty() && statuses_[0] & 1) data = tq::pcsc::value_block(statuses_[0], block);
    return next();
  }
  std::int16_t write(std::uint8_t, const std::array<std::uint8_t, 16>&) override { return next(); }
  std::int16_t increment(std::uint8_t, std::uint32_t) override { return next(); }
  std::int16_t decrement(std::uint8_t, std::uint32_t) override { return next(); }
  std::int16_t restore(std::uint8_t) override { return next(); }
  std::int16_t transfer(std::uint8_t) override { return next(); }

 private:
  std::int16_t next() {
    if (statuses_.empty()) return 0;
    const std::uint8_t byte = statuses_[0];
    statuses_ = statuses_.subspan(1);
    // Mostly reader statuses; now and then a broken link.
    return byte >= 0xF0 ? static_cast<std::int16_t>(-16 - (byte & 0x0F)) : (byte & 0x0F);
  }
  std::span<const std::uint8_t> statuses_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t status_count = std::min<std::size_t>(data[0] & 0x0F, size - 1);
  FuzzedCalls calls({data + 1, status_count});
  tq::pcsc::StorageState state;
  state.uid = {0x11, 0x22, 0x33, 0x44};
  std::size_t at = 1 + status_count;
  while (at < size) {
    const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
    const std::span<const std::uint8_t> apdu(data + at + 1, length);
    at += 1 + length;
    const tq::pcsc::StorageResult result = tq::pcsc::storage_command(state, calls, apdu);
    if (result.link_error < 0) {
      if (!result.response.empty()) std::abort();
      continue;
    }
    const auto& response = result.response;
    if (response.size() < 2) std::abort();
    const std::uint8_t sw1 = response[response.size() - 2];
    const std::uint8_t sw2 = response[response.size() - 1];
    const bool with_data = (sw1 == 0x90 && sw2 == 0x00) || (sw1 == 0x62 && sw2 == 0x82);
    if (response.size() > 2 && !with_data) std::abort();
    if (response.size() > 2 + 256) std::abort();
  }
  return 0;
}
