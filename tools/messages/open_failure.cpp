/*
 * Turns a failed opening into a sentence with advice, working from the most specific evidence to
 * the least. A URL, or a failure without path information, goes to the network branch, which looks
 * at the network reason, then the status, then the system's reason. For a local path the kind of
 * thing found there decides first, then the status and the access rights. Both branches end in the
 * same guess, that the port opened but no reader answered, so the order of the checks decides
 * which advice the user gets.
 */
#include "messages/open_failure.h"

#ifndef _WIN32
#include <cerrno>
#endif

#include "link/status.h"
#include "messages/status_text.h"
#include "tqreader.h"

namespace tqtool {

bool is_network_port(const std::string& port_name) {
  return port_name.find("://") != std::string::npos;
}

namespace {

// What the library leaves for a URL of a scheme it does not know, and for
// an RFC 2217 server that refuses the COM-PORT-OPTION.
#ifdef _WIN32
constexpr int kProtocolNotSupported = 10043;  // WSAEPROTONOSUPPORT
#else
// Compared with the system's raw error number, so each system needs its own constant here.
constexpr int kProtocolNotSupported = EPROTONOSUPPORT;
#endif

// The address forms the library opens, for the hints below.
constexpr const char* kAddressForms = "rfc2217://HOST:PORT or socket://HOST:PORT";

// The names a hint gives as examples, as this system spells its ports.
#ifdef _WIN32
constexpr const char* kExamplePort = "COM3";
constexpr const char* kWhereAdaptersAre =
    "a USB serial adapter shows in the Device Manager under Ports (COM & LPT)";
#else
constexpr const char* kExamplePort = "/dev/ttyUSB0";
constexpr const char* kWhereAdaptersAre =
    "a USB serial adapter is often /dev/ttyUSB0 or /dev/ttyACM0";
#endif

// What to check next, after the reason, for a reader behind a network address.
std::string network_failure_sentence(const OpenFailure& failure, const std::string& code) {
  const std::string& name = failure.port_name;
  // The system's own words come first, and the library's meaning of the status fills in when the
  // system left none.
  const std::string why = !failure.system_error.text.empty()
                              ? failure.system_error.text
                              : std::string(tq::status_meaning(failure.status));
  const std::string failed = "Connecting to the reader at " + name + " failed: " + why;
  // Kept apart from the text above because a failure without a hint is closed by the status code,
  // not by a full stop.
  const std::string head = failed + ". ";
  switch (failure.network) {
    case NetworkReason::kUnknownHost:
      return head + "The host name is not known: check its spelling, or give the address " +
             "(rfc2217://192.0.2.10:2217) " + code;
    case NetworkReason::kRefused:
      return head + "The host is there, but nothing serves that port: check that the " +
             "server (ser2net) runs and the port number it serves the reader on " + code;
    case NetworkReason::kUnreachable:
      return head + "The host did not answer: check the address, the network and any " +
             "firewall between " + code;
    case NetworkReason::kBadAddress:
      return head + "An address is " + kAddressForms + " with a port from 1 to 65535 " + code;
    // These two say nothing certain about the cause, so the status and the system's reason decide
    // below.
    case NetworkReason::kNone:
    case NetworkReason::kOther:
      break;
  }
  if (failure.status == TQ_ERR_OPEN && failure.system_error.code == kProtocolNotSupported) {
    // A mistyped scheme, or a server that does not speak RFC 2217: the
    // reason alone does not tell which, and one hint serves both.
    return "Opening " + name + " failed: " + why + ". Either the library knows no scheme " +
           name.substr(0, name.find("://") + 3) + " (it opens " + kAddressForms +
           "), or the server does not speak RFC 2217 (socket:// takes the bytes as they are) " +
           code;
  }
  if (failure.status == TQ_ERR_IN_USE) {
    return name + " is in use: this program has it open already " + code;
  }
  // A system reason that no case above explains is given without advice. Only a failure without
  // one goes on to the handshake text, which says that the server took the connection.
  if (failure.system_error.kind != SystemError::Kind::kNone) return failed + " " + code;
  std::string settings = "that the reader speaks " + std::to_string(failure.baud) + " baud";
  // Tests whether an address was given, not its value, so station 0 is named too. With 9600 baud
  // and station 3 the text reads "that the reader speaks 9600 baud and answers as station 3 on the
  // bus".
  if (failure.rs485_address) {
    settings += " and answers as station " + std::to_string(*failure.rs485_address) + " on the bus";
  }
  return "No reader answered at " + name +
         ": the server took the connection, but the reader did not answer the opening "
         "handshake. Another client may hold the server's port (ser2net serves one client per "
         "port and turns a second away); otherwise check that the reader behind the server is "
         "connected and powered, and " +
         settings + " (--baud, --rs485) " + code;
}

}  // namespace

std::string open_failure_sentence(const OpenFailure& failure) {
  const std::string& name = failure.port_name;
  // This text brings the closing full stop, so the sentences below end without one just before it.
  const std::string code = status_code_text(failure.status);
  // Past this line failure.path holds a value, which the switch and the permission check rely on.
  if (is_network_port(name) || !failure.path) return network_failure_sentence(failure, code);
  switch (failure.path->kind) {
    case PathKind::kMissing:
      return "There is no " + name +
             ": no such device. Check the name, or give the device with --device PATH (" +
             kWhereAdaptersAre + ") " + code;
    case PathKind::kDirectory:
      return name + " is a folder, not a serial device. Give the device itself, for example " +
             "--device " + kExamplePort + " " + code;
    case PathKind::kNotDevice:
      return name + " is a file, not a serial device. Give the device itself, for example " +
             "--device " + kExamplePort + " " + code;
    // A real device, or a path that could not be looked at, tells no reason by itself, so the
    // status and the system's reason decide.
    case PathKind::kDevice:
    case PathKind::kUnknown:
      break;
  }
  // After the path's kind: Windows refuses a folder as it refuses a port in use.
  if (failure.status == TQ_ERR_IN_USE) {
    return name +
           " is in use: another program (or another tqtool) has it open. Close that "
           "program and try again " +
           code;
  }
  using Kind = SystemError::Kind;
  const Kind why = failure.system_error.kind;
  // may_open starts as true and stays so when the path could not be looked at; then only the
  // system's reason leads here.
  if (!failure.path->may_open || why == Kind::kPermission) {
#ifdef _WIN32
    return "You may not open " + name +
           ": access denied. On Windows this most often means another program has the port "
           "open; close it and try again " +
           code;
#else
    return "You may not open " + name +
           ": permission denied. On Linux, add your user to the group that owns the device "
           "(often dialout) and log in again " +
           code;
#endif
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
  // Every status not handled above ends here and is told as a silent reader. A status with another
  // meaning needs its own check before this point.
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
