/*
 * Splits a run of EEPROM bytes into frames, each naming its own address and count. The loops do no
 * range check, so callers must pass eeprom_run_valid() first. Frames go out in rising address
 * order, and a write that fails midway leaves the earlier part stored.
 */
#include "device/eeprom_transfer.h"

#include <algorithm>
#include <array>

#include "device/eeprom_map.h"
#include "link/commands.h"
#include "link/frame/exchange.h"
#include "link/frame/frame_link.h"
#include "tqreader.h"

namespace tq {
namespace {

constexpr std::size_t kRunHeaderBytes = 3;  // address low, address high, count

// The header every EEPROM frame starts with.
void put_run_header(std::span<std::uint8_t> payload, std::size_t address, std::size_t count) {
  // Low byte first: address 400 (0x0190) goes out as 90 01.
  payload[0] = static_cast<std::uint8_t>(address);
  payload[1] = static_cast<std::uint8_t>(address >> 8);
  payload[2] = static_cast<std::uint8_t>(count);
}

}  // namespace

bool eeprom_run_valid(std::int32_t address, std::int32_t count) {
  // 8190 with count 1 passes and with count 2 does not. The sum is made in 32 bits, which is ample
  // for the 16-bit arguments of the exports.
  return address >= 0 && count >= 1 && address + count <= kEepromEnd;
}

std::int16_t read_eeprom(Session& session, std::uint16_t address, std::span<std::uint8_t> dest) {
  for (std::size_t done = 0; done < dest.size(); done += kEepromFrameBytes) {
    // A run of 100 bytes takes frames of 40, 40 and 20 at offsets 0, 40 and 80; an empty run sends
    // none.
    const std::size_t count = std::min(kEepromFrameBytes, dest.size() - done);
    std::array<std::uint8_t, kRunHeaderBytes> payload{};
    put_run_header(payload, address + done, count);
    if (std::int16_t result =
            exchange_exact(session, cmd::kReadEeprom, payload, dest.subspan(done, count))) {
      return result;
    }
  }
  return TQ_OK;
}

std::int16_t write_eeprom(Session& session, std::uint16_t address,
                          std::span<const std::uint8_t> src) {
  for (std::size_t done = 0; done < src.size(); done += kEepromFrameBytes) {
    const std::size_t count = std::min(kEepromFrameBytes, src.size() - done);
    // Sized for a full chunk, but only the filled part is sent: a last chunk of 20 makes a payload
    // of 23 bytes.
    std::array<std::uint8_t, kRunHeaderBytes + kEepromFrameBytes> payload{};
    put_run_header(payload, address + done, count);
    const std::span<const std::uint8_t> chunk = src.subspan(done, count);
    std::copy(chunk.begin(), chunk.end(), payload.begin() + kRunHeaderBytes);
    if (std::int16_t result =
            exchange(session, cmd::kWriteEeprom,
                     std::span<const std::uint8_t>(payload).first(kRunHeaderBytes + count))) {
      return result;
    }
  }
  return TQ_OK;
}

}  // namespace tq
