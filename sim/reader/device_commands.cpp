// The reader's own peripherals and settings: EEPROM, clock, display, buzzer,
// light, status and switches, configuration, reset and probe.
#include <algorithm>

#include "reader/answer_bytes.h"
#include "reader/command_codes.h"
#include "reader/reader.h"

namespace tq::sim {
namespace {

// The largest count for one EEPROM read or write; a longer range takes several commands.
constexpr std::size_t kMaxEepromChunk = 40;
// The host numbers the display positions from 1, while display_ is indexed from 0.
constexpr std::size_t kFirstPosition = 1;
// These three bits make up the last byte of the kGetStatus answer.
constexpr std::uint8_t kStatusCardInField = 0x01;
constexpr std::uint8_t kStatusCpuCardPresent = 0x02;
constexpr std::uint8_t kStatusCpuCardPowered = 0x04;

// The address and count of an EEPROM request, when both are in range.
bool eeprom_range(std::span<const std::uint8_t> p, std::size_t& address, std::size_t& count) {
  // Reads p[0] to p[2], so the caller must have checked the size. The address comes low byte
  // first: 0x10 0x01 is 272.
  address = static_cast<std::size_t>(p[0] | p[1] << 8);
  count = p[2];
  // The sum is taken in size_t, so even the highest 16-bit address cannot wrap past the limit. A
  // count of 0 is refused.
  return count >= 1 && count <= kMaxEepromChunk && address + count <= kEepromSize;
}

}  // namespace

void Reader::add_device_commands() {
  commands_.add(code::kReadEeprom, [this](std::span<const std::uint8_t> p) {
    std::size_t address = 0, count = 0;
    // The order matters: the size test keeps eeprom_range from reading past a short payload.
    if (p.size() != 3 || !eeprom_range(p, address, count)) return refused(status::kBadParameter);
    return ok({eeprom_.begin() + static_cast<std::ptrdiff_t>(address),
               eeprom_.begin() + static_cast<std::ptrdiff_t>(address + count)});
  });
  commands_.add(code::kWriteEeprom, [this](std::span<const std::uint8_t> p) {
    std::size_t address = 0, count = 0;
    // At least three header bytes and one data byte must be there before eeprom_range may read
    // count. Only then can count be held against the data that really came: 5 bytes to write need
    // a payload of 8.
    if (p.size() < 4 || !eeprom_range(p, address, count) || p.size() != count + 3) {
      return refused(status::kBadParameter);
    }
    std::copy(p.begin() + 3, p.end(), eeprom_.begin() + static_cast<std::ptrdiff_t>(address));
    return ok();
  });
  commands_.add(code::kSetClock, [this](std::span<const std::uint8_t> p) {
    ClockBytes bytes{};
    if (p.size() != bytes.size()) return refused(status::kBadParameter);
    std::copy(p.begin(), p.end(), bytes.begin());
    // Only the length is checked here; whether the bytes are an acceptable time is for set_clock
    // to say.
    return set_clock(bytes) ? ok() : refused(status::kBadParameter);
  });
  commands_.add(code::kGetClock, [this](std::span<const std::uint8_t> p) {
    if (!p.empty()) return refused(status::kBadParameter);
    const ClockBytes bytes = clock();
    return ok({bytes.begin(), bytes.end()});
  });
  commands_.add(code::kBeep, [this](std::span<const std::uint8_t> p) {
    if (p.size() != 2) return refused(status::kBadParameter);
    // The beep is only counted and its time noted, so the handler returns at once. The time is in
    // units of 10 ms, low byte first: 50 and 0 mean 500 ms.
    ++buzzer_.beeps;
    buzzer_.last_time_10ms = static_cast<std::uint16_t>(p[0] | p[1] << 8);
    return ok();
  });
  commands_.add(code::kLight, [this](std::span<const std::uint8_t> p) {
    if (p.size() != 2 || p[1] > 1) return refused(status::kBadParameter);
    // p[1] alone decides: 1 is on and 0 is off; other values were refused above.
    light_ = p[1] == 1;
    return ok();
  });
  commands_.add(code::kDisplay, [this](std::span<const std::uint8_t> p) {
    // A run of codes from a first position (1 to 8); it must end by position 8.
    if (p.size() < 2 || p.size() != 2u + p[1] || p[0] < kFirstPosition ||
        p[0] + p[1] > kDisplayPositions + kFirstPosition) {
      return refused(status::kBadParameter);
    }
    // Position 3 with two codes fills display_[2] and display_[3]; the other positions keep what
    // they show.
    std::copy(p.begin() + 2, p.end(), display_.begin() + (p[0] - kFirstPosition));
    return ok();
  });
  commands_.add(code::kGetStatus, [this](std::span<const std::uint8_t> p) {
    if (!p.empty()) return refused(status::kBadParameter);
    // Any card in the field sets the bit, whatever its state, so a halted card counts too.
    std::uint8_t field = field_.empty() ? 0 : kStatusCardInField;
    if (cpu_card_.present()) field |= kStatusCpuCardPresent;
    if (cpu_card_.powered()) field |= kStatusCpuCardPowered;
    return ok({switches_.control_bits, switches_.beep_time, switches_.auto_flag, field});
  });
  const auto control_bit = [this](std::span<const std::uint8_t> p, bool set) {
    if (p.size() != 1 || p[0] > 7) return refused(status::kBadParameter);
    // Bit 3 gives the mask 0x08. The limit of 7 above keeps the mask within one byte.
    const auto mask = static_cast<std::uint8_t>(1u << p[0]);
    switches_.control_bits =
        set ? (switches_.control_bits | mask) : (switches_.control_bits & ~mask);
    return ok();
  };
  // The handlers hold their own copies of control_bit, which is a local of this function.
  commands_.add(code::kSetControlBit,
                [control_bit](std::span<const std::uint8_t> p) { return control_bit(p, true); });
  commands_.add(code::kClearControlBit,
                [control_bit](std::span<const std::uint8_t> p) { return control_bit(p, false); });
  commands_.add(code::kSetBeepTime, [this](std::span<const std::uint8_t> p) {
    if (p.size() != 1 || p[0] == 0) return refused(status::kBadParameter);
    switches_.beep_time = p[0];
    return ok();
  });
  commands_.add(code::kSetAutoFlag, [this](std::span<const std::uint8_t> p) {
    if (p.size() != 1) return refused(status::kBadParameter);
    switches_.auto_flag = p[0];
    return ok();
  });
  commands_.add(code::kConfig, [this](std::span<const std::uint8_t> p) {
    if (p.size() != 2) return refused(status::kBadParameter);
    switches_.config = {p[0], p[1]};
    return ok();
  });
  commands_.add(code::kReset, [this](std::span<const std::uint8_t> p) {
    if (p.size() != 2) return refused(status::kBadParameter);
    // The field is switched off and on: every card is idle again; the contact
    // card loses power. EEPROM, keys and clock stay.
    switches_.reset_value = static_cast<std::uint16_t>(p[0] | p[1] << 8);
    // Halted cards become idle too, so a plain request finds them again without the wake-up bit.
    // Elsewhere a halted card is left alone when others fall back to idle.
    for (MifareCard& card : field_) card.set_state(CardState::idle);
    cpu_card_.power_down();
    return ok();
  });
  commands_.add(code::kProbe, [](std::span<const std::uint8_t> p) {
    if (!p.empty()) return refused(status::kBadParameter);
    return ok({kProbeAnswer.begin(), kProbeAnswer.end()});
  });
}

void Reader::add_cpu_commands() {
  commands_.add(code::kSetCpu, [this](std::span<const std::uint8_t> p) {
    if (p.size() != 1) return refused(status::kBadParameter);
    switches_.cpu_setting = p[0];
    return ok();
  });
  commands_.add(code::kCpuReset, [this](std::span<const std::uint8_t> p) {
    if (!p.empty()) return refused(status::kBadParameter);
    // An absent card is refused before reset() is called on it.
    if (!cpu_card_.present()) return refused(status::kNoCpuCard);
    const auto atr = cpu_card_.reset();
    // The answer starts with the length of the ATR, then the ATR itself; kCpuApdu frames its
    // response in the same way.
    std::vector<std::uint8_t> data{static_cast<std::uint8_t>(atr.size())};
    data.insert(data.end(), atr.begin(), atr.end());
    return ok(std::move(data));
  });
  commands_.add(code::kCpuApdu, [this](std::span<const std::uint8_t> p) {
    // p[0] is the length of the APDU and must match the bytes that follow it: 5 needs a payload of
    // 6. The test for empty comes first, because p[0] would not exist and size() - 1 would wrap.
    if (p.empty() || p[0] != p.size() - 1) return refused(status::kBadParameter);
    // Being present is not enough here: the card must have power, which kCpuDown and kReset take
    // away.
    if (!cpu_card_.powered()) return refused(status::kNoCpuCard);
    const std::vector<std::uint8_t> response = cpu_card_.exchange(p.subspan(1));
    std::vector<std::uint8_t> data{static_cast<std::uint8_t>(response.size())};
    data.insert(data.end(), response.begin(), response.end());
    return ok(std::move(data));
  });
  commands_.add(code::kCpuDown, [this](std::span<const std::uint8_t> p) {
    if (!p.empty()) return refused(status::kBadParameter);
    // Answers ok whether or not a card is present or powered, so a host can send it at any time.
    cpu_card_.power_down();
    return ok();
  });
}

}  // namespace tq::sim
