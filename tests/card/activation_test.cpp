/*
 * Drives the activation exports against a scripted reader and checks both the bytes sent and what
 * the caller gets back. A test queues its answers first, makes the call, then looks at the
 * recorded requests, the result and the caller's variables. The link state's last_card_type ties
 * the request tests to the one-call tests, because tq_card and tq_card_hex run the same request
 * step before anticollision and selection. Tables cover the first and second level exports with
 * the same test bodies, and the failure paths of both one-call forms.
 */
#include <array>
#include <optional>

#include "card/card_fixture.h"
#include "link/commands.h"
#include "support/link_state_access.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

using tq::testing::PrintTo;

using ActivationTest = CardTest;

// One scripted reply of the reader. The tables below leave data empty when status is not zero.
struct Answer {
  std::uint8_t status;
  Bytes data;
};

// --- Request ----------------------------------------------------------------

TEST_F(ActivationTest, RequestKeepsOnlyBitsZeroAndSevenOfTheMode) {
  // Pairs of the mode passed in and the byte expected on the wire, which is mode & 0x81. For
  // example 0x7E is 0111 1110 in binary, with bits 0 and 7 both clear, so 0x00 goes out.
  const std::array<std::array<std::uint8_t, 2>, 5> cases{
      {{0xFF, 0x81}, {0x7E, 0x00}, {0x52, 0x00}, {0x01, 0x01}, {0x80, 0x80}}};
  for (const auto& [mode, sent] : cases) {
    SCOPED_TRACE(mode);
    reader.answer(0, {0x04, 0x00});
    std::uint16_t card_type = 0;
    EXPECT_EQ(tq_request(dev, mode, &card_type), TQ_OK);
    // Requests pile up over the loop, so the newest one belongs to this case.
    EXPECT_EQ(reader.requests().back().command, cmd::kRequest);
    EXPECT_EQ(reader.requests().back().payload, Bytes{sent});
  }
}

TEST_F(ActivationTest, LastCardTypeIsFourUntilARequestAnswers) {
  EXPECT_EQ(link_state().last_card_type, 4);
  reader.answer(0, {0x10, 0x00});
  std::uint16_t card_type = 0;
  ASSERT_EQ(tq_request(dev, 0x52, &card_type), TQ_OK);
  // The type arrives least significant byte first: 0x10, 0x00 is 0x0010, or 16.
  EXPECT_EQ(card_type, 16);
  EXPECT_EQ(link_state().last_card_type, 16);
}

// One script for tq_request. An empty second means that the first answer settles the call and no
// repeat is expected.
struct RequestRetryCase {
  const char* name;
  Answer first;
  std::optional<Answer> second;
  std::int16_t result;
  std::uint16_t card_type;  // the caller's variable holds 0xBEEF before the call
};

class RequestRetryTest : public CardTest, public ::testing::WithParamInterface<RequestRetryCase> {};

// A zero status with two data bytes ends the call at once; anything else causes one repeat, whose
// outcome is the result. Statuses 5 then 0xFF give 1, while a final answer of the wrong length
// gives TQ_ERR_LINK.
TEST_P(RequestRetryTest, RepeatsOnceAfterAnyFailureAndFoldsStatusesToOne) {
  const RequestRetryCase& c = GetParam();
  reader.answer(c.first.status, c.first.data);
  if (c.second) reader.answer(c.second->status, c.second->data);

  std::uint16_t card_type = 0xBEEF;
  EXPECT_EQ(tq_request(dev, 0x26, &card_type), c.result);
  EXPECT_EQ(card_type, c.card_type);
  // After a failed receive the caller's own value is what gets recorded.
  EXPECT_EQ(link_state().last_card_type, c.card_type);
  // An empty script proves that the repeat took place in the cases that queue a second answer.
  EXPECT_EQ(reader.steps_left(), 0u);
  // Mode 0x26 has neither bit 0 nor bit 7 set, so the first request and its repeat both carry
  // 0x00.
  for (const Request& request : reader.requests()) EXPECT_EQ(request.payload, Bytes{0x00});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestRetryTest,
    ::testing::Values(
        RequestRetryCase{"FirstAnswers", {0, {0x04, 0x00}}, std::nullopt, TQ_OK, 0x0004},
        RequestRetryCase{"StatusThenAnswer", {5, {}}, Answer{0, {0x02, 0x00}}, TQ_OK, 0x0002},
        RequestRetryCase{"ShortThenAnswer", {0, {0x04}}, Answer{0, {0x08, 0x00}}, TQ_OK, 0x0008},
        RequestRetryCase{"StatusTwice", {5, {}}, Answer{0xFF, {}}, 1, 0xBEEF},
        RequestRetryCase{"StatusOneTwice", {1, {}}, Answer{1, {}}, 1, 0xBEEF},
        RequestRetryCase{
            "StatusThenLongAnswer", {2, {}}, Answer{0, {1, 2, 3}}, TQ_ERR_LINK, 0xBEEF}),
    CaseName{});

TEST_F(ActivationTest, RequestNotTakenLeavesLastCardTypeAlone) {
  // With no request taken there is no receive, and so nothing is recorded: the value from load, 4,
  // must survive.
  reader_goes_silent();
  std::uint16_t card_type = 0xBEEF;
  EXPECT_EQ(tq_request(dev, 0x26, &card_type), TQ_ERR_LINK);
  EXPECT_EQ(card_type, 0xBEEF);
  EXPECT_EQ(link_state().last_card_type, 4);
}

TEST_F(ActivationTest, RepeatNotTakenStillRecordsTheFirstReceive) {
  // Status 3 completes the first exchange and triggers the repeat, which then meets a silent
  // reader. The first receive has already recorded the caller's 0x0123 by that time.
  reader.answer(3);
  reader_goes_silent();
  std::uint16_t card_type = 0x0123;
  EXPECT_EQ(tq_request(dev, 0x26, &card_type), TQ_ERR_LINK);
  EXPECT_EQ(link_state().last_card_type, 0x0123);
}

// --- Anticollision and selection ---------------------------------------------

struct AnticollCase {
  const char* name;
  std::int16_t (*call)(std::int32_t, std::uint8_t, std::uint32_t*);
  std::uint8_t command;
};

class AnticollTest : public CardTest, public ::testing::WithParamInterface<AnticollCase> {};

TEST_P(AnticollTest, SendsCountAndSerialAndTakesTheCardsSerial) {
  reader.answer(0, {0x11, 0x22, 0x33, 0x44});
  std::uint32_t serial = 0xA1B2C3D4;
  EXPECT_EQ(GetParam().call(dev, 0x93, &serial), TQ_OK);
  EXPECT_EQ(only_request().command, GetParam().command);
  // The count goes out as given, then the serial least significant byte first: 0xA1B2C3D4 becomes
  // D4 C3 B2 A1.
  EXPECT_EQ(only_request().payload, (Bytes{0x93, 0xD4, 0xC3, 0xB2, 0xA1}));
  EXPECT_EQ(serial, 0x44332211u);
}

TEST_P(AnticollTest, KeepsTheSerialWhenTheAnswerIsRefused) {
  // Answers and results run in parallel by index: a status, one byte too few and one byte too
  // many. The status is passed on unchanged, unlike in tq_request, which folds it to 1.
  const Answer answers[] = {{6, {}}, {0, {0x11, 0x22, 0x33}}, {0, {0x11, 0x22, 0x33, 0x44, 0x55}}};
  const std::int16_t results[] = {6, TQ_ERR_LINK, TQ_ERR_LINK};
  for (std::size_t i = 0; i < std::size(answers); ++i) {
    reader.answer(answers[i].status, answers[i].data);
    std::uint32_t serial = 0x01020304;
    EXPECT_EQ(GetParam().call(dev, 0, &serial), results[i]);
    EXPECT_EQ(serial, 0x01020304u);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, AnticollTest,
                         ::testing::Values(AnticollCase{"First", tq_anticoll, cmd::kAnticoll},
                                           AnticollCase{"Second", tq_anticoll2, cmd::kAnticoll2}),
                         CaseName{});

struct SelectCase {
  const char* name;
  std::int16_t (*call)(std::int32_t, std::uint32_t, std::uint8_t*);
  std::uint8_t command;
};

class SelectTest : public CardTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectTest, SendsTheSerialAndCopiesAnAnswerOfUpToFourBytes) {
  for (std::size_t length = 0; length <= 4; ++length) {
    SCOPED_TRACE(length);
    const Bytes answer = counting_bytes(length);
    reader.answer(0, answer);
    // Two bytes longer than the longest accepted answer, so that a write past the answer's end
    // shows up.
    std::array<std::uint8_t, 6> buffer;
    buffer.fill(0xEE);
    EXPECT_EQ(GetParam().call(dev, 0x44332211, buffer.data()), TQ_OK);
    EXPECT_EQ(reader.requests().back().command, GetParam().command);
    EXPECT_EQ(reader.requests().back().payload, (Bytes{0x11, 0x22, 0x33, 0x44}));
    Bytes expected = answer;
    // Pads with the fill value: an answer of two bytes gives A0 A1 EE EE EE EE.
    expected.resize(buffer.size(), 0xEE);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), expected);
  }
}

TEST_P(SelectTest, RefusesALongerAnswerWithoutCopying) {
  reader.answer(0, counting_bytes(5));
  std::array<std::uint8_t, 4> buffer{9, 9, 9, 9};
  EXPECT_EQ(GetParam().call(dev, 1, buffer.data()), TQ_ERR_LINK);
  EXPECT_EQ(buffer, (std::array<std::uint8_t, 4>{9, 9, 9, 9}));
}

INSTANTIATE_TEST_SUITE_P(Levels, SelectTest,
                         ::testing::Values(SelectCase{"First", tq_select, cmd::kSelect},
                                           SelectCase{"Second", tq_select2, cmd::kSelect2}),
                         CaseName{});

TEST_F(ActivationTest, HaltSendsNoPayloadAndDropsAnyAnswer) {
  // Three bytes of data do not make the call fail, so the length of a halt answer is not checked.
  reader.answer(0, {1, 2, 3});
  EXPECT_EQ(tq_halt(dev), TQ_OK);
  EXPECT_EQ(only_request().command, cmd::kHalt);
  EXPECT_TRUE(only_request().payload.empty());
}

// --- One-call activation -------------------------------------------------------

TEST_F(ActivationTest, CardRunsRequestAnticollisionAndSelection) {
  // One answer per step, in the order in which the steps run: card type, serial number, selection.
  reader.answer(0, {0x10, 0x00}).answer(0, {0x11, 0x22, 0x33, 0x44}).answer(0, {0x08});
  std::uint32_t serial = 0;
  EXPECT_EQ(tq_card(dev, 0xFF, &serial), TQ_OK);
  EXPECT_EQ(serial, 0x44332211u);
  EXPECT_EQ(link_state().last_card_type, 16);
  ASSERT_EQ(reader.requests().size(), 3u);
  EXPECT_EQ(commands(), (Bytes{cmd::kRequest, cmd::kAnticoll, cmd::kSelect}));
  EXPECT_EQ(reader.requests()[0].payload, Bytes{0x81});
  EXPECT_EQ(reader.requests()[1].payload, (Bytes{0, 0, 0, 0, 0}));
  // Selection must use the serial that the anticollision has just returned, in the same byte
  // order.
  EXPECT_EQ(reader.requests()[2].payload, (Bytes{0x11, 0x22, 0x33, 0x44}));
}

TEST_F(ActivationTest, CardHexWritesTheSerialMostSignificantByteFirst) {
  reader.answer(0, {0x04, 0x00}).answer(0, {0x11, 0x22, 0x0A, 0x04}).answer(0, {});
  // Eight digits, the NUL at index 8 and one guard character at index 9.
  std::array<char, 10> text;
  text.fill('#');
  EXPECT_EQ(tq_card_hex(dev, 0x26, text.data()), TQ_OK);
  // Bytes 11 22 0A 04 form the number 0x040A2211, which is printed with its leading zero.
  EXPECT_STREQ(text.data(), "040A2211");
  EXPECT_EQ(text[9], '#');
}

struct CardFailureCase {
  const char* name;
  std::vector<Answer> answers;
  std::int16_t result;
  std::uint16_t last_card_type;
};

class CardFailureTest : public CardTest, public ::testing::WithParamInterface<CardFailureCase> {};

TEST_P(CardFailureTest, ReturnsTheFailingStepAndLeavesTheCallerAlone) {
  // Both forms run on the same script. The steps_left check at the end of the body ensures that
  // the second form does not start on answers left over from the first.
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form == 0 ? "tq_card" : "tq_card_hex");
    for (const Answer& answer : GetParam().answers) reader.answer(answer.status, answer.data);
    std::uint32_t serial = 0x5A5A5A5A;
    char text[] = "untouched";
    const std::int16_t result =
        form == 0 ? tq_card(dev, 0x26, &serial) : tq_card_hex(dev, 0x26, text);
    EXPECT_EQ(result, GetParam().result);
    EXPECT_EQ(serial, 0x5A5A5A5Au);
    EXPECT_STREQ(text, "untouched");
    // A card type received before a later step fails stays recorded, although the call as a whole
    // fails.
    EXPECT_EQ(link_state().last_card_type, GetParam().last_card_type);
    EXPECT_EQ(reader.steps_left(), 0u);
  }
}

// Status 5 comes back as 1 from the request step but as 5 from anticollision. Only a refused
// request has a second answer scripted, for its repeat.
INSTANTIATE_TEST_SUITE_P(
    Steps, CardFailureTest,
    ::testing::Values(
        // Both requests refused: the zeroed work area reaches last_card_type.
        CardFailureCase{"NoCard", {{5, {}}, {5, {}}}, 1, 0},
        CardFailureCase{"Anticollision", {{0, {0x04, 0x00}}, {5, {}}}, 5, 4},
        CardFailureCase{"ShortSerial", {{0, {0x10, 0x00}}, {0, {1, 2}}}, TQ_ERR_LINK, 16},
        CardFailureCase{"Selection", {{0, {0x04, 0x00}}, {0, {1, 2, 3, 4}}, {7, {}}}, 7, 4}),
    CaseName{});

}  // namespace
}  // namespace tq::testing
