#include "reader_state.h"

#include <algorithm>

#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq::pcsc {
namespace {

constexpr std::chrono::seconds kMostBackoff{30};

std::int32_t library_open(const DeviceName& name) {
  if (name.port_number) return tq_init(*name.port_number, name.baud);
  if (name.rs485) return tqx_open_485(name.port.c_str(), name.baud, *name.rs485);
  return tqx_open(name.port.c_str(), name.baud);
}

void library_close(std::int32_t dev) {
  tq_exit(dev);
}

}  // namespace

OpenCalls& open_calls() {
  static OpenCalls calls{library_open, library_close};
  return calls;
}

bool ensure_open(Reader& reader, Clock::time_point now) {
  if (reader.dev >= 0) return true;
  if (now < reader.next_open) return false;
  const std::int32_t dev = open_calls().open(reader.name);
  if (dev < 0) {
    reader.next_open = now + reader.backoff;
    reader.backoff = std::min(reader.backoff * 2, kMostBackoff);
    return false;
  }
  reader.dev = dev;
  reader.backoff = std::chrono::seconds{1};
  return true;
}

void link_lost(Reader& reader, Clock::time_point now) {
  if (reader.dev >= 0) open_calls().close(reader.dev);
  reader.dev = -1;
  reader.picc.powered = false;
  reader.picc.present = false;
  reader.picc.polled = false;
  reader.picc.storage.reader_keys.clear();  // a restarted reader holds no keys
  reader.icc.powered = false;
  reader.icc.present = false;
  reader.icc.probed = false;
  reader.next_open = now + reader.backoff;
  reader.backoff = std::min(reader.backoff * 2, kMostBackoff);
}

void close_reader(Reader& reader) {
  if (reader.dev >= 0) {
    if (reader.picc.powered) tq_halt(reader.dev);
    if (reader.icc.powered) tq_cpudown(reader.dev);
    open_calls().close(reader.dev);
  }
  reader.dev = -1;
  reader.picc.storage.wipe();
}

}  // namespace tq::pcsc
