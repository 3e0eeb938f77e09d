// What the tool prints: JSON, status sentences, the progress bar, clock texts,
// answer-to-reset protocols and status words.
#include <gtest/gtest.h>

#include "apdu_text.h"
#include "clock_fields.h"
#include "json_check.h"
#include "json_value.h"
#include "progress_bar.h"
#include "status_text.h"
#include "tqreader.h"

namespace tqtool {
namespace {

using testing::parse_json;

TEST(JsonValueTest, EscapesWhatJsonNeedsEscaped) {
  EXPECT_EQ(json_quote("plain"), "\"plain\"");
  EXPECT_EQ(json_quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(json_quote("line\nnext\ttab\x01"), "\"line\\nnext\\ttab\\u0001\"");
}

TEST(JsonValueTest, DumpParsesBackWithMembersInPlace) {
  Json json = Json::object({{"ok", true}, {"status", -17}, {"name", "TQ_ERR_TIMEOUT"}});
  json.set("nothing", Json());
  json.set("list", Json::array({1, "two", false}));
  json.set("nested", Json::object({{"text", "quote \" inside"}}));
  const std::string text = json.dump();
  EXPECT_EQ(text.find('\n'), std::string::npos);

  const auto parsed = parse_json(text);
  ASSERT_TRUE(parsed) << text;
  EXPECT_TRUE((*parsed)["ok"].boolean);
  EXPECT_EQ((*parsed)["status"].number, -17);
  EXPECT_EQ((*parsed)["name"].text, "TQ_ERR_TIMEOUT");
  EXPECT_EQ((*parsed)["nothing"].kind, testing::JsonNode::Kind::kNull);
  ASSERT_EQ((*parsed)["list"].items.size(), 3u);
  EXPECT_EQ((*parsed)["list"].items[1].text, "two");
  EXPECT_EQ((*parsed)["nested"]["text"].text, "quote \" inside");
}

TEST(JsonCheckTest, RefusesWhatIsNotOneJsonValue) {
  for (const char* text : {"", "{", "{\"a\":}", "[1,]", "{} {}", "tru", "\"open"}) {
    EXPECT_FALSE(parse_json(text)) << text;
  }
}

TEST(StatusTextTest, SentencesNameTheCodeAndItsMeaning) {
  EXPECT_EQ(failure_sentence("Reading block 4", TQ_ERR_TIMEOUT),
            "Reading block 4 failed: time-out on the line, or a block transfer moved fewer "
            "bytes (TQ_ERR_TIMEOUT, -17).");
  EXPECT_EQ(failure_sentence("Authenticating sector 1", 4),
            "Authenticating sector 1 failed: the reader answered with a non-zero status "
            "(TQ_READER_STATUS, 4).");
  EXPECT_EQ(failure_sentence("Anything", -999),
            "Anything failed: unknown status code (TQ_UNKNOWN, -999).");
}

TEST(StatusTextTest, JsonFormCarriesTheSameFacts) {
  const auto parsed = parse_json(failure_json("Opening the reader", TQ_ERR_OPEN).dump());
  ASSERT_TRUE(parsed);
  EXPECT_FALSE((*parsed)["ok"].boolean);
  EXPECT_EQ((*parsed)["status"].number, -32);
  EXPECT_EQ((*parsed)["name"].text, "TQ_ERR_OPEN");
  EXPECT_EQ((*parsed)["message"].text, failure_sentence("Opening the reader", TQ_ERR_OPEN));
}

TEST(ProgressBarTest, RendersTheShareDone) {
  EXPECT_EQ(render_progress("dump", 0, 64, "blocks", 8), "dump     [........] 0/64 blocks");
  EXPECT_EQ(render_progress("dump", 32, 64, "blocks", 8), "dump     [####....] 32/64 blocks");
  EXPECT_EQ(render_progress("restore", 64, 64, "", 8), "restore  [########] 64/64");
  EXPECT_EQ(render_progress("x", 70, 64, "", 4), "x        [####] 64/64");
  EXPECT_EQ(render_progress("x", 0, 0, "", 4), "x        [####] 0/0");
}

TEST(ClockFieldsTest, DigitsBecomePackedBytesWithTheWeekday) {
  // 15 March 2024 was a Friday (5).
  EXPECT_EQ(clock_from_digits("240315143000"),
            (ClockBytes{0x24, 0x03, 0x15, 0x14, 0x30, 0x00, 0x05}));
  EXPECT_EQ(clock_from_digits("24031514300005"),
            (ClockBytes{0x24, 0x03, 0x15, 0x14, 0x30, 0x00, 0x05}));
}

TEST(ClockFieldsTest, RefusesTextsThatAreNoDateAndTime) {
  for (const char* text : {"240230143000", "241315143000", "240315246000", "24031514300",
                           "24031514300A", "24031514300003"}) {
    EXPECT_FALSE(clock_from_digits(text)) << text;
  }
}

TEST(ClockFieldsTest, ReadsTheBytesAsADate) {
  EXPECT_EQ(clock_text({0x24, 0x03, 0x15, 0x14, 0x30, 0x00, 0x05}), "2024-03-15 14:30:00 Friday");
  EXPECT_EQ(clock_text({0x24, 0x1A, 0x15, 0x14, 0x30, 0x00, 0x05}), "241A1514300005 (not a date)");
}

TEST(ClockFieldsTest, LocalTimeUsesMondayAsOne) {
  std::tm sunday{};
  sunday.tm_year = 124;
  sunday.tm_mon = 2;
  sunday.tm_mday = 17;
  sunday.tm_hour = 9;
  sunday.tm_wday = 0;
  EXPECT_EQ(clock_from_tm(sunday), (ClockBytes{0x24, 0x03, 0x17, 0x09, 0x00, 0x00, 0x07}));
}

struct AtrCase {
  std::vector<std::uint8_t> atr;
  const char* protocol;
};

class AtrProtocol : public ::testing::TestWithParam<AtrCase> {};

TEST_P(AtrProtocol, ReadsTd1) {
  EXPECT_EQ(atr_protocol(GetParam().atr), GetParam().protocol);
}

INSTANTIATE_TEST_SUITE_P(
    Atrs, AtrProtocol,
    ::testing::Values(AtrCase{{0x3B, 0x80, 0x01}, "T=1"}, AtrCase{{0x3B, 0x90, 0x11, 0x01}, "T=1"},
                      AtrCase{{0x3B, 0x60, 0x00, 0x00}, "T=0"},
                      AtrCase{{0x3B, 0x80}, "T=0"},                    // TD1 announced, missing
                      AtrCase{{0x3B, 0xF0, 0x11, 0x22, 0x33}, "T=0"},  // TD1 past the end
                      AtrCase{{0x3B, 0x88, 0x01, 0x54}, "T=1"}));

TEST(StatusWordTest, NamesTheCommonStatusWords) {
  EXPECT_EQ(status_word_text(0x90, 0x00), "success");
  EXPECT_EQ(status_word_text(0x61, 0x10), "success, 16 more bytes to fetch");
  EXPECT_EQ(status_word_text(0x6C, 0x08), "wrong Le: 8 bytes are available");
  EXPECT_EQ(status_word_text(0x6A, 0x82), "file or application not found");
  EXPECT_EQ(status_word_text(0x12, 0x34), "");
}

}  // namespace
}  // namespace tqtool
