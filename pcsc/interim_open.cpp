// INTERIM until the library's tqx_open lands on this branch: port 19 named
// through TQ_COM20. Removed at the merge.
#include <cstdlib>

#include "tqreader.h"
#include "tqreader_ext.h"

extern "C" int32_t tqx_open(const char* name, int32_t baud) {
  setenv("TQ_COM20", name, 1);
  return tq_init(19, baud);
}

extern "C" int32_t tqx_open_485(const char* name, int32_t baud, uint8_t address) {
  setenv("TQ_COM20", name, 1);
  tq_set_addr(address);
  return tq_init_485(19, baud);
}
