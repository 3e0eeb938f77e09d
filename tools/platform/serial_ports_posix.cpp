/*
 * Builds the scan list in two passes that share one set. The first takes the links among the
 * stable names and records the device each one resolves to. The second takes the entries of /dev
 * with a serial prefix and leaves out the devices recorded before, so the links must be read
 * first.
 */
#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/serial_ports.h"

namespace tqtool::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDevicePrefixes[] = {"ttyS", "ttyUSB", "ttyACM"};
constexpr const char* kStableNames = "/dev/serial/by-id";

// The names in a folder, sorted; none when it cannot be read.
std::vector<fs::path> folder_names(const fs::path& folder) {
  std::vector<fs::path> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// /dev/ttyS10 after /dev/ttyS9: the number compared as a number.
bool device_order(const std::string& a, const std::string& b) {
  const auto split = [](const std::string& name) {
    const std::size_t digits = name.find_last_not_of("0123456789") + 1;
    return std::make_pair(name.substr(0, digits), name.substr(digits).size());
  };
  const auto [a_stem, a_digits] = split(a);
  const auto [b_stem, b_digits] = split(b);
  if (a_stem != b_stem) return a_stem < b_stem;
  // With equal stems the shorter run of digits is taken as the smaller number: ttyS9 has 1 digit
  // and ttyS10 has 2, so ttyS9 comes first, though plain text order would put it last.
  if (a_digits != b_digits) return a_digits < b_digits;
  return a < b;
}

}  // namespace

std::vector<std::string> serial_port_names() {
  std::vector<std::string> names;
  std::set<fs::path> named_stably;
  for (const fs::path& link : folder_names(kStableNames)) {
    std::error_code error;
    const fs::path device = fs::canonical(link, error);
    // A link that does not resolve, such as one whose device is gone, is left out.
    if (error) continue;
    names.push_back(link.string());
    named_stably.insert(device);
  }
  std::vector<std::string> devices;
  for (const fs::path& path : folder_names("/dev")) {
    const std::string name = path.filename().string();
    const bool serial = std::any_of(std::begin(kDevicePrefixes), std::end(kDevicePrefixes),
                                    [&](const char* prefix) { return name.starts_with(prefix); });
    // The set holds resolved paths such as /dev/ttyUSB0, the same form as the paths listed from
    // /dev, so a plain lookup finds them.
    if (serial && !named_stably.contains(path)) devices.push_back(path.string());
  }
  std::sort(devices.begin(), devices.end(), device_order);
  names.insert(names.end(), devices.begin(), devices.end());
  return names;
}

}  // namespace tqtool::platform
