/*
 * Looks up status codes in a constant table generated from TQ_STATUS_LIST. Both public functions
 * search it first and fall back to fixed texts, so neither returns null.
 */
#include <array>
#include <cstdint>

#include "link/status.h"
#include "link/status_list.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq {
namespace {

struct StatusInfo {
  std::int16_t code;
  const char* name;
  const char* meaning;
};

// #name keeps the code's spelling as text, and the braces make a value that does not fit 16 bits a
// compile error.
#define TQ_STATUS_ROW(name, meaning) StatusInfo{name, #name, meaning},
constexpr std::array kStatusTable{TQ_STATUS_LIST(TQ_STATUS_ROW)};
#undef TQ_STATUS_ROW

const StatusInfo* find(int code) {
  for (const StatusInfo& info : kStatusTable) {
    if (info.code == code) return &info;
  }
  return nullptr;
}

// 17 counts as a reader status, while 300 ends as TQ_UNKNOWN.
bool reader_status(int code) {
  return code >= 1 && code <= 255;
}

}  // namespace

const char* status_name(int code) {
  if (const StatusInfo* info = find(code)) return info->name;
  return reader_status(code) ? TQ_READER_STATUS_NAME : TQ_UNKNOWN_STATUS_NAME;
}

const char* status_meaning(int code) {
  if (const StatusInfo* info = find(code)) return info->meaning;
  return reader_status(code) ? TQ_READER_STATUS_MEANING : TQ_UNKNOWN_STATUS_MEANING;
}

}  // namespace tq
