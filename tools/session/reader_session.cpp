#include "reader_session.h"

#include <cstdlib>
#include <string>

#include "system.h"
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
  GlobalOptions& options = context.options;
  if (options.sim) {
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
  context.port_name = port_path(options.port);
  std::int32_t dev = 0;
  if (options.rs485_address) {
    tq_set_addr(static_cast<std::uint8_t>(*options.rs485_address));
    dev = tq_init_485(static_cast<std::int16_t>(options.port), options.baud);
  } else {
    dev = tq_init(static_cast<std::int16_t>(options.port), options.baud);
  }
  if (dev < 0) return context.fail("Opening the reader on " + context.port_name, dev);
  dev_ = dev;
  context.dev = dev;
  return kExitOk;
}

}  // namespace tqtool
