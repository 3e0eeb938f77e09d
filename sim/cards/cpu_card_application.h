// The application on the simulated contact CPU card: one transparent file
// (identifier 0001, short identifier 1) under an application name, reached
// with the ISO/IEC 7816-4 commands SELECT, READ BINARY and GET CHALLENGE. An
// APDU goes in, the response APDU (data, then the status word) comes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace tq::sim {

// The application's AID, selected with 00 A4 04 00.
inline constexpr std::uint8_t kApplicationAid[] = {0xA0, 0x00, 0x00, 0x00, 0x01, 0x54, 0x51};
// The binary file it holds (file identifier 0001, short identifier 1).
inline constexpr std::uint16_t kBinaryFileId = 0x0001;
inline constexpr std::size_t kBinaryFileSize = 256;

class CardApplication {
 public:
  explicit CardApplication(std::uint32_t seed = 7);
  // One command APDU in, the response APDU (data and status word) out.
  std::vector<std::uint8_t> process(std::span<const std::uint8_t> apdu);
  void reset();
  std::span<std::uint8_t> binary_file() { return file_; }
  const std::vector<std::uint8_t>& last_challenge() const { return challenge_; }

 private:
  std::vector<std::uint8_t> select(std::span<const std::uint8_t> apdu);
  std::vector<std::uint8_t> get_challenge(std::span<const std::uint8_t> apdu);
  std::vector<std::uint8_t> read_binary(std::span<const std::uint8_t> apdu);

  std::vector<std::uint8_t> file_;
  bool file_selected_ = false;
  std::vector<std::uint8_t> challenge_;
  std::mt19937 random_;
};

}  // namespace tq::sim
