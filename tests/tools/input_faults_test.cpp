// Why the tool refuses a text on its command line: a non-hex digit is named
// as such, not taken for a length problem; display texts the display cannot
// show are refused before any reader is touched.
#include <gtest/gtest.h>

#include "input/display_text.h"
#include "input/hex_input.h"

namespace tqtool {
namespace {

struct FaultCase {
  const char* text;
  std::optional<std::size_t> count;
  const char* fault;  // "" when the text is fine
};

TEST(HexFaultTest, NamesTheFirstProblem) {
  const FaultCase cases[] = {
      {"00112233445566778899AABBCCDDEEFF", 16, ""},
      {"ff:07 80", std::nullopt, ""},
      {"00112233445566778899AABBCCDDEEGF", 16, "G (character 31) is not a hex digit"},
      {"00GG", std::nullopt, "G (character 3) is not a hex digit"},
      {"0x12", std::nullopt, "x (character 2) is not a hex digit"},
      {"12\t34", std::nullopt, "0x09 (character 3) is not a hex digit"},
      {"A BC", std::nullopt, "a separator (character 2) splits a byte"},
      {"ABC", std::nullopt, "it has an odd number of hex digits (3)"},
      {"0011", 6, "it holds 2 bytes, not 6"},
      {"00", 6, "it holds 1 byte, not 6"},
      // A non-hex digit wins over a wrong length.
      {"11223344556G", 6, "G (character 12) is not a hex digit"},
  };
  for (const FaultCase& c : cases) {
    EXPECT_EQ(hex_fault(c.text, c.count), c.fault) << c.text;
  }
}

TEST(DisplayTextTest, RefusesWhatTheDisplayCannotShow) {
  const std::pair<const char*, const char*> cases[] = {
      {"12.34", ""},
      {"c0ffee", ""},
      {"1.2.3.4.5.6.7.8.", ""},
      {"", ""},
      {"GG", "G (character 1) is not a hex digit or a decimal point"},
      {"12 3", "a blank or control character (character 3) is not a hex digit or a decimal point"},
      {".5", "a decimal point (character 1) must follow a digit"},
      {"1..", "a second decimal point (character 3) follows one digit"},
      {"123456789", "it has 9 digits, but the display 8"},
  };
  for (const auto& [text, fault] : cases) {
    EXPECT_EQ(display_text_fault(text), fault) << text;
  }
}

}  // namespace
}  // namespace tqtool
