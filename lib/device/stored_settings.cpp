// The one-byte settings the reader keeps in its EEPROM. Each is a one-byte
// EEPROM write at its cell, the same frame swr_alleeprom sends for it; the
// library passes the value unchanged.
#include <span>

#include "device/eeprom_map.h"
#include "device/eeprom_transfer.h"
#include "tqreader.h"

using namespace tq;

namespace {

std::int16_t store_setting(Session& session, std::uint16_t cell, std::uint8_t value) {
  return write_eeprom(session, cell, std::span<const std::uint8_t>(&value, 1));
}

}  // namespace

extern "C" {

// The library's own station address (tq_set_addr) stays as it is: the caller
// renumbers both when it moves a reader on the bus.
TQ_API int16_t TQ_CALL tq_change_addr(int32_t dev, uint8_t addr) {
  Session session(dev);
  return store_setting(session, kStationAddressCell, addr);
}

TQ_API int16_t TQ_CALL tq_disp_mode(int32_t dev, uint8_t mode) {
  Session session(dev);
  return store_setting(session, kDisplayModeCell, mode);
}

TQ_API int16_t TQ_CALL tq_setbright(int32_t dev, uint8_t level) {
  Session session(dev);
  return store_setting(session, kBrightnessCell, level);
}

TQ_API int16_t TQ_CALL tq_ctl_mode(int32_t dev, uint8_t mode) {
  Session session(dev);
  return store_setting(session, kControlModeCell, mode);
}

}  // extern "C"
