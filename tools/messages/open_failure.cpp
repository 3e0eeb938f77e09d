#include "open_failure.h"

#include "status.h"
#include "status_text.h"
#include "tqreader.h"

namespace tqtool {

bool is_network_port(const std::string& port_name) {
  return port_name.starts_with("rfc2217://") || port_name.starts_with("socket://");
}

std::string open_failure_sentence(const OpenFailure& failure) {
  const std::string& name = failure.port_name;
  const std::string code = status_code_text(failure.status);
  if (is_network_port(name) || !failure.path) {
    const std::string why = !failure.system_error.text.empty()
                                ? failure.system_error.text
                                : std::string(tq::status_meaning(failure.status));
    return "Connecting to the reader at " + name + " failed: " + why + " " + code;
  }
  if (failure.status == TQ_ERR_IN_USE) {
    return name +
           " is in use: another program (or another tqtool) has it open. Close that "
           "program and try again " +
           code;
  }
  switch (failure.path->kind) {
    case PathKind::kMissing:
      return "There is no " + name +
             ": no such device. Check the name, or give the device with --device PATH (a USB "
             "serial adapter is often /dev/ttyUSB0 or /dev/ttyACM0) " +
             code;
    case PathKind::kDirectory:
      return name +
             " is a folder, not a serial device. Give the device itself, for example "
             "--device /dev/ttyUSB0 " +
             code;
    case PathKind::kNotDevice:
      return name +
             " is a file, not a serial device. Give the device itself, for example "
             "--device /dev/ttyUSB0 " +
             code;
    case PathKind::kDevice:
    case PathKind::kUnknown:
      break;
  }
  using Kind = SystemError::Kind;
  const Kind why = failure.system_error.kind;
  if (!failure.path->may_open || why == Kind::kPermission) {
    return "You may not open " + name +
           ": permission denied. On Linux, add your user to the group that owns the device "
           "(often dialout) and log in again " +
           code;
  }
  if (failure.status == TQ_ERR_GET_SETTINGS || failure.status == TQ_ERR_SET_SETTINGS) {
    return name +
           " opened, but it does not take a serial port's line settings: it is not a "
           "serial port, or its driver refused them " +
           code;
  }
  if (failure.status == TQ_ERR_OPEN && (why == Kind::kRefused || why == Kind::kPermission)) {
    return "Opening " + name + " failed: " + failure.system_error.text + " " + code;
  }
  std::string settings = "that it speaks " + std::to_string(failure.baud) + " baud";
  if (failure.rs485_address) {
    settings += " and answers as station " + std::to_string(*failure.rs485_address) + " on the bus";
  }
  return "No reader answered on " + name +
         ": the port opened, but the reader did not answer the opening handshake. Check that "
         "the reader is connected and powered, and " +
         settings + " (--baud, --rs485) " + code;
}

}  // namespace tqtool
