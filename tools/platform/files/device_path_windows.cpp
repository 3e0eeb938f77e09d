#include <windows.h>

#include <cctype>

#include "platform/files/device_path.h"

namespace tqtool {
namespace {

// "COM7" or "\\.\COM12": a name in the system's device namespace, which has
// no file behind it to look at; the system's list of devices tells instead.
bool is_com_name(const std::string& name) {
  if (name.size() < 4 || name.compare(0, 3, "COM") != 0) return false;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

}  // namespace

DevicePath inspect_device_path(const std::string& path) {
  DevicePath found;
  const std::string device_prefix = "\\\\.\\";
  const std::string name = path.compare(0, device_prefix.size(), device_prefix) == 0
                               ? path.substr(device_prefix.size())
                               : path;
  if (is_com_name(name)) {
    char target[512];
    found.kind = QueryDosDeviceA(name.c_str(), target, sizeof target) != 0 ? PathKind::kDevice
                                                                           : PathKind::kMissing;
    return found;
  }
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    found.kind = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                     ? PathKind::kMissing
                     : PathKind::kUnknown;
    return found;
  }
  found.kind =
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kDirectory : PathKind::kNotDevice;
  return found;
}

}  // namespace tqtool
