// The verbose log never shows a key: not the key of a load-key request, nor
// the keys of a sector trailer being written.
#include "line/exchange_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/commands.h"

namespace tq::sim {
namespace {

std::vector<std::uint8_t> load_key_payload() {
  std::vector<std::uint8_t> payload(18, 0x00);
  payload[0] = 0;  // mode
  payload[1] = 1;  // sector
  for (std::size_t i = 10; i < 16; ++i) payload[i] = 0xA5;
  return payload;
}

std::vector<std::uint8_t> write_payload(std::uint8_t block) {
  std::vector<std::uint8_t> payload{block};
  for (int i = 0; i < 16; ++i) payload.push_back(0xA5);
  return payload;
}

TEST(ExchangeTextTest, KeysAreMaskedDataIsShown) {
  const std::string load = describe_request(1, cmd::kLoadKey, load_key_payload());
  EXPECT_EQ(load.find("A5"), std::string::npos) << load;
  EXPECT_NE(load.find("** ** ** ** ** **"), std::string::npos) << load;

  const std::string trailer = describe_request(1, cmd::kWrite, write_payload(7));
  EXPECT_NE(trailer.find("07 ** ** ** ** ** ** A5 A5 A5 A5 ** ** ** ** ** **"), std::string::npos)
      << trailer;

  const std::string data = describe_request(1, cmd::kWrite, write_payload(4));
  EXPECT_EQ(data.find("**"), std::string::npos) << data;
}

}  // namespace
}  // namespace tq::sim
