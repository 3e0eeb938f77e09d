// INTERIM until the library's tqx_open lands on this branch: each name gets
// a port number of its own from 19 down, named through TQ_COM<n+1>. Removed
// at the merge.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "tqreader.h"
#include "tqreader_ext.h"

namespace {

int port_for(const char* name) {
  static std::mutex mutex;
  static std::vector<std::string> names;
  std::lock_guard lock(mutex);
  std::size_t i = 0;
  for (; i < names.size() && names[i] != name; ++i) {
  }
  if (i == names.size()) names.emplace_back(name);
  const int port = 19 - static_cast<int>(i % 10);
  char variable[16];
  std::snprintf(variable, sizeof variable, "TQ_COM%d", port + 1);
  setenv(variable, name, 1);
  return port;
}

}  // namespace

extern "C" int32_t tqx_open(const char* name, int32_t baud) {
  return tq_init(static_cast<int16_t>(port_for(name)), baud);
}

extern "C" int32_t tqx_open_485(const char* name, int32_t baud, uint8_t address) {
  const int port = port_for(name);
  tq_set_addr(address);
  return tq_init_485(static_cast<int16_t>(port), baud);
}
