// What the tool accepts on its command line: hex bytes, numbers, options.
#include <gtest/gtest.h>

#include "input/arg_parser.h"
#include "input/did_you_mean.h"
#include "input/hex_input.h"

namespace tqtool {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An empty optional means the text is refused, which differs from an empty byte list: the text ""
// is accepted and gives no bytes.
struct HexCase {
  const char* text;
  std::optional<Bytes> bytes;
};

class HexInput : public ::testing::TestWithParam<HexCase> {};

// Comparing the optionals whole checks acceptance and content in one step; a refusal equals only
// another refusal.
TEST_P(HexInput, ReadsBytesOrRefuses) {
  EXPECT_EQ(parse_hex(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HexInput,
    ::testing::Values(HexCase{"00ab10", Bytes{0x00, 0xAB, 0x10}},
                      HexCase{"00AB10", Bytes{0x00, 0xAB, 0x10}},
                      HexCase{"ff:07 80-69", Bytes{0xFF, 0x07, 0x80, 0x69}}, HexCase{"", Bytes{}},
                      HexCase{"ABC", std::nullopt},   // odd count
                      HexCase{"A BC", std::nullopt},  // separator inside a byte
                      HexCase{"0x12", std::nullopt},  // no prefixes
                      HexCase{"1G", std::nullopt}));

// Six bytes are 12 digits. The texts of 10 and 14 digits are valid hex, so the count alone refuses
// them.
TEST(HexInputTest, ExactCountRefusesShortAndLongTexts) {
  EXPECT_TRUE(parse_hex_exact("FFFFFFFFFFFF", 6));
  EXPECT_FALSE(parse_hex_exact("FFFFFFFFFF", 6));
  EXPECT_FALSE(parse_hex_exact("FFFFFFFFFFFFFF", 6));
}

// The separator stands between bytes only, with none at the end, and empty input gives an empty
// text.
TEST(HexInputTest, FormatsUpperCaseWithOptionalSeparator) {
  const Bytes bytes{0x0A, 0xFF, 0x10};
  EXPECT_EQ(format_hex(bytes), "0AFF10");
  EXPECT_EQ(format_hex(bytes, ' '), "0A FF 10");
  EXPECT_EQ(format_hex(Bytes{}), "");
}

// Both bounds are inclusive. They are long long because 4294967295 does not fit a signed 32-bit
// integer.
struct IntegerCase {
  const char* text;
  long long min, max;
  std::optional<long long> value;
};

class IntegerInput : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerInput, ReadsWithinRangeOnly) {
  const IntegerCase& c = GetParam();
  EXPECT_EQ(parse_integer(c.text, c.min, c.max), c.value);
}

// Pairs such as 255 and 256, or -400 and -401, sit on either side of a bound. The text of twenty
// nines is too large even for long long and must be refused, not wrapped into range. A plus sign
// and a 0x without digits are refused too.
INSTANTIATE_TEST_SUITE_P(
    Texts, IntegerInput,
    ::testing::Values(IntegerCase{"255", 0, 255, 255}, IntegerCase{"256", 0, 255, std::nullopt},
                      IntegerCase{"0x69", 0, 255, 0x69}, IntegerCase{"-400", -400, 8191, -400},
                      IntegerCase{"-401", -400, 8191, std::nullopt},
                      IntegerCase{"4294967295", 0, 4294967295LL, 4294967295LL},
                      IntegerCase{"12a", 0, 255, std::nullopt},
                      IntegerCase{"", 0, 255, std::nullopt},
                      IntegerCase{"+5", 0, 255, std::nullopt},
                      IntegerCase{"0x", 0, 255, std::nullopt},
                      IntegerCase{"99999999999999999999", 0, 255, std::nullopt}));

// The fields are the long name, the short letter, the name of the value and the help text. '\0'
// means there is no short letter, and an empty value name makes the option a flag that refuses a
// value.
constexpr OptionSpec kSpecs[] = {
    {"key", 'k', "HEX", ""},
    {"force", '\0', "", ""},
    {"output", 'o', "FILE", ""},
};

// Taking the words by value lets each test write them as a braced list.
ParseResult parse(std::vector<std::string> words) {
  return parse_args(kSpecs, words);
}

// Repeated options add up in the order given, whichever form each one uses: values() returns them
// all, value() the last one. Operands may stand between options and keep their order.
TEST(ArgParserTest, ReadsLongShortAndInlineForms) {
  const ParseResult result =
      parse({"4", "--key", "AA", "-k", "BB", "--key=CC", "--force", "-o", "out.mfd", "rest"});
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.args.operands, (std::vector<std::string>{"4", "rest"}));
  EXPECT_EQ(result.args.values("key"), (std::vector<std::string>{"AA", "BB", "CC"}));
  EXPECT_EQ(result.args.value("key"), "CC");
  EXPECT_TRUE(result.args.has("force"));
  EXPECT_EQ(result.args.value("output"), "out.mfd");
  EXPECT_FALSE(result.args.value("missing"));
}

// -5 starts with a dash but is no option. The first -- is dropped and ends the reading of options,
// so the --force after it becomes an operand and the flag stays unset.
TEST(ArgParserTest, NegativeNumbersAndWordsAfterDoubleDashAreOperands) {
  const ParseResult result = parse({"init", "-5", "--", "--force"});
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.args.operands, (std::vector<std::string>{"init", "-5", "--force"}));
  EXPECT_FALSE(result.args.has("force"));
}

// The errors are compared whole, so --bogus also shows that a word far from every option gets no
// suggestion added.
TEST(ArgParserTest, RefusesWhatItDoesNotKnow) {
  EXPECT_EQ(parse({"--bogus"}).error, "unknown option --bogus");
  EXPECT_EQ(parse({"-x"}).error, "unknown option -x");
  EXPECT_EQ(parse({"--key"}).error, "option --key needs a value (HEX)");
  EXPECT_EQ(parse({"--force=yes"}).error, "option --force takes no value");
}

TEST(ArgParserTest, HelpListsEveryOption) {
  const std::string help = options_help(kSpecs);
  EXPECT_NE(help.find("-k, --key HEX"), std::string::npos);
  EXPECT_NE(help.find("--force"), std::string::npos);
  EXPECT_NE(help.find("-o, --output FILE"), std::string::npos);
}

// A slip of the fingers gets the name meant; a word far from every name gets
// none, rather than a guess that misleads.
TEST(DidYouMeanTest, SuggestsOnlyANearName) {
  // Option names are listed with their dashes, as the user types them. --key and --key-type share
  // a beginning, so the cases check that each slip finds the right one of the two.
  constexpr std::string_view kNames[] = {"light",   "clock", "eeprom",    "dump",
                                         "display", "--key", "--key-type"};
  // An empty nearest means no suggestion, which is also what an empty word gets.
  const struct {
    const char* word;
    const char* nearest;
  } cases[] = {
      {"lihgt", "light"},     // two letters swapped
      {"dmp", "dump"},        // one left out
      {"eepromm", "eeprom"},  // one added
      {"clok", "clock"},     {"--kee", "--key"}, {"--key-tipe", "--key-type"},
      {"xyz", ""},           {"restore", ""},    {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(nearest_name(c.word, kNames), c.nearest) << c.word;
  // The hint brings its own "; " so that it can be appended to an error message, and it is empty
  // when no name is near.
  EXPECT_EQ(did_you_mean("lihgt", kNames), "; did you mean light?");
  EXPECT_EQ(did_you_mean("xyz", kNames), "");
  // Through the option parser.
  const std::vector<std::string> words{"--kee", "00"};
  // This local table hides the one at file level, leaving --key as the only option that can be
  // suggested.
  constexpr OptionSpec kSpecs[] = {{"key", 'k', "HEX", ""}};
  EXPECT_EQ(parse_args(kSpecs, words).error, "unknown option --kee; did you mean --key?");
}

}  // namespace
}  // namespace tqtool
