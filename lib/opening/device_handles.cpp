// Opening and closing readers, and the commands of the opening handshake.
#include "opening/device_handles.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "link/commands.h"
#include "link/frame/exchange.h"
#include "link/frame/line_trace.h"
#include "link/session.h"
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

// Sets up the session's newly opened port as the profile says and greets
// the reader; on any failure the port is closed and the handle given back.
std::int32_t set_up_and_greet(Session& session, const LinkProfile& profile, std::int32_t baud) {
  SerialPort& port = session.port();
  const auto give_back = [&](std::int32_t failure) {
    session.close_device();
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

std::int32_t refused_in_use(Session& session, const char* what, const std::string& name) {
  trace_note(session, "!!", "%s %s (%d)", name.c_str(), what, TQ_ERR_IN_USE);
  const int in_use = platform().in_use_error();
  platform().set_system_error(in_use);
  session.blame_system(in_use);
  return TQ_ERR_IN_USE;
}

// Opens the named port for the device the table reserved. The opening
// holds the device's exchange lock, and no other: the system's opening and
// the handshake may take seconds on a dead line, and other devices' calls
// go on meanwhile. The system's reason for a failure stays where the system
// keeps it (errno, GetLastError) for the caller, and is kept for the thread.
std::int32_t open_reserved(const Reservation& reservation, const LinkProfile& profile,
                           std::int32_t baud) {
  Session session(reservation.dev, reservation.device);
  Device& device = *reservation.device;
  DeviceTable& table = device_table();
  OpenError error = OpenError::failed;
  std::unique_ptr<SerialPort> port;
  {
    // What this process holds, kept alive while the opener looks at it.
    const std::vector<std::shared_ptr<Device>> others = table.open_devices();
    std::vector<const SerialPort*> open;
    open.reserve(others.size());
    for (const std::shared_ptr<Device>& other : others) open.push_back(other->port.get());
    port = platform().open_port(device.name, open, error);
    // Read before anything else can overwrite it.
    if (port == nullptr) session.blame_system(platform().system_error());
  }
  if (port == nullptr) {
    table.release(reservation.dev, reservation.device);
    const std::int32_t result = error == OpenError::in_use ? TQ_ERR_IN_USE : TQ_ERR_OPEN;
    if (error == OpenError::unknown_scheme) {
      const std::string schemes = platform().known_schemes();
      trace_note(session, "!!", "%s: the scheme %.*s:// is not known; the library knows %s",
                 device.name.c_str(), static_cast<int>(device.name.find("://")),
                 device.name.c_str(), schemes.c_str());
    }
    trace_note(session, "!!", "%s could not be opened (%d)", device.name.c_str(), result);
    return result;
  }
  trace_note(session, "->", "%s open, %s at %d baud", device.name.c_str(),
             profile.mode == kLinkRs232 ? "RS-232" : "RS-485", supported_baud(baud));
  table.attach(device, std::move(port));
  return set_up_and_greet(session, profile, baud);
}

std::int32_t open_reader(const LinkProfile& profile, std::int16_t port_number, std::int32_t baud) {
  // Holds even when the opening fails.
  shared_link_state().change([&profile](LinkState& state) { state.link_mode = profile.mode; });
  update_trace_setting();
  if (!is_port_number(port_number)) return TQ_ERR_PARAM;
  const std::int32_t dev = handle_of(port_number);
  const std::string name = platform().port_name(port_number);
  const Reservation reservation = device_table().reserve(dev, name, std::nullopt);
  if (reservation.claim != Claim::claimed) {
    Session session(dev);
    // Taken under this handle already (by an opening by number or by name),
    // or the port is open under another handle.
    return reservation.claim == Claim::handle_taken
               ? refused_in_use(session, "is open already under this handle", name)
               : refused_in_use(session, "is open already", name);
  }
  return open_reserved(reservation, profile, baud);
}

std::int32_t open_reader_named(const LinkProfile& profile, const char* name, std::int32_t baud,
                               std::uint8_t station) {
  if (name == nullptr || *name == '\0') return TQ_ERR_PARAM;
  update_trace_setting();
  const Reservation reservation =
      device_table().reserve_free(name, LinkRoute{profile.mode, station});
  if (reservation.claim != Claim::claimed) {
    Session session;
    // Every handle is taken, or the port is open already: nothing can be
    // opened until one is closed.
    return reservation.claim == Claim::no_handle_free
               ? refused_in_use(session, "cannot be opened: every device handle is in use", name)
               : refused_in_use(session, "is open already", name);
  }
  return open_reserved(reservation, profile, baud);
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
  // Waits for a call in flight on the device to end; calls queued behind
  // the closing then end as on a closed port. The reader is not told; only
  // the port is given back.
  Session session(dev);
  if (!session.has_port()) return TQ_ERR_CLOSE;
  return session.close_device() ? TQ_OK : TQ_ERR_CLOSE;
}

TQ_API int16_t TQ_CALL tq_set_addr(uint8_t addr) {
  shared_link_state().change([addr](LinkState& state) { state.station_address = addr; });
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
