// The command line of tqsim: stations, their cards, images and contact cards.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tqsim_options.h"

namespace tq::sim::testing {
namespace {

std::optional<TqsimOptions> parse(std::vector<std::string> words, std::string& error) {
  std::vector<char*> args;
  for (std::string& word : words) args.push_back(word.data());
  return parse_tqsim_options(args, error);
}

TEST(TqsimOptions, CardsAndImagesBelongToTheStationBeforeThem) {
  const std::string image = ::testing::TempDir() + "tqsim_card.bin";
  std::ofstream(image, std::ios::binary) << std::string(1024, '\x5A');
  std::string error;
  const auto options = parse({"--card", "1k:AABBCCDD:" + image, "--card", "4k", "--station", "7",
                              "--cpu", "t1", "--no-card", "--link", "/tmp/reader", "-v"},
                             error);
  ASSERT_TRUE(options) << error;
  ASSERT_EQ(options->stations.size(), 2u);
  const StationOptions& first = options->stations[0];
  EXPECT_EQ(first.address, 1);
  EXPECT_EQ(first.cpu_card, CpuCardKind::t0);
  ASSERT_EQ(first.cards.size(), 2u);
  EXPECT_EQ(first.cards[0].uid, (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}));
  EXPECT_EQ(first.cards[0].image, std::vector<std::uint8_t>(1024, 0x5A));
  EXPECT_EQ(first.cards[1].type, CardType::classic_4k);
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
  EXPECT_NE(error.find("1k, 4k or value16"), std::string::npos) << error;
}

TEST(TqsimOptions, MalformedValuesAreRefused) {
  const std::string wrong_size = ::testing::TempDir() + "tqsim_short.bin";
  std::ofstream(wrong_size, std::ios::binary) << std::string(1024, '\0');
  const std::vector<std::vector<std::string>> cases = {
      {"--card", "2k"},
      {"--card", "1k:1122"},
      {"--card", "1k:GG223344"},
      {"--card", "4k::" + wrong_size},
      {"--cpu", "t2"},
      {"--station", "256"},
      {"--address"},
      {"--frobnicate"},
  };
  for (const auto& words : cases) {
    std::string error;
    EXPECT_FALSE(parse(words, error)) << words[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace tq::sim::testing
