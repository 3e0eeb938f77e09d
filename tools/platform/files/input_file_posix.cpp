/*
 * Reads a named file or standard input into memory up to a limit. A named file is opened first and
 * judged through its descriptor, so the kind checked belongs to the very file that is read.
 * Standard input skips that check and goes straight to the bounded read.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/input_file.h"

namespace tqtool {
namespace {

std::string kind_error(const std::string& path, mode_t mode) {
  if (S_ISDIR(mode)) return path + " is a folder, not a file";
  if (S_ISBLK(mode)) return path + " is a block device, not a file";
  if (S_ISSOCK(mode)) return path + " is a socket, not a file";
  // An empty text means the kind is accepted, and the caller goes on to read.
  return {};
}

// Reads until the end or one byte past the most size.
InputFile read_bounded(int fd, const std::string& path, std::size_t most_bytes) {
  InputFile input;
  // The extra byte tells a full file from one too large: with a limit of 4, getting 4 bytes is
  // accepted and getting 5 is an error. The whole buffer is taken at once, whatever the file's
  // size.
  input.bytes.resize(most_bytes + 1);
  std::size_t got = 0;
  while (got < input.bytes.size()) {
    const ssize_t n = ::read(fd, input.bytes.data() + got, input.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      input.error = "cannot read " + path + ": " + std::strerror(errno);
      input.bytes.clear();
      return input;
    }
    // A pipe may hand over its data in pieces, so only 0 marks the end, not a short read.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > most_bytes) {
    input.error = path + " holds more than " + std::to_string(most_bytes) + " bytes";
    input.too_large = true;
    input.bytes.clear();
    return input;
  }
  input.bytes.resize(got);
  return input;
}

}  // namespace

InputFile read_input_file(const std::string& path, std::size_t most_bytes) {
  if (path == "-") return read_bounded(STDIN_FILENO, "standard input", most_bytes);
  // Without O_NONBLOCK, opening a FIFO that no program writes waits forever;
  // the reads that follow wait again, for data or the writer's end.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    InputFile input;
    // A folder can often be opened for reading, so kind_error tests for it again.
    input.error = errno == EISDIR ? path + " is a folder, not a file"
                                  : "cannot open " + path + ": " + std::strerror(errno);
    return input;
  }
  struct stat info {};
  InputFile input;
  if (::fstat(fd, &info) != 0) {
    input.error = "cannot look at " + path + ": " + std::strerror(errno);
  } else {
    input.error = kind_error(path, info.st_mode);
  }
  if (input.error.empty()) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    input = read_bounded(fd, path, most_bytes);
  }
  ::close(fd);
  return input;
}

}  // namespace tqtool
