// Keys and authentication: keys are handed to the reader by mode and sector,
// and a sector is later authenticated with the key the reader holds for it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "card/hex_twin.h"
#include "card/sector_guard.h"
#include "link/commands.h"
#include "link/frame/exchange.h"
#include "link/null_pointers.h"
#include "opening/device_handles.h"
#include "tqreader.h"

namespace tq {
namespace {

constexpr std::uint8_t kHighestKeyMode = 7;
constexpr std::size_t kKeySize = 6;
// A refused load is followed by a configuration request and tried again, up
// to this many loads in all.
constexpr int kLoadKeyAttempts = 3;

using Key = std::span<const std::uint8_t, kKeySize>;

// One load-key request: mode, sector, the sector's guard (zeros where there
// is none), two zero bytes, the key, two zero bytes.
std::int16_t load_key_once(Session& session, std::uint8_t mode, std::uint8_t sector, Key key) {
  if (mode > kHighestKeyMode) return TQ_ERR_PARAM;
  std::array<std::uint8_t, 18> payload{mode, sector};
  if (const std::optional<SectorGuard> guard = sector_guard(sector)) {
    std::copy(guard->begin(), guard->end(), payload.begin() + 2);
  }
  std::copy(key.begin(), key.end(), payload.begin() + 10);
  return exchange(session, cmd::kLoadKey, payload);
}

std::int16_t load_key(Session& session, std::uint8_t mode, std::uint8_t sector, Key key) {
  std::int16_t result = TQ_OK;
  for (int attempt = 0; attempt < kLoadKeyAttempts; ++attempt) {
    result = load_key_once(session, mode, sector, key);
    if (result <= 0) return result;
    // The reader refused the key: configure it afresh before the next try.
    if (std::int16_t configured = configure_reader(session)) return configured;
  }
  return result;
}

}  // namespace
}  // namespace tq

extern "C" {

TQ_API int16_t TQ_CALL tq_authentication(int32_t dev, uint8_t mode, uint8_t sector) {
  using namespace tq;
  Session session(dev);
  if (mode > kHighestKeyMode) return TQ_ERR_PARAM;
  const std::array<std::uint8_t, 2> payload{mode, sector};
  return exchange(session, cmd::kAuthentication, payload);
}

TQ_API int16_t TQ_CALL tq_load_key(int32_t dev, uint8_t mode, uint8_t sector, const uint8_t* key) {
  if (tq::any_null(key)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::load_key(session, mode, sector, tq::Key(key, tq::kKeySize));
}

TQ_API int16_t TQ_CALL tq_load_key_hex(int32_t dev, uint8_t mode, uint8_t sector, const char* key) {
  if (tq::any_null(key)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::write_from_hex<tq::kKeySize>(
      key, [&](tq::Key bytes) { return tq::load_key(session, mode, sector, bytes); });
}

}  // extern "C"
