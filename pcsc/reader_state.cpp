/*
 * Opens, drops and closes the device of a reader, with a growing wait between tries. A failed open
 * in ensure_open and a broken link in link_lost both set next_open, and ensure_open refuses to try
 * again before that time. close_reader sets closed instead, which ends the tries for good. The
 * device calls behind open and close, and the clock, come from the replaceable set in open_calls.
 */
#include "reader_state.h"

#include <algorithm>

#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq::pcsc {
namespace {

std::int32_t library_open(const DeviceName& name) {
  if (name.port_number) return tq_init(*name.port_number, name.baud);
  if (name.rs485) return tqx_open_485(name.port.c_str(), name.baud, *name.rs485);
  return tqx_open(name.port.c_str(), name.baud);
}

void library_close(std::int32_t dev) {
  tq_exit(dev);
}

// Waits by the current backoff, then doubles it for the failure after: 500 ms, 1000, 2000, and
// 2000 from there on.
void start_backoff(Reader& reader) {
  reader.next_open = open_calls().now() + reader.backoff;
  reader.backoff = std::min(reader.backoff * 2, kMostBackoff);
}

}  // namespace

OpenCalls& open_calls() {
  static OpenCalls calls{library_open, library_close, Clock::now};
  return calls;
}

bool ensure_open(Reader& reader, Clock::time_point now) {
  if (reader.dev >= 0) return true;
  if (reader.closed || now < reader.next_open) return false;
  const std::int32_t dev = open_calls().open(reader.name);
  if (dev < 0) {
    start_backoff(reader);
    return false;
  }
  reader.dev = dev;
  reader.backoff = kFirstBackoff;
  return true;
}

void link_lost(Reader& reader) {
  // With no device open, the slot state below is still reset.
  if (reader.dev >= 0) open_calls().close(reader.dev);
  reader.dev = -1;
  reader.picc.powered = false;
  reader.picc.present = false;
  reader.picc.polled = false;
  reader.picc.storage.reader_keys.clear();  // a restarted reader holds no keys
  reader.icc.powered = false;
  reader.icc.present = false;
  reader.icc.probed = false;
  start_backoff(reader);
}

void close_reader(Reader& reader) {
  if (reader.dev >= 0) {
    // A reader that leaves one call unanswered would only make the other wait out its
    // time-out too.
    const bool answered = !reader.picc.powered || tq_halt(reader.dev) >= 0;
    if (answered && reader.icc.powered) tq_cpudown(reader.dev);
    open_calls().close(reader.dev);
  }
  reader.dev = -1;
  reader.closed = true;
  reader.picc.storage.wipe();
}

}  // namespace tq::pcsc
