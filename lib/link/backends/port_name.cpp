#include "link/backends/port_name.h"

#include <cstdio>
#include <cstdlib>

#include "link/backends/os_services.h"

namespace tq {

std::string port_name(int port_number) {
  char variable[24];
  std::snprintf(variable, sizeof variable, "TQ_COM%d", port_number + 1);
  // A USB adapter, the simulated reader's pseudo-terminal, or any device
  // the system cannot name by number.
  if (const char* name = std::getenv(variable); name != nullptr && *name != '\0') return name;
  return os::default_port_name(port_number);
}

}  // namespace tq
