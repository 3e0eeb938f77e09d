// The status codes every export returns, with a name and a one-line meaning each.
#pragma once

#include <cstdint>
#include <span>

#include "tqreader.h"

namespace tq {

struct StatusInfo {
  std::int16_t code;
  const char* name;
  const char* meaning;
};

// Every negative code the library can return, plus success.
std::span<const StatusInfo> status_table();

// Name and meaning of a status code; the reader's own status bytes (1 to 255)
// are described as such. Never returns null.
const char* status_name(int code);
const char* status_meaning(int code);

}  // namespace tq
