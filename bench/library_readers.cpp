/*
 * Opens readers through the library and takes each through tq_card, tq_load_key and
 * tq_authentication, in that order, so that a later tq_read of block 4 can succeed. A handle that
 * fails a step goes back through tq_exit at once; the rest stay in devices_ until the destructor.
 */
#include "library_readers.h"

#include <array>

#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq::bench {
namespace {

// The card, its key and the authentication that make block 4 readable; the
// status of the first step that fails.
std::int16_t prepare_card(std::int32_t dev) {
  const std::array<std::uint8_t, 6> key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::uint32_t serial = 0;
  std::int16_t status = tq_card(dev, 1, &serial);
  if (status == TQ_OK) status = tq_load_key(dev, 0, 1, key.data());
  if (status == TQ_OK) status = tq_authentication(dev, 0, 1);
  return status;
}

}  // namespace

LibraryReaders::~LibraryReaders() {
  for (std::int32_t dev : devices_) tq_exit(dev);
}

void LibraryReaders::open(const std::vector<std::string>& ports, std::int32_t baud) {
  for (const std::string& port : ports) {
    const std::int32_t dev = tqx_open(port.c_str(), baud);
    // A negative handle serves as the status itself, so a failed opening and a failed card step
    // reach first_refusal_ by the same path.
    std::int32_t status = dev < 0 ? dev : prepare_card(dev);
    if (dev >= 0 && status != TQ_OK) tq_exit(dev);
    if (status == TQ_OK) {
      devices_.push_back(dev);
    } else if (first_refusal_ == 0) {
      first_refusal_ = status;
    }
  }
}

// The index counts opened readers, not ports: if the second of three ports is refused, reader 1 is
// the third port. There is no range check, so i must be below opened().
bool LibraryReaders::read(std::size_t i) const {
  std::array<std::uint8_t, 16> block{};
  return tq_read(devices_[i], 4, block.data()) == TQ_OK;
}

bool prepare_for_other_host(const std::string& port, std::int32_t baud) {
  const std::int32_t dev = tqx_open(port.c_str(), baud);
  if (dev < 0) return false;
  const bool ready = prepare_card(dev) == TQ_OK;
  tq_exit(dev);
  return ready;
}

}  // namespace tq::bench
