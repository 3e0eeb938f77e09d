#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/durable_file.h"

namespace tqtool {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the user's umask, as any new file

std::error_code last_error() {
  return {errno, std::system_category()};
}

// Writes all bytes, going on after a short write or an interrupted call.
bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t moved = ::write(fd, bytes.data(), bytes.size());
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(moved));
  }
  return true;
}

}  // namespace

std::error_code write_new_file_durably(const std::filesystem::path& path,
                                       std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return last_error();
  std::error_code error;
  if (!write_all(fd, bytes) || ::fsync(fd) != 0) error = last_error();
  if (::close(fd) != 0 && !error) error = last_error();
  if (error) ::unlink(path.c_str());
  return error;
}

std::error_code write_into_existing(const std::filesystem::path& path,
                                    std::span<const std::uint8_t> bytes) {
  // O_NONBLOCK only for the opening: a FIFO without a reader fails (ENXIO)
  // instead of waiting; the writes then wait as any write does.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return last_error();
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::error_code error;
  if (!write_all(fd, bytes)) error = last_error();
  if (::close(fd) != 0 && !error) error = last_error();
  return error;
}

std::error_code sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  std::error_code error;
  if (::fsync(fd) != 0) error = last_error();
  ::close(fd);
  return error;
}

}  // namespace tqtool
