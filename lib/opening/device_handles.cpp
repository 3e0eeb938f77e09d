// Opening and closing readers, and the commands of the opening handshake.
#include "device_handles.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "exchange.h"
#include "line_trace.h"
#include "device_table.h"
#include "session.h"
#include "tqreader_ext.h"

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

// Sets up the port in the session's slot as the profile says and greets the
// reader; on any failure the slot is emptied and the port closed.
std::int32_t set_up_and_greet(Session& session, const LinkProfile& profile, std::int32_t baud) {
  DeviceSlot& slot = *session.devices().slot(session.dev());
  SerialPort& port = session.port();
  const auto give_back = [&](std::int32_t failure) {
    port.close();
    slot = DeviceSlot{};
    return failure;
  };
  port.set_buffer_sizes(profile.buffer_size, profile.buffer_size);
  port.set_timeouts(profile.timeouts);
  LineSettings settings;
  if (!port.read_settings(settings)) return give_back(TQ_ERR_GET_SETTINGS);
  settings.baud = supported_baud(baud);
  settings.parity = profile.parity;
  if (!port.apply_settings(settings)) return give_back(TQ_ERR_SET_SETTINGS);

  const std::int16_t handshake =
      profile.mode == kLinkRs232 ? config(session, 0, 0) : reset(session, 1);
  std::uint16_t identity = 0;
  const std::int32_t failure = handshake != TQ_OK                         ? TQ_ERR_OPEN
                               : probe_reader(session, identity) != TQ_OK ? TQ_ERR_NO_READER
                                                                          : TQ_OK;
  if (failure != TQ_OK) {
    give_back(failure);
    // The port itself opened: no system error stands behind this failure,
    // and none may seem to (a caller reads errno or GetLastError() after -32).
    session.forget_port_failure();
    platform().clear_system_error();
    return failure;
  }
  return session.dev();
}

// Opens the named port into the session's slot, which is empty. The
// system's reason for a failure stays where the system keeps it (errno,
// GetLastError) for the caller.
std::int32_t open_port_named(Session& session, const std::string& name,
                             const LinkProfile& profile, std::int32_t baud,
                             std::optional<LinkRoute> own_route = std::nullopt) {
  Platform& system = platform();
  DeviceTable& devices = session.devices();
  OpenError error = OpenError::failed;
  std::unique_ptr<SerialPort> port;
  if (devices.holds_name(name)) {
    error = OpenError::in_use;
    system.set_system_error(system.in_use_error());
  } else {
    const std::vector<const SerialPort*> open = devices.open_ports();
    port = system.open_port(name, open, error);
  }
  if (port == nullptr) {
    const std::int32_t result = error == OpenError::in_use ? TQ_ERR_IN_USE : TQ_ERR_OPEN;
    trace_note(session, "!!", "%s could not be opened (%d)", name.c_str(), result);
    return result;
  }
  trace_note(session, "->", "%s open, %s at %d baud", name.c_str(),
             profile.mode == kLinkRs232 ? "RS-232" : "RS-485", supported_baud(baud));
  DeviceSlot& slot = *devices.slot(session.dev());
  slot.port = std::move(port);
  slot.name = name;
  slot.own_route = own_route;
  return set_up_and_greet(session, profile, baud);
}

std::int32_t open_reader(const LinkProfile& profile, std::int16_t port_number, std::int32_t baud) {
  Session session(handle_of(port_number));
  LinkState& state = session.state();
  state.link_mode = profile.mode;  // holds even when the opening fails
  update_trace_setting(state);
  if (!is_port_number(port_number)) return TQ_ERR_PARAM;
  if (session.has_port()) {
    // Taken under this handle already, by an opening by number or by name.
    trace_note(session, "!!", "port %d is open already (%d)", port_number, TQ_ERR_IN_USE);
    platform().set_system_error(platform().in_use_error());
    return TQ_ERR_IN_USE;
  }
  return open_port_named(session, platform().port_name(port_number), profile, baud);
}

std::int32_t open_reader_named(const LinkProfile& profile, const char* name, std::int32_t baud,
                               std::uint8_t station) {
  if (name == nullptr || *name == '\0') return TQ_ERR_PARAM;
  Session session;
  update_trace_setting(session.state());
  const std::optional<std::int32_t> dev = session.devices().free_handle();
  if (!dev) {
    // Every handle is taken: nothing can be opened until one is closed.
    trace_note(session, "!!", "%s: every device handle is in use (%d)", name, TQ_ERR_IN_USE);
    platform().set_system_error(platform().in_use_error());
    return TQ_ERR_IN_USE;
  }
  session.use_device(*dev);
  return open_port_named(session, name, profile, baud, LinkRoute{profile.mode, station});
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
  // The reader is not told; only the port is given back.
  const bool closed = session.port().close();
  *session.devices().slot(dev) = DeviceSlot{};
  return closed ? TQ_OK : TQ_ERR_CLOSE;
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

TQ_API int32_t TQ_CALL tqx_open(const char* name, int32_t baud) {
  return open_reader_named(kRs232, name, baud, 0);
}

TQ_API int32_t TQ_CALL tqx_open_485(const char* name, int32_t baud, uint8_t address) {
  return open_reader_named(kRs485, name, baud, address);
}

TQ_API int32_t TQ_CALL add_s(int32_t x) {
  // Touches no state, so it takes no lock. Wraps at the top of the range
  // instead of overflowing.
  return static_cast<int32_t>(static_cast<uint32_t>(x) + 1U);
}

}  // extern "C"
