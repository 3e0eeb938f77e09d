// The simulated reader through its pseudo-terminal with the real library: an
// RS-485 bus of two stations, the bulk transfers' side channels and a T=1
// exchange carried by the reader.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "e2e/sim_fixture.h"
#include "line/line_frames.h"
#include "link/commands.h"
#include "link/frame/exchange.h"

namespace tq::sim::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using tq::testing::SimReaderTest;

// The first station keeps the default card, whose serial the tests expect as 11 22 33 44; the
// second gets another serial, so a reply shows which station gave it. The order in the list is the
// index that reader() takes: 0 is address 3, 1 is address 4.
Options bus_of_two() {
  Options options;
  StationOptions first;
  first.address = 3;
  first.cpu_card = CpuCardKind::none;
  StationOptions second;
  second.address = 4;
  second.cards[0].uid = {0xAA, 0xBB, 0xCC, 0xDD};
  options.stations = {first, second};
  return options;
}

class TwoStations : public SimReaderTest {
 protected:
  TwoStations() : SimReaderTest(bus_of_two(), true) {}

  // Runs request and anticollision at the given address. A failed step gives an empty result,
  // which equals no four-byte serial, so the comparison in the test fails. The address stays set
  // for the calls that follow.
  Bytes serial_of_station(std::uint8_t address) {
    tq_set_addr(address);
    std::array<std::uint8_t, 2> type{};
    const std::array<std::uint8_t, 1> mode{0};
    if (exchange_exact(cmd::kRequest, mode, type) != 0) return {};
    std::array<std::uint8_t, 4> serial{};
    const std::array<std::uint8_t, 5> known{};
    if (exchange_exact(cmd::kAnticoll, known, serial) != 0) return {};
    return {serial.begin(), serial.end()};
  }
};

TEST_F(TwoStations, EachAddressReachesItsOwnStation) {
  EXPECT_EQ(serial_of_station(3), (Bytes{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(serial_of_station(4), (Bytes{0xAA, 0xBB, 0xCC, 0xDD}));
  // Display positions count from 1, so position 8 with one digit lands in display()[7].
  const std::array<std::uint8_t, 3> run{8, 1, 0x07};
  tq_set_addr(4);
  ASSERT_EQ(exchange(cmd::kDisplay, run), 0);
  EXPECT_EQ(reader([](Reader& r) { return r.display()[7]; }, 1), 0x07);
  // The other station's digit must still be blank, or the command reached both.
  EXPECT_EQ(reader([](Reader& r) { return r.display()[7]; }, 0), kDisplayBlank);
}

TEST_F(TwoStations, StationAnswersToTheAddressInItsEeprom) {
  tq_set_addr(4);
  // Cell 3 (low byte first), one byte, new address 7. The write itself is still answered under
  // address 4; only afterwards does nobody echo that address.
  const std::array<std::uint8_t, 4> readdress{3, 0, 1, 7};
  ASSERT_EQ(exchange(cmd::kWriteEeprom, readdress), 0);
  EXPECT_EQ(tq_reset(dev, 1), TQ_ERR_ADDRESS_ECHO);
  tq_set_addr(7);
  EXPECT_EQ(tq_reset(dev, 1), 0);
  EXPECT_EQ(serial_of_station(3), (Bytes{0x11, 0x22, 0x33, 0x44}));
}

class SideChannels : public SimReaderTest {};

TEST_F(SideChannels, ReadAllSendsTheCardImageBeforeTheAnswer) {
  // Block 9 begins at byte 144 of the image, so the mark checks that a change deep in the card's
  // memory is carried over.
  reader([](Reader& r) { r.card().block(9)[0] = 0x5A; });
  std::array<std::uint8_t, 1024> image{};
  ASSERT_EQ(tq_read_all(dev, image.data()), 0);
  // The bytes are copied inside the callback, so the comparison works on a snapshot of its own.
  const Bytes expected = reader([](Reader& r) {
    const auto memory = r.card().memory();
    return Bytes(memory.begin(), memory.end());
  });
  EXPECT_EQ(Bytes(image.begin(), image.end()), expected);
  reader([](Reader& r) { r.clear_field(); });
  EXPECT_EQ(tq_read_all(dev, image.data()), status::kNoCard);
}

TEST_F(SideChannels, WriteAllTakesSixteenChunksOrStopsAtARefusedOne) {
  std::array<std::uint8_t, 1024> image{};
  // The bytes count up and wrap after 255, so block 1 of the image starts with 0x10. That tells a
  // written block 1 from an untouched one, which starts with 0.
  std::iota(image.begin(), image.end(), std::uint8_t{0});
  // The fault is spent by the first refusal: the second tq_write_all succeeds without anything
  // being reset.
  reader([](Reader& r) { r.faults().inject(Fault::refuse_write_chunk); });
  EXPECT_EQ(tq_write_all(dev, image.data()), status::kTransferIncomplete);
  EXPECT_EQ(reader([](Reader& r) { return r.card().block(1)[0]; }), 0);
  ASSERT_EQ(tq_write_all(dev, image.data()), 0);
  reader([&](Reader& r) {
    EXPECT_EQ(r.card().block(0)[0], 0x11);  // the manufacturer block stays
    EXPECT_TRUE(std::equal(image.begin() + 16, image.end(), r.card().memory().begin() + 16));
  });
}

TEST_F(SideChannels, UpdateIsAnsweredWithoutTheReadersStx) {
  EXPECT_EQ(tq_update(dev), 0);
}

TEST_F(SideChannels, AutomaticModeSendsTheImageOfACardEnteringTheField) {
  // The mode has to be on before the card is placed, since it is the card's entry that sets off
  // the image.
  const std::array<std::uint8_t, 1> on{1};
  ASSERT_EQ(exchange(cmd::kSetAutoFlag, on), 0);
  CardSpec card_spec;
  card_spec.uid = {0x01, 0x02, 0x03, 0x04};
  reader([&](Reader& r) { r.place_card(card_spec); });
  std::array<std::uint8_t, 1024> image{};
  ASSERT_EQ(tq_read_auto(dev, image.data()), 0);
  // Block 0 starts with the serial, which tells this card's image from one of the default card.
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), (Bytes{0x01, 0x02, 0x03, 0x04}));
}

class NoisyLine : public SimReaderTest {};

// Corrupted answers cost the host a try; whatever gets through is right, and
// the link is in step again once the noise stops.
TEST_F(NoisyLine, SucceedingExchangesCarryTheRightData) {
  // The data includes 0x10, 0x02 and 0x03, the line's own DLE, STX and ETX, so framing has to keep
  // them apart from control bytes even under noise.
  const Bytes stored{0xDE, 0xAD, 0x10, 0xBE, 0xEF, 0x02, 0x03, 0x15};
  reader([&](Reader& r) {
    std::copy(stored.begin(), stored.end(), r.eeprom().begin() + 400);
    r.faults().set_noise(0.05, 7);
  });
  // Address 0x0190, low byte first, is cell 400, where the stored bytes were put; 8 is their
  // number.
  const std::array<std::uint8_t, 3> request{0x90, 0x01, 8};
  for (int i = 0; i < 8; ++i) {
    std::array<std::uint8_t, 8> data{};
    const std::int16_t result = exchange_exact(cmd::kReadEeprom, request, data);
    // A try may fail as a link error or a timeout, but no other status is accepted, and success
    // with altered data fails the test.
    EXPECT_TRUE(result == 0 || result == TQ_ERR_LINK || result == TQ_ERR_TIMEOUT) << result;
    if (result == 0) {
      EXPECT_EQ(Bytes(data.begin(), data.end()), stored);
    }
  }
  reader([](Reader& r) { r.faults().clear_noise(); });
  std::array<std::uint8_t, 8> data{};
  ASSERT_EQ(exchange_exact(cmd::kReadEeprom, request, data), 0);
  EXPECT_EQ(Bytes(data.begin(), data.end()), stored);
}

// The reader's DLE that accepts a request is lost: the host sends the same
// frame again, sequence byte included, and the reader answers it from its
// stored answer instead of executing it a second time.
class RepeatedRequest : public SimReaderTest {
 protected:
  void SetUp() override {
    // The base class goes first, because the calls below need dev. They leave sector 1
    // authenticated and block 5, which lies in it, holding 100, the value each test counts from.
    SimReaderTest::SetUp();
    std::uint32_t serial = 0;
    const std::array<std::uint8_t, 6> key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(tq_card(dev, 1, &serial), 0);
    ASSERT_EQ(tq_load_key(dev, 0, 1, key.data()), 0);
    ASSERT_EQ(tq_authentication(dev, 0, 1), 0);
    ASSERT_EQ(tq_initval(dev, 5, 100), 0);
  }

  // Arms a single loss, so it is called again before each command whose request is to be repeated.
  void lose_next_dle() {
    reader([](Reader& r) { r.faults().inject(Fault::drop_request_dle); });
  }

  // The value block's first four bytes, little-endian, read in the model.
  std::uint32_t value_on_card() {
    return reader([](Reader& r) {
      const auto block = r.card().block(5);
      return static_cast<std::uint32_t>(block[0] | block[1] << 8 | block[2] << 16 | block[3] << 24);
    });
  }
};

TEST_F(RepeatedRequest, CombinedIncrementIsAppliedOnce) {
  std::uint32_t serial = 0;
  ASSERT_EQ(tq_card(dev, 0, &serial), 0);
  std::uint32_t value_out = 0;
  std::uint32_t serial_out = 0;
  lose_next_dle();
  // Address 1 stands for block 5 here. 100 + 25 gives 125; an increment executed twice would give
  // 150.
  ASSERT_EQ(tq_HL_increment(dev, 0, 1, 25, serial, &value_out, &serial_out), 0);
  EXPECT_EQ(value_out, 125u);
  EXPECT_EQ(value_on_card(), 125u);
  lose_next_dle();
  ASSERT_EQ(tq_increment(dev, 5, 5), 0);
  EXPECT_EQ(value_on_card(), 130u);
}

// Executed twice, the transfer would be refused the second time (the card's
// transfer buffer is spent) although the first one landed.
TEST_F(RepeatedRequest, RepeatedTransferGivesTheFirstAnswer) {
  // Block 5 is restored onto itself, so it reads 100 however often the transfer runs. What shows a
  // second execution is the status of tq_transfer.
  ASSERT_EQ(tq_restore(dev, 5), 0);
  lose_next_dle();
  EXPECT_EQ(tq_transfer(dev, 5), 0);
  EXPECT_EQ(value_on_card(), 100u);
}

// Two equal calls carry two sequence bytes: both are executed.
TEST_F(RepeatedRequest, EqualCallsAreEachExecuted) {
  // If the second call were taken for a repeat of the first, the value would stop at 105.
  ASSERT_EQ(tq_increment(dev, 5, 5), 0);
  ASSERT_EQ(tq_increment(dev, 5, 5), 0);
  EXPECT_EQ(value_on_card(), 110u);
}

Options t1_card() {
  Options options;
  options.stations[0].cpu_card = CpuCardKind::t1;
  return options;
}

class T1Slot : public SimReaderTest {
 protected:
  T1Slot() : SimReaderTest(t1_card()) {}
};

TEST_F(T1Slot, ReaderCarriesTheCardsBlocks) {
  std::array<std::uint8_t, 252> answer{};
  std::size_t received = 0;
  ASSERT_EQ(exchange(cmd::kCpuReset, {}, answer, &received), 0);
  // The answer starts with a length byte, and the card's ATR follows it.
  EXPECT_EQ(Bytes(answer.begin() + 1, answer.begin() + 1 + answer[0]),
            Bytes(std::begin(kAtrT1), std::end(kAtrT1)));
  // 9 counts the T=1 block behind it: NAD 0, PCB 0, length 5, the command 00 84 00 00 08 asking
  // for 8 random bytes, and the check byte 05 ^ 84 ^ 08 = 89.
  const Bytes request{9, 0x00, 0x00, 0x05, 0x00, 0x84, 0x00, 0x00, 0x08, 0x89};
  ASSERT_EQ(exchange(cmd::kCpuApdu, request, answer, &received), 0);
  // One length byte, then 3 bytes of prologue, 10 of data (8 random bytes and the status 90 00)
  // and 1 check byte.
  ASSERT_EQ(received, 1u + 14u);
  const Bytes block(answer.begin() + 1, answer.begin() + 15);
  EXPECT_EQ(block[1], 0x00);
  EXPECT_EQ(block[2], 10);
  // The check byte is the XOR of all bytes before it, so the XOR over the whole block comes to 0.
  EXPECT_EQ(xor_of(block), 0);
  EXPECT_EQ(Bytes(block.end() - 3, block.end() - 1), (Bytes{0x90, 0x00}));
}

}  // namespace
}  // namespace tq::sim::testing
