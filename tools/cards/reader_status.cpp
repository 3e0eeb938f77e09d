#include "cards/reader_status.h"

#include <array>
#include <cstddef>

#include "tqreader.h"

namespace tqtool {
namespace {

constexpr std::size_t kStatusRoom = 256;  // the longest answer the link carries, and more

}  // namespace

// The library copies as many bytes as the reader sends and does not say how
// many; two reads into buffers filled with 00 and with FF show it, since a
// byte the reader sent cannot match both fillings.
int read_reader_status(std::int32_t dev, std::vector<std::uint8_t>& status) {
  std::array<std::uint8_t, kStatusRoom> zeros{};
  std::array<std::uint8_t, kStatusRoom> ones{};
  ones.fill(0xFF);
  int result = tq_get_status(dev, zeros.data());
  if (result == TQ_OK) result = tq_get_status(dev, ones.data());
  if (result != TQ_OK) return result;
  std::size_t length = 0;
  for (std::size_t i = 0; i < kStatusRoom; ++i) {
    if (zeros[i] != 0x00 || ones[i] != 0xFF) length = i + 1;
  }
  status.assign(zeros.begin(), zeros.begin() + static_cast<std::ptrdiff_t>(length));
  return TQ_OK;
}

}  // namespace tqtool
