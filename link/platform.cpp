/*
 * Yields the installed replacement platform, unowned, or the system's own while that is null.
 */
#include "serial_port.h"

namespace tq {
namespace {

Platform* installed = nullptr;

}  // namespace

Platform& platform() {
  return installed != nullptr ? *installed : system_platform();
}

void use_platform(Platform* replacement) {
  installed = replacement;
}

}  // namespace tq
