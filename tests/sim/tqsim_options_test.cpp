// The command line of tqsim: stations, their cards, images and contact cards.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tqsim_options.h"

namespace tq::sim::testing {
namespace {

// The words are taken by value because the parser wants writable char pointers: they point into
// this copy, which lives until the call has returned. The list begins with the first option,
// without a program name in front.
std::optional<TqsimOptions> parse(std::vector<std::string> words, std::string& error) {
  std::vector<char*> args;
  for (std::string& word : words) args.push_back(word.data());
  return parse_tqsim_options(args, error);
}

TEST(TqsimOptions, CardsAndImagesBelongToTheStationBeforeThem) {
  const std::string image = ::testing::TempDir() + "tqsim_card.bin";
  // The temporary stream is closed at the end of this statement, so the whole file is on disk
  // before parse() reads it.
  std::ofstream(image, std::ios::binary) << std::string(1024, '\x5A');
  std::string error;
  // Everything before --station goes to a first station that exists without being named;
  // everything after it goes to station 7.
  const auto options = parse({"--card", "1k:AABBCCDD:" + image, "--card", "4k", "--station", "7",
                              "--cpu", "t1", "--no-card", "--link", "/tmp/reader", "-v"},
                             error);
  ASSERT_TRUE(options) << error;
  ASSERT_EQ(options->stations.size(), 2u);
  const StationOptions& first = options->stations[0];
  // No word sets the address or contact card of the first station, so 1 and t0 are the defaults.
  EXPECT_EQ(first.address, 1);
  EXPECT_EQ(first.cpu_card, CpuCardKind::t0);
  ASSERT_EQ(first.cards.size(), 2u);
  EXPECT_EQ(first.cards[0].uid, (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}));
  EXPECT_EQ(first.cards[0].image, std::vector<std::uint8_t>(1024, 0x5A));
  EXPECT_EQ(first.cards[1].type, CardType::classic_4k);
  // image_paths runs parallel to the stations and their cards: one list per station, one entry per
  // card, empty for a card without an image file.
  EXPECT_EQ(options->image_paths[0], (std::vector<std::string>{image, ""}));
  const StationOptions& second = options->stations[1];
  EXPECT_EQ(second.address, 7);
  EXPECT_EQ(second.cpu_card, CpuCardKind::t1);
  EXPECT_TRUE(second.cards.empty());
  EXPECT_TRUE(options->image_paths[1].empty());
  EXPECT_EQ(options->link_path, "/tmp/reader");
  EXPECT_TRUE(options->verbose);
}

TEST(TqsimOptions, WithoutOptionsOneStationHoldsTheDefaultCard) {
  std::string error;
  const auto options = parse({}, error);
  ASSERT_TRUE(options);
  ASSERT_EQ(options->stations.size(), 1u);
  // The size is asserted before anything is indexed, since a failed ASSERT ends the test while a
  // failed EXPECT would go on.
  ASSERT_EQ(options->stations[0].cards.size(), 1u);
  EXPECT_EQ(options->image_paths[0], (std::vector<std::string>{""}));
}

TEST(TqsimOptions, TheSixteenBitValueCardIsValue16AsInTqtool) {
  // value16 is the name tqtool uses too; 16, the card's type word, stays accepted.
  for (const char* name : {"value16", "16"}) {
    std::string error;
    const auto options = parse({"--card", name}, error);
    ASSERT_TRUE(options) << name << ": " << error;
    ASSERT_EQ(options->stations[0].cards.size(), 1u);
    EXPECT_EQ(options->stations[0].cards[0].type, CardType::value16) << name;
  }
  std::string error;
  EXPECT_FALSE(parse({"--card", "value"}, error));
  // The refusal must also list the accepted names, so a user who typed "value" learns the right
  // word.
  EXPECT_NE(error.find("1k, 4k or value16"), std::string::npos) << error;
}

// Noise is the line's; the other faults belong to the station before them,
// every time unless counted.
TEST(TqsimOptions, FaultsBelongToTheStationBeforeThem) {
  std::string error;
  const auto options = parse({"--noise", "1.5", "--noise-seed", "9", "--drop-dle", "--fault",
                              "check:3", "--station", "2", "--silent"},
                             error);
  ASSERT_TRUE(options) << error;
  EXPECT_DOUBLE_EQ(options->faults.noise_percent, 1.5);
  EXPECT_EQ(options->faults.noise_seed, 9u);
  ASSERT_EQ(options->faults.station_faults.size(), 2u);
  const auto& first = options->faults.station_faults[0];
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].fault, Fault::drop_request_dle);
  // A fault without a count stays armed until cleared, while "check:3" is limited to three times.
  EXPECT_EQ(first[0].times, kUntilCleared);
  EXPECT_EQ(first[1].fault, Fault::wrong_check);
  EXPECT_EQ(first[1].times, 3);
  ASSERT_EQ(options->faults.station_faults[1].size(), 1u);
  EXPECT_EQ(options->faults.station_faults[1][0].fault, Fault::silent);

  Faults armed;
  // Index 0 picks the first station's faults, so the second station's silent fault must not show
  // up here. The noise settings are armed along with them.
  arm_faults(armed, options->faults, 0);
  EXPECT_TRUE(armed.armed(Fault::drop_request_dle));
  EXPECT_FALSE(armed.armed(Fault::silent));
  // The command line gives noise in percent and Faults holds it as a probability, so 1.5 becomes
  // 0.015.
  EXPECT_DOUBLE_EQ(armed.noise_rate(), 0.015);
  EXPECT_TRUE(armed.noise_both_ways());
  // Each take() uses up one of the three counted faults, so the fourth finds none left.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(armed.take(Fault::wrong_check));
  EXPECT_FALSE(armed.take(Fault::wrong_check));
}

TEST(TqsimOptions, MalformedValuesAreRefused) {
  const std::string wrong_size = ::testing::TempDir() + "tqsim_short.bin";
  // 1024 bytes is the size accepted for a 1k card above; here the file is given to a 4k card, with
  // the UID field left empty.
  std::ofstream(wrong_size, std::ios::binary) << std::string(1024, '\0');
  // Several cases sit just outside a limit: 256 does not fit a one-byte address, 101 and -1 lie on
  // either side of the percent range, and "nak:0" asks for a fault that would happen no times.
  // Others lack a value or have one that does not parse in full.
  const std::vector<std::vector<std::string>> cases = {
      {"--card", "2k"},
      {"--card", "1k:1122"},
      {"--card", "1k:GG223344"},
      {"--card", "4k::" + wrong_size},
      {"--cpu", "t2"},
      {"--station", "256"},
      {"--address"},
      {"--frobnicate"},
      {"--noise", "101"},
      {"--noise", "-1"},
      {"--noise", "1%"},
      {"--noise"},
      {"--noise-seed", "x"},
      {"--fault", "loud"},
      {"--fault", "nak:0"},
      {"--fault", "nak:"},
  };
  for (const auto& words : cases) {
    // A fresh string for each case, so a message left by an earlier one cannot satisfy the check
    // below.
    std::string error;
    EXPECT_FALSE(parse(words, error)) << words[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace tq::sim::testing
