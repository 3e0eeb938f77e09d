/*
 * Opens the reader once for a run and keeps its handle until the session is destroyed. A
 * simulator, when asked for, is started first and its path stored as the device, so from there on
 * it is opened like any named device. The device or port number and the RS-485 address then choose
 * one of four library calls. A failure is explained from the library's own error together with a
 * look at the port, and leaves no handle behind, so a later call tries again.
 */
#include "session/reader_session.h"

#include <cstdlib>
#include <string>

#include "messages/open_failure.h"
#include "platform/files/device_path.h"
#include "platform/system.h"
#include "platform/system_error_library.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tqtool {
namespace {

// The path the library opens for a port number.
std::string port_path(int port) {
  const std::string variable = "TQ_COM" + std::to_string(port + 1);
  // A variable that is set wins even when its value is empty.
  if (const char* path = std::getenv(variable.c_str())) return path;
  return platform::default_port_name(port);
}

}  // namespace

ReaderSession::~ReaderSession() {
  // This runs before the members are destroyed, so the handle is closed while the simulator behind
  // it still exists.
  if (dev_ > 0) tq_exit(dev_);
}

int ReaderSession::open(Context& context) {
  if (dev_ > 0) {
    context.dev = dev_;
    return kExitOk;
  }
  GlobalOptions& options = context.options;
  // A simulator that started is kept even if opening it fails, and a second attempt does not start
  // another.
  if (options.sim && !simulator_) {
    std::string error;
    simulator_ = SimulatedReader::start(options, error);
    if (!simulator_) return context.fail_text(error);
    options.device = simulator_->path();
  }
  // A device or a simulator opens by its name; --port by its number, where
  // the library reads TQ_COM<n+1> as a program using the port number would.
  context.port_name = options.device ? *options.device : port_path(options.port);
  // The library reads TQ_TRACE when it opens a port.
  if (options.trace) platform::set_environment("TQ_TRACE", "1");
  std::int32_t dev = 0;
  const auto baud = static_cast<std::int32_t>(options.baud);
  if (options.device) {
    dev = options.rs485_address ? tqx_open_485(options.device->c_str(), baud,
                                               static_cast<std::uint8_t>(*options.rs485_address))
                                : tqx_open(options.device->c_str(), baud);
  } else if (options.rs485_address) {
    // tq_init_485() takes no address, so the address must be set before it is called.
    tq_set_addr(static_cast<std::uint8_t>(*options.rs485_address));
    dev = tq_init_485(static_cast<std::int16_t>(options.port), baud);
  } else {
    dev = tq_init(static_cast<std::int16_t>(options.port), baud);
  }
  if (dev < 0) {
    OpenFailure failure{context.port_name, dev,          platform::library_system_error(),
                        std::nullopt,      options.baud, options.rs485_address};
    // The system error is already stored in failure at this point; inspecting the path first could
    // disturb what the library call left behind.
    if (is_network_port(context.port_name)) {
      failure.network = platform::network_reason(failure.system_error);
    } else {
      failure.path = inspect_device_path(context.port_name);
    }
    // Repeats the choice made above to name the call in the message, so the two must change
    // together.
    const char* call = options.device ? (options.rs485_address ? "tqx_open_485" : "tqx_open")
                                      : (options.rs485_address ? "tq_init_485" : "tq_init");
    const Attempt attempt{"Opening the reader on " + context.port_name, call};
    return context.fail_explained(attempt, dev, open_failure_sentence(failure));
  }
  dev_ = dev;
  context.dev = dev;
  return kExitOk;
}

}  // namespace tqtool
