/*
 * Moves a card's memory between a binary file and a byte buffer in one piece. On failure both
 * functions put a reason naming the path in error; on success they leave it alone.
 */
#include "cards/card_image_file.h"

#include <fstream>
#include <iterator>

namespace tq::sim {
namespace {

constexpr std::size_t kImage1k = 1024;
constexpr std::size_t kImage4k = 4096;

}  // namespace

std::optional<std::vector<std::uint8_t>> load_card_image(const std::string& path,
                                                         std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open " + path;
    return std::nullopt;
  }
  // One byte more than the largest image tells a longer file apart.
  std::vector<std::uint8_t> bytes(kImage4k + 1);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer sets the stream's fail bit, so the byte count decides instead:
  // a 5000-byte file gives 4097 and is refused.
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  if (bytes.size() != kImage1k && bytes.size() != kImage4k) {
    error = path + " is not a card image of 1024 or 4096 bytes";
    return std::nullopt;
  }
  return bytes;
}

bool save_card_image(const std::string& path, std::span<const std::uint8_t> image,
                     std::string& error) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  // Closing flushes, so the test below also catches a late write failure, besides a failed open.
  file.close();
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace tq::sim
