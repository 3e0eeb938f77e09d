// Opening and closing readers, and the commands of the opening handshake.
#include "device_handles.h"

#include <array>

#include "commands.h"
#include "exchange.h"
#include "line_trace.h"
#include "port_table.h"
#include "session.h"
#include "tqreader.h"

namespace tq {
namespace {

constexpr std::array<std::int32_t, 6> kBaudRates{9600, 19200, 28800, 38400, 57600, 115200};
constexpr std::int32_t kFallbackBaud = 9600;

struct LinkProfile {
  std::uint8_t mode;
  std::size_t buffer_size;
  PortTimeouts timeouts;
  Parity parity;
};

constexpr LinkProfile kRs232{kLinkRs232, 2048, {700, 700, 700, 700, 700}, Parity::none};
// A write on the bus gives up after 700 ms whatever its length.
constexpr LinkProfile kRs485{kLinkRs485, 1024, {700, 700, 700, 0, 700}, Parity::mark};

std::int32_t supported_baud(std::int32_t baud) {
  for (std::int32_t rate : kBaudRates) {
    if (rate == baud) return rate;
  }
  return kFallbackBaud;
}

std::int16_t config(Session& session, std::uint8_t b0, std::uint8_t b1) {
  const std::array<std::uint8_t, 2> payload{b0, b1};
  if (send_frame(session, cmd::kConfig, payload) != TQ_OK) return TQ_ERR_LINK;
  return receive_dropped(session);
}

std::int16_t reset(Session& session, std::uint16_t value) {
  const std::array<std::uint8_t, 2> payload{static_cast<std::uint8_t>(value),
                                            static_cast<std::uint8_t>(value >> 8)};
  return exchange(session, cmd::kReset, payload);
}

// The reader's two identification bytes, low byte first; the opening
// functions only test that they came.
std::int16_t probe_reader(Session& session, std::uint16_t& identity) {
  if (std::int16_t result = send_frame(session, cmd::kProbe, {})) return result;
  FrameData data;
  std::size_t received = 0;
  if (std::int16_t result = receive_frame(session, data, &received)) return result;
  if (received < 2) return TQ_ERR_LINK;
  identity = static_cast<std::uint16_t>(data[0] | data[1] << 8);
  return TQ_OK;
}

std::int32_t open_reader(const LinkProfile& profile, std::int16_t port_number, std::int32_t baud) {
  Session session(handle_of(port_number));
  LinkState& state = session.state();
  state.link_mode = profile.mode;  // holds even when the opening fails
  update_trace_setting(state);
  if (!is_port_number(port_number)) return TQ_ERR_PARAM;

  OpenError error = OpenError::none;
  SerialPort* port = platform().open_port(port_number, error);
  if (port == nullptr) {
    // Traced before returning; the system's reason stays where it is
    // (errno, GetLastError) for the caller.
    const std::int32_t result = error == OpenError::in_use ? TQ_ERR_IN_USE : TQ_ERR_OPEN;
    trace_note(session, "!!", "port %d could not be opened (%d)", port_number, result);
    return result;
  }
  trace_note(session, "->", "port %d open, %s at %d baud", port_number,
             profile.mode == kLinkRs232 ? "RS-232" : "RS-485", supported_baud(baud));

  port->set_buffer_sizes(profile.buffer_size, profile.buffer_size);
  port->set_timeouts(profile.timeouts);
  LineSettings settings;
  if (!port->read_settings(settings)) {
    port->close();
    return TQ_ERR_GET_SETTINGS;
  }
  settings.baud = supported_baud(baud);
  settings.parity = profile.parity;
  if (!port->apply_settings(settings)) {
    port->close();
    return TQ_ERR_SET_SETTINGS;
  }

  auto& slot = state.port_table[static_cast<std::size_t>(port_number)];
  slot = port;
  const std::int16_t handshake =
      profile.mode == kLinkRs232 ? config(session, 0, 0) : reset(session, 1);
  std::uint16_t identity = 0;
  const std::int32_t failure = handshake != TQ_OK                         ? TQ_ERR_OPEN
                               : probe_reader(session, identity) != TQ_OK ? TQ_ERR_NO_READER
                                                                          : TQ_OK;
  if (failure != TQ_OK) {
    slot = nullptr;
    port->close();
    // The port itself opened: no system error stands behind this failure,
    // and none may seem to (a caller reads errno or GetLastError() after -32).
    platform().clear_system_error();
    return failure;
  }
  return session.dev();
}

}  // namespace

std::int16_t configure_reader(Session& session) {
  return config(session, 0, 0);
}

}  // namespace tq

using namespace tq;

extern "C" {

TQ_API int32_t TQ_CALL tq_init(int16_t port, int32_t baud) {
  return open_reader(kRs232, port, baud);
}

TQ_API int32_t TQ_CALL tq_init_485(int16_t port, int32_t baud) {
  return open_reader(kRs485, port, baud);
}

TQ_API int16_t TQ_CALL tq_exit(int32_t dev) {
  Session session(dev);
  if (!session.has_port()) return TQ_ERR_CLOSE;
  SerialPort& port = session.port();
  session.state().port_table[static_cast<std::size_t>(dev - kFirstHandle)] = nullptr;
  // The reader is not told; only the port is given back.
  return port.close() ? TQ_OK : TQ_ERR_CLOSE;
}

TQ_API int16_t TQ_CALL tq_set_addr(uint8_t addr) {
  Session().state().station_address = addr;
  return TQ_OK;
}

TQ_API int16_t TQ_CALL tq_config(int32_t dev, uint8_t b0, uint8_t b1) {
  Session session(dev);
  return config(session, b0, b1);
}

TQ_API int16_t TQ_CALL tq_reset(int32_t dev, uint16_t value) {
  Session session(dev);
  return reset(session, value);
}

TQ_API int32_t TQ_CALL add_s(int32_t x) {
  // Touches no state, so it takes no lock. Wraps at the top of the range
  // instead of overflowing.
  return static_cast<int32_t>(static_cast<uint32_t>(x) + 1U);
}

}  // extern "C"
