// The contact slot against a scripted library: the protocol is the one the
// library chose at the reset, T=0 keeps PC/SC's case 4 convention, and each
// status of an exchange leaves the reader's link as it should (a T=1 failure
// is the card's, a time-out is the link's).
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "contact_slot.h"

namespace tq::pcsc {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// tqsim's contact cards: T=0 (no TD1), and T=1 (TD1 = 01).
const Bytes kT0Atr{0x3B, 0x69, 0x00, 0x00, 0x54, 0x51, 0x53, 0x49, 0x4D, 0x2D, 0x54, 0x3D, 0x30};
const Bytes kT1Atr{0x3B, 0x88, 0x01, 0x54, 0x51, 0x53, 0x49, 0x4D, 0x2D, 0x54, 0x31, 0x93};
// SELECT by file identifier with Le: ISO/IEC 7816-4 case 4.
const Bytes kCase4{0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00, 0x00};
const Bytes kCase4WithoutLe{0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00};

class ScriptedCard final : public ContactCalls {
 public:
  Bytes atr = kT1Atr;
  std::int16_t reset_status = 0;
  std::int16_t protocol_answer = 1;
  std::deque<std::int16_t> transmit_statuses;  // one per exchange; 0 when none is left
  std::vector<Bytes> sent;
  int resets = 0;
  int power_downs = 0;
  std::int16_t power_down_status = 0;

  std::int16_t reset(Bytes& out) override {
    ++resets;
    if (reset_status == 0) out = atr;
    return reset_status;
  }
  std::int16_t protocol() override { return protocol_answer; }
  std::int16_t transmit(std::span<const std::uint8_t> apdu, Bytes& response) override {
    sent.emplace_back(apdu.begin(), apdu.end());
    std::int16_t status = 0;
    if (!transmit_statuses.empty()) {
      status = transmit_statuses.front();
      transmit_statuses.pop_front();
    }
    if (status == 0) response = {0x6F, 0x00, 0x90, 0x00};
    return status;
  }
  std::int16_t power_down() override {
    ++power_downs;
    return power_down_status;
  }
};

// One reader with a scripted card behind it; the fake opening call hands out one device.
struct Rig {
  static constexpr std::int32_t kDevice = 7;

  Rig() {
    open_calls().open = [](const DeviceName&) { return kDevice; };
    open_calls().close = [this](std::int32_t dev) { closed.push_back(dev); };
    open_calls().now = [this] { return at; };
    reader.name.baud = 115200;
    reader.name.poll_ms = 100;
  }
  ~Rig() { open_calls() = saved; }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  Outcome power_up() { return icc_power_up(reader, card, at); }
  Outcome send(const Bytes& apdu, Bytes& response) {
    return icc_transmit(reader, card, apdu, response);
  }

  OpenCalls saved = open_calls();
  Reader reader;
  ScriptedCard card;
  Clock::time_point at = Clock::time_point{} + 1h;
  std::vector<std::int32_t> closed;
};

TEST(ContactSlotTest, TheProtocolIsTheOneTheLibraryChoseAtTheReset) {
  struct Case {
    const char* name;
    Bytes atr;
    std::int16_t library_protocol;
    Bytes expected_on_the_way;
  };
  const Case cases[] = {
      {"T1Card", kT1Atr, 1, kCase4},
      {"T0Card", kT0Atr, 0, kCase4WithoutLe},
      // The driver reads no interface bytes itself: the library's word is the one that counts.
      {"LibraryChoseT0", kT1Atr, 0, kCase4WithoutLe},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.card.atr = c.atr;
    rig.card.protocol_answer = c.library_protocol;
    ASSERT_EQ(rig.power_up(), Outcome::ok) << c.name;
    EXPECT_EQ(rig.reader.icc.atr, c.atr) << c.name;
    EXPECT_EQ(rig.reader.icc.t1, c.library_protocol == 1) << c.name;
    Bytes response;
    ASSERT_EQ(rig.send(kCase4, response), Outcome::ok) << c.name;
    ASSERT_EQ(rig.card.sent.size(), 1u) << c.name;
    EXPECT_EQ(rig.card.sent[0], c.expected_on_the_way) << c.name;
    EXPECT_EQ(response, (Bytes{0x6F, 0x00, 0x90, 0x00})) << c.name;
  }
}

TEST(ContactSlotTest, EachStatusOfAnExchangeLeavesTheLinkAsItShould) {
  struct Case {
    const char* name;
    std::int16_t status;
    Outcome outcome;
    bool link_closed;
    bool still_powered;
    Outcome next;  // of the APDU after it
  };
  const Case cases[] = {
      {"Done", 0, Outcome::ok, false, true, Outcome::ok},
      // The card broke T=1 (-83): the reader and its link are fine, the next APDU goes out.
      {"T1ProtocolFailure", -83, Outcome::failed, false, true, Outcome::ok},
      // An APDU the reader cannot carry (-48): nothing was sent.
      {"TooLongForTheReader", -48, Outcome::failed, false, true, Outcome::ok},
      {"TimeOut", -17, Outcome::link_down, true, false, Outcome::link_down},
      {"LinkFailure", -16, Outcome::link_down, true, false, Outcome::link_down},
      {"ReadFailure", -64, Outcome::link_down, true, false, Outcome::link_down},
      {"WriteFailure", -65, Outcome::link_down, true, false, Outcome::link_down},
      // A reader status: no card in the slot any more.
      {"NoCard", 1, Outcome::no_card, false, false, Outcome::no_card},
  };
  for (const Case& c : cases) {
    Rig rig;
    ASSERT_EQ(rig.power_up(), Outcome::ok) << c.name;
    rig.card.transmit_statuses = {c.status};
    Bytes response;
    EXPECT_EQ(rig.send(kCase4, response), c.outcome) << c.name;
    EXPECT_EQ(rig.closed,
              c.link_closed ? std::vector<std::int32_t>{Rig::kDevice} : std::vector<std::int32_t>{})
        << c.name;
    EXPECT_EQ(rig.reader.icc.powered, c.still_powered) << c.name;
    if (c.outcome != Outcome::ok) {
      EXPECT_TRUE(response.empty()) << c.name;
    }
    // The next APDU reaches the card as long as the link is up and the slot powered.
    EXPECT_EQ(rig.send(kCase4, response), c.next) << c.name;
    EXPECT_EQ(rig.card.sent.size(), c.still_powered ? 2u : 1u) << c.name;
  }
}

TEST(ContactSlotTest, AResetThatFailsSaysWhetherTheCardOrTheLinkIsGone) {
  Rig rig;
  rig.card.reset_status = 1;
  EXPECT_EQ(rig.power_up(), Outcome::no_card);
  EXPECT_FALSE(rig.reader.icc.powered);
  EXPECT_TRUE(rig.closed.empty());
  rig.card.reset_status = -17;
  EXPECT_EQ(rig.power_up(), Outcome::link_down);
  EXPECT_EQ(rig.closed, std::vector<std::int32_t>{Rig::kDevice});
  // A device the library no longer knows when asked for the protocol.
  rig.at += 1h;  // past the back-off
  rig.card.reset_status = 0;
  rig.card.protocol_answer = -48;
  EXPECT_EQ(rig.power_up(), Outcome::link_down);
  EXPECT_FALSE(rig.reader.icc.powered);
  EXPECT_EQ(rig.closed.size(), 2u);
}

TEST(ContactSlotTest, APoweredCardIsNeverResetToSeeWhetherItIsThere) {
  Rig rig;
  ASSERT_EQ(rig.power_up(), Outcome::ok);
  const int resets = rig.card.resets;
  for (int i = 0; i < 20; ++i) {
    rig.at += 1s;
    EXPECT_EQ(icc_presence(rig.reader, rig.card, rig.at), Presence::present);
  }
  EXPECT_EQ(rig.card.resets, resets);
  icc_power_down(rig.reader, rig.card);
  EXPECT_EQ(rig.card.power_downs, 1);
  rig.at += 1s;
  EXPECT_EQ(icc_presence(rig.reader, rig.card, rig.at), Presence::present);
  EXPECT_EQ(rig.card.resets, resets + 1);
  // The probe leaves the card unpowered, as it found it.
  EXPECT_EQ(rig.card.power_downs, 2);
}

TEST(ContactSlotTest, AnUnansweredPowerDownTellsTheNextCallsTheLinkIsGone) {
  Rig rig;
  ASSERT_EQ(rig.power_up(), Outcome::ok);
  rig.card.power_down_status = -17;
  icc_power_down(rig.reader, rig.card);
  EXPECT_FALSE(rig.reader.icc.powered);
  EXPECT_EQ(rig.closed, std::vector<std::int32_t>{Rig::kDevice});
  // The next poll learns it at once, without a reset of its own that waits out a time-out.
  const int resets = rig.card.resets;
  EXPECT_EQ(icc_presence(rig.reader, rig.card, rig.at), Presence::link_down);
  EXPECT_EQ(rig.card.resets, resets);
}

TEST(T0Test, CaseFourLosesItsLeAndTheOtherCasesPassUnchanged) {
  const Bytes case1{0x00, 0xA4, 0x00, 0x00};
  const Bytes case2{0x00, 0x84, 0x00, 0x00, 0x08};
  const Bytes case3{0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00};
  const Bytes case4{0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00, 0x00};
  EXPECT_EQ(t0_command(case1), case1);
  EXPECT_EQ(t0_command(case2), case2);
  EXPECT_EQ(t0_command(case3), case3);
  EXPECT_EQ(t0_command(case4), case3);
}

}  // namespace
}  // namespace tq::pcsc
