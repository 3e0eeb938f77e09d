#include "status.h"

#include <array>

namespace tq {
namespace {

#define TQ_STATUS(code, meaning) \
  StatusInfo {                   \
    code, #code, meaning         \
  }

constexpr std::array kStatusTable{
    TQ_STATUS(TQ_OK, "success"),
    TQ_STATUS(TQ_ERR_INVALID, "a light state other than 0 or 1, or no valid 16-bit value record"),
    TQ_STATUS(TQ_ERR_LINK,
              "the frame exchange with the reader failed on all three tries, or its answer did "
              "not fit"),
    TQ_STATUS(TQ_ERR_TIMEOUT, "time-out on the line, or a block transfer moved fewer bytes"),
    TQ_STATUS(TQ_ERR_OPEN,
              "the port could not be opened, or the reader did not take the opening "
              "handshake"),
    TQ_STATUS(TQ_ERR_GET_SETTINGS, "reading the port's line settings failed"),
    TQ_STATUS(TQ_ERR_SET_SETTINGS, "applying the port's line settings or parity failed"),
    TQ_STATUS(TQ_ERR_CLOSE, "closing the port failed"),
    TQ_STATUS(TQ_ERR_IN_USE, "the port is in use"),
    TQ_STATUS(TQ_ERR_PARAM, "a parameter is out of range, or a hex or clock text is malformed"),
    TQ_STATUS(TQ_ERR_CHECK,
              "value data failed its consistency check, or a display text or position is "
              "invalid"),
    TQ_STATUS(TQ_ERR_READ, "a read on the port failed"),
    TQ_STATUS(TQ_ERR_WRITE, "a write on the port failed"),
    TQ_STATUS(TQ_ERR_VALUE_LOW, "the value block holds less than the amount to subtract"),
    TQ_STATUS(TQ_ERR_LRC, "a T=1 answer block failed its LRC check"),
    TQ_STATUS(TQ_ERR_ADDRESS_ECHO, "the RS-485 station did not echo its address byte"),
    TQ_STATUS(TQ_ERR_NO_READER, "the reader did not answer the identification probe"),
};

#undef TQ_STATUS

const StatusInfo* find(int code) {
  for (const StatusInfo& info : kStatusTable) {
    if (info.code == code) return &info;
  }
  return nullptr;
}

}  // namespace

std::span<const StatusInfo> status_table() {
  return kStatusTable;
}

const char* status_name(int code) {
  if (const StatusInfo* info = find(code)) return info->name;
  if (code >= 1 && code <= 255) return "TQ_READER_STATUS";
  return "TQ_UNKNOWN";
}

const char* status_meaning(int code) {
  if (const StatusInfo* info = find(code)) return info->meaning;
  if (code >= 1 && code <= 255) return "the reader answered with a non-zero status";
  return "unknown status code";
}

}  // namespace tq
