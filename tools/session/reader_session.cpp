#include "reader_session.h"

#include <cstdlib>
#include <string>

#include "device_path.h"
#include "open_failure.h"
#include "system.h"
#include "system_error.h"
#include "tqreader.h"

namespace tqtool {
namespace {

// The path the library opens for a port number.
std::string port_path(int port) {
  const std::string variable = "TQ_COM" + std::to_string(port + 1);
  if (const char* path = std::getenv(variable.c_str())) return path;
  return platform::default_port_name(port);
}

}  // namespace

ReaderSession::~ReaderSession() {
  if (dev_ > 0) tq_exit(dev_);
}

int ReaderSession::open(Context& context) {
  if (dev_ > 0) {
    context.dev = dev_;
    return kExitOk;
  }
  GlobalOptions& options = context.options;
  if (options.sim && !simulator_) {
    std::string error;
    simulator_ = SimulatedReader::start(options, error);
    if (!simulator_) return context.fail_text(error);
    options.device = simulator_->path();
  }
  if (options.device) {
    // The library maps port 0 to the path in TQ_COM1.
    platform::set_environment("TQ_COM1", *options.device);
    options.port = 0;
  }
  // The library reads TQ_TRACE when it opens a port.
  if (options.trace) platform::set_environment("TQ_TRACE", "1");
  context.port_name = port_path(options.port);
  std::int32_t dev = 0;
  platform::clear_system_error();
  if (options.rs485_address) {
    tq_set_addr(static_cast<std::uint8_t>(*options.rs485_address));
    dev = tq_init_485(static_cast<std::int16_t>(options.port), options.baud);
  } else {
    dev = tq_init(static_cast<std::int16_t>(options.port), options.baud);
  }
  if (dev < 0) {
    OpenFailure failure{context.port_name, dev,          platform::last_system_error(),
                        std::nullopt,      options.baud, options.rs485_address};
    if (!is_network_port(context.port_name)) {
      failure.path = inspect_device_path(context.port_name);
    }
    const Attempt attempt{"Opening the reader on " + context.port_name,
                          options.rs485_address ? "tq_init_485" : "tq_init"};
    return context.fail_explained(attempt, dev, open_failure_sentence(failure));
  }
  dev_ = dev;
  context.dev = dev;
  return kExitOk;
}

}  // namespace tqtool
