// What the tool prints: JSON, status sentences, the progress bar, clock texts,
// answer-to-reset protocols and status words.
#include <gtest/gtest.h>

#include "format/failure_json.h"
#include "format/json_value.h"
#include "format/progress_bar.h"
#include "input/apdu_text.h"
#include "input/clock_fields.h"
#include "messages/likely_cause.h"
#include "messages/status_text.h"
#include "tools/support/json_check.h"
#include "tqreader.h"

namespace tqtool {
namespace {

using testing::parse_json;

TEST(JsonValueTest, EscapesWhatJsonNeedsEscaped) {
  // Text with nothing to escape comes back with just the surrounding quotes added.
  EXPECT_EQ(json_quote("plain"), "\"plain\"");
  EXPECT_EQ(json_quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(json_quote("line\nnext\ttab\x01"), "\"line\\nnext\\ttab\\u0001\"");
}

// Builds an object both from an initializer list and through set(), dumps it, and reads it back
// with the test's own parser, so the check rests on the meaning of the text and not on its exact
// layout.
TEST(JsonValueTest, DumpParsesBackWithMembersInPlace) {
  Json json = Json::object({{"ok", true}, {"status", -17}, {"name", "TQ_ERR_TIMEOUT"}});
  json.set("nothing", Json());
  json.set("list", Json::array({1, "two", false}));
  json.set("nested", Json::object({{"text", "quote \" inside"}}));
  const std::string text = json.dump();
  // The dump must stay on one line, because JSON Lines output is split at newlines before each
  // line is parsed.
  EXPECT_EQ(text.find('\n'), std::string::npos);

  const auto parsed = parse_json(text);
  // An ASSERT stops the test here, since the lines below dereference the optional.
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
  // In turn: no value, an unclosed object, a member without a value, a trailing comma, two values,
  // a cut-off word and an unclosed string. For "{} {}" the first object parses, but the position
  // then stands at the second brace and not at the end of the text.
  for (const char* text : {"", "{", "{\"a\":}", "[1,]", "{} {}", "tru", "\"open"}) {
    EXPECT_FALSE(parse_json(text)) << text;
  }
}

TEST(StatusTextTest, SentencesNameTheCodeAndItsMeaning) {
  // A negative status is one of the library's own codes, so the sentence explains it and ends with
  // the constant's name and number.
  EXPECT_EQ(failure_sentence({"Reading block 4", "tq_read"}, TQ_ERR_TIMEOUT),
            "Reading block 4 failed: time-out on the line, or a block transfer moved fewer "
            "bytes (TQ_ERR_TIMEOUT, -17).");
  // A negative code without a known constant still gives a full sentence, with TQ_UNKNOWN in place
  // of the name.
  EXPECT_EQ(failure_sentence({"Anything", "tq_read"}, -999),
            "Anything failed: unknown status code (TQ_UNKNOWN, -999).");
}

TEST(StatusTextTest, AReaderStatusNamesItsNumberTheCallAndTheLikelyCause) {
  // A positive status comes from the reader. The sentence then names the call that received it,
  // because the number alone does not fix the cause.
  EXPECT_EQ(failure_sentence({"Authenticating sector 1", "tq_authentication"}, 4),
            "Authenticating sector 1 failed: the reader answered tq_authentication with status 4. "
            "Likely cause on this reader: the card refused the key, which is "
            "not this sector's key of that type (A or B).");
  // A status the tool has no cause for is given by its number alone.
  EXPECT_EQ(failure_sentence({"Reading the clock", "tq_gettime"}, 77),
            "Reading the clock failed: the reader answered tq_gettime with status 77.");
}

// What a status most often means depends on the call that got it: the
// statuses of the reader family, as its simulator answers them.
struct CauseCase {
  const char* call;
  int status;
  const char* words;  // words the cause must hold; nullptr for no cause
};

TEST(LikelyCauseTest, FollowsTheCallThatGotTheStatus) {
  // Status 5 gives different words for a read, a write and a decrement, and status 3 differs
  // between increment and decrement. The three rows with nullptr pair a call with a status that
  // has a cause under other calls, which catches a lookup by number alone.
  const CauseCase cases[] = {
      {"tq_request", 1, "no card is in the field"},
      {"tq_card", 1, "no card is in the field"},
      {"tq_select", 1, "no card is in the field"},
      {"tq_authentication", 4, "refused the key"},
      {"tq_read", 5, "access conditions do not let this key read"},
      {"tq_write", 5, "not writable"},
      {"tq_changeb3", 5, "not writable"},
      {"tq_read", 6, "beyond the card's memory"},
      {"tq_increment", 3, "not a value block"},
      {"tq_decrement_ml", 3, "holds less than the amount"},
      {"tq_decrement", 5, "do not allow this value operation"},
      {"tq_cpureset", 9, "no contact card"},
      {"tq_cpuapdu", 9, "no contact card"},
      {"tq_write_all", 10, "stopped before the whole image"},
      {"tq_gettime", 8, "does not know this command"},
      {"tq_read", 4, nullptr},
      {"tq_cpureset", 1, nullptr},
      {"tq_beep", 5, nullptr},
  };
  for (const CauseCase& c : cases) {
    const std::string cause(likely_cause(c.call, c.status));
    // "No cause" is an empty text, which lets failure_sentence leave out its last sentence.
    if (c.words == nullptr) {
      EXPECT_EQ(cause, "") << c.call << " " << c.status;
    } else {
      EXPECT_NE(cause.find(c.words), std::string::npos)
          << c.call << " " << c.status << ": " << cause;
    }
  }
}

TEST(StatusTextTest, JsonFormCarriesTheSameFacts) {
  const Attempt attempt{"Reading block 4", "tq_read"};
  const auto parsed = parse_json(failure_json(attempt, 5).dump());
  ASSERT_TRUE(parsed);
  EXPECT_FALSE((*parsed)["ok"].boolean);
  EXPECT_EQ((*parsed)["status"].number, 5);
  EXPECT_EQ((*parsed)["call"].text, "tq_read");
  // No header constant names a reader status.
  EXPECT_EQ((*parsed)["name"].kind, testing::JsonNode::Kind::kNull);
  // The members are compared with what the sentence functions return, so the JSON and the plain
  // output cannot drift apart in wording.
  EXPECT_EQ((*parsed)["likely_cause"].text, std::string(likely_cause("tq_read", 5)));
  EXPECT_EQ((*parsed)["message"].text, failure_sentence(attempt, 5));
  const auto link = parse_json(failure_json(attempt, TQ_ERR_TIMEOUT).dump());
  ASSERT_TRUE(link);
  // has() is needed here: operator[] gives a null node for a missing member, which would look the
  // same as a member set to null.
  EXPECT_FALSE(link->has("likely_cause"));
  EXPECT_EQ((*link)["name"].text, "TQ_ERR_TIMEOUT");
}

TEST(ProgressBarTest, RendersTheShareDone) {
  // The label is padded so that the bar starts in the same column for "dump", "restore" and "x".
  // The last argument is the number of cells: 32 of 64 fills 4 of 8.
  EXPECT_EQ(render_progress("dump", 0, 64, "blocks", 8), "dump     [........] 0/64 blocks");
  EXPECT_EQ(render_progress("dump", 32, 64, "blocks", 8), "dump     [####....] 32/64 blocks");
  EXPECT_EQ(render_progress("restore", 64, 64, "", 8), "restore  [########] 64/64");
  // A count past the total is cut back to it, in the bar and in the figures: 70 of 64 shows as
  // 64/64.
  EXPECT_EQ(render_progress("x", 70, 64, "", 4), "x        [####] 64/64");
  // A total of zero must not lead to a division by zero; it counts as finished and fills the bar.
  EXPECT_EQ(render_progress("x", 0, 0, "", 4), "x        [####] 0/0");
}

TEST(ClockFieldsTest, DigitsBecomePackedBytesWithTheWeekday) {
  // 15 March 2024 was a Friday (5).
  EXPECT_EQ(clock_from_digits("240315143000"),
            (ClockBytes{0x24, 0x03, 0x15, 0x14, 0x30, 0x00, 0x05}));
  // Fourteen digits carry the weekday as a last pair. It must agree with the date, and the result
  // is the same as when the weekday is worked out.
  EXPECT_EQ(clock_from_digits("24031514300005"),
            (ClockBytes{0x24, 0x03, 0x15, 0x14, 0x30, 0x00, 0x05}));
}

TEST(ClockFieldsTest, RefusesTextsThatAreNoDateAndTime) {
  // In turn: 30 February, month 13, hour 24 with minute 60, eleven digits, a letter among the
  // digits, and weekday 3 for a date that is a Friday.
  for (const char* text : {"240230143000", "241315143000", "240315246000", "24031514300",
                           "24031514300A", "24031514300003"}) {
    EXPECT_FALSE(clock_from_digits(text)) << text;
  }
}

TEST(ClockFieldsTest, ReadsTheBytesAsADate) {
  EXPECT_EQ(clock_text({0x24, 0x03, 0x15, 0x14, 0x30, 0x00, 0x05}), "2024-03-15 14:30:00 Friday");
  // 0x1A is not a pair of decimal digits, so the bytes are shown raw in hex instead of as a
  // made-up month.
  EXPECT_EQ(clock_text({0x24, 0x1A, 0x15, 0x14, 0x30, 0x00, 0x05}), "241A1514300005 (not a date)");
}

TEST(ClockFieldsTest, LocalTimeUsesMondayAsOne) {
  std::tm sunday{};
  // std::tm counts years from 1900 and months from 0, so 124 and 2 mean March 2024. Minute and
  // second stay zero from the initialization.
  sunday.tm_year = 124;
  sunday.tm_mon = 2;
  sunday.tm_mday = 17;
  sunday.tm_hour = 9;
  // std::tm has Sunday as 0, while the clock bytes count Monday as 1, so Sunday must become 7.
  sunday.tm_wday = 0;
  EXPECT_EQ(clock_from_tm(sunday), (ClockBytes{0x24, 0x03, 0x17, 0x09, 0x00, 0x00, 0x07}));
}

TEST(StatusWordTest, NamesTheCommonStatusWords) {
  EXPECT_EQ(status_word_text(0x90, 0x00), "success");
  // After 0x61 the second byte is a count: 0x10 is 16 bytes. After 0x6C it is the length to ask
  // for.
  EXPECT_EQ(status_word_text(0x61, 0x10), "success, 16 more bytes to fetch");
  EXPECT_EQ(status_word_text(0x6C, 0x08), "wrong Le: 8 bytes are available");
  EXPECT_EQ(status_word_text(0x6A, 0x82), "file or application not found");
  // An unknown status word gives an empty text, so a caller can tell that there is nothing to add.
  EXPECT_EQ(status_word_text(0x12, 0x34), "");
}

}  // namespace
}  // namespace tqtool
