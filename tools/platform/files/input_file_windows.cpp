/*
 * Reads a named file or standard input through C streams, with one byte of room beyond the limit
 * to notice a file that is too large.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/files/input_file.h"

namespace tqtool {
namespace {

InputFile read_bounded(std::FILE* file, const std::string& path, std::size_t most_bytes) {
  InputFile input;
  input.bytes.resize(most_bytes + 1);
  const std::size_t got = std::fread(input.bytes.data(), 1, input.bytes.size(), file);
  // Tested before the size, since fread returns a short count both at the end and after an error.
  if (std::ferror(file)) {
    input.error = "cannot read " + path;
    input.bytes.clear();
  } else if (got > most_bytes) {
    input.error = path + " holds more than " + std::to_string(most_bytes) + " bytes";
    input.too_large = true;
    input.bytes.clear();
  } else {
    input.bytes.resize(got);
  }
  return input;
}

}  // namespace

InputFile read_input_file(const std::string& path, std::size_t most_bytes) {
  if (path == "-") return read_bounded(stdin, "standard input", most_bytes);
  std::error_code error;
  // With an error code this call does not throw; a missing path gives false, and fopen then
  // supplies the reason.
  if (std::filesystem::is_directory(path, error)) {
    InputFile input;
    input.error = path + " is a folder, not a file";
    return input;
  }
  // Binary mode keeps line ends and a Ctrl-Z byte in the data as they are.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    InputFile input;
    input.error = "cannot open " + path + ": " + std::strerror(errno);
    return input;
  }
  InputFile input = read_bounded(file, path, most_bytes);
  std::fclose(file);
  return input;
}

}  // namespace tqtool
