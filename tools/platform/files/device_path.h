// What stands at a serial device's path, looked at when the reader could not
// be opened there, so the failure can be told in the user's terms.
#pragma once

#include <string>

namespace tqtool {

enum class PathKind : unsigned char {
  kMissing,    // nothing at that path
  kDirectory,  // a folder
  kNotDevice,  // a plain file, a socket, ...: nothing a reader can be behind
  kDevice,     // a character device, as a serial port is
  kUnknown,    // the path could not be looked at
};

struct DevicePath {
  PathKind kind = PathKind::kUnknown;
  bool may_open = true;  // this user may read and write it
};

DevicePath inspect_device_path(const std::string& path);

}  // namespace tqtool
