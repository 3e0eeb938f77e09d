#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/files/durable_file.h"

namespace tqtool {
namespace {

std::error_code last_error() {
  return {errno, std::generic_category()};
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const unsigned chunk =
        bytes.size() > 0x40000000 ? 0x40000000u : static_cast<unsigned>(bytes.size());
    const int moved = _write(fd, bytes.data(), chunk);
    if (moved <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(moved));
  }
  return true;
}

}  // namespace

std::error_code write_new_file_durably(const std::filesystem::path& path,
                                       std::span<const std::uint8_t> bytes) {
  const int fd =
      _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return last_error();
  std::error_code error;
  // _commit hands the file's buffers to the disk (FlushFileBuffers).
  if (!write_all(fd, bytes) || _commit(fd) != 0) error = last_error();
  if (_close(fd) != 0 && !error) error = last_error();
  if (error) _wunlink(path.c_str());
  return error;
}

std::error_code sync_folder(const std::filesystem::path&) {
  // Windows keeps a folder's names with the file system's own journal; there
  // is no flush of a folder to ask for.
  return {};
}

std::error_code write_into_existing(const std::filesystem::path& path,
                                    std::span<const std::uint8_t> bytes) {
  const int fd = _wopen(path.c_str(), _O_WRONLY | _O_BINARY);
  if (fd < 0) return last_error();
  std::error_code error;
  if (!write_all(fd, bytes)) error = last_error();
  if (_close(fd) != 0 && !error) error = last_error();
  return error;
}

}  // namespace tqtool
