// The eight-digit seven-segment display: hex digits with decimal points from a
// text, right-aligned, or raw display codes at a chosen position.
#include <array>
#include <cstddef>
#include <span>

#include "codec/hex_text.h"
#include "link/commands.h"
#include "link/frame/exchange.h"
#include "link/null_pointers.h"
#include "tqreader.h"

using namespace tq;

namespace {

// Positions run from 1 to 8; a run may start at 1 to 9 and end at 8.
constexpr std::size_t kPastLastPosition = 9;
// Eight digits, each followed by its point.
constexpr std::size_t kLongestText = 16;
// Bit 7 of a display code lights the point of its position.
constexpr std::uint8_t kPoint = 0x80;
constexpr std::size_t kRunHeaderBytes = 2;  // first position, code count

// A display request: first position, count, then one code per position.
struct DisplayRun {
  std::array<std::uint8_t, kRunHeaderBytes + kLongestText> bytes{};
  std::size_t codes = 0;

  std::span<const std::uint8_t> payload() const {
    return std::span<const std::uint8_t>(bytes).first(kRunHeaderBytes + codes);
  }
};

// Upper-cases a to z in place and gives the text's length. Nothing else is
// stored back, so a text already in upper case may be read-only.
std::size_t upper_case_in_place(char* text) {
  std::size_t length = 0;
  for (; text[length] != '\0'; ++length) {
    if (text[length] >= 'a' && text[length] <= 'z')
      text[length] = static_cast<char>(text[length] - 'a' + 'A');
  }
  return length;
}

// The codes of an upper-case text of at most 16 characters: a digit appends
// its value, a point adds bit 7 to the code before it (a second point takes it
// off again). -49 for a leading point or any other character.
std::int16_t encode_text(std::span<const char> text, DisplayRun& run) {
  if (!text.empty() && text[0] == '.') return TQ_ERR_CHECK;
  std::span<std::uint8_t> codes = std::span<std::uint8_t>(run.bytes).subspan(kRunHeaderBytes);
  for (char c : text) {
    if (c == '.') {
      codes[run.codes - 1] = static_cast<std::uint8_t>(codes[run.codes - 1] + kPoint);
      continue;
    }
    const int digit = hex_digit_value(c);  // the text is upper case by now
    if (digit < 0) return TQ_ERR_CHECK;
    codes[run.codes++] = static_cast<std::uint8_t>(digit);
  }
  // Right-aligned: the last digit stands at position 8. More than eight digits
  // give a first position the reader judges for itself.
  run.bytes[0] = static_cast<std::uint8_t>(kPastLastPosition - run.codes);
  run.bytes[1] = static_cast<std::uint8_t>(run.codes);
  return TQ_OK;
}

}  // namespace

extern "C" {

TQ_API int16_t TQ_CALL tq_disp_str(int32_t dev, char* text) {
  if (tq::any_null(text)) return TQ_ERR_PARAM;
  Session session(dev);
  // The caller's text is upper-cased first, and stays so even when refused.
  const std::size_t length = upper_case_in_place(text);
  if (length > kLongestText) return TQ_ERR_CHECK;
  DisplayRun run;
  if (std::int16_t result = encode_text({text, length}, run)) return result;
  return exchange(session, cmd::kDisplay, run.payload());
}

TQ_API int16_t TQ_CALL tq_high_disp(int32_t dev, uint8_t position, uint8_t count,
                                    const uint8_t* codes) {
  if (count > 0 && codes == nullptr) return TQ_ERR_PARAM;
  Session session(dev);
  if (position == 0 || std::size_t{position} + count > kPastLastPosition) return TQ_ERR_CHECK;
  std::array<std::uint8_t, kRunHeaderBytes + kPastLastPosition> payload{position, count};
  const std::span<const std::uint8_t> given(codes, count);
  std::copy(given.begin(), given.end(), payload.begin() + kRunHeaderBytes);
  return exchange(session, cmd::kDisplay,
                  std::span<const std::uint8_t>(payload).first(kRunHeaderBytes + count));
}

}  // extern "C"
