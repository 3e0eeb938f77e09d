/*
 * Sorts a path by what stat finds there; stat follows symbolic links, so a link to a serial device
 * counts as the device.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/device_path.h"

namespace tqtool {

DevicePath inspect_device_path(const std::string& path) {
  DevicePath found;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    // ENOTDIR means a parent in the path is no folder.
    found.kind = errno == ENOENT || errno == ENOTDIR ? PathKind::kMissing : PathKind::kUnknown;
    return found;
  }
  if (S_ISDIR(status.st_mode)) {
    found.kind = PathKind::kDirectory;
  } else if (S_ISCHR(status.st_mode)) {
    found.kind = PathKind::kDevice;
  } else {
    found.kind = PathKind::kNotDevice;
  }
  found.may_open = ::access(path.c_str(), R_OK | W_OK) == 0;
  return found;
}

}  // namespace tqtool
