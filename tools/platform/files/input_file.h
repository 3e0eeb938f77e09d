// Reading an input file the user names (an image, EEPROM data, a script)
// with a known most size: a folder, a socket or a block device is refused,
// a FIFO without a writer does not hang the opening, and an endless source
// (/dev/zero) is read only one byte past the most size. One file per system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tqtool {

struct InputFile {
  std::vector<std::uint8_t> bytes;  // at most the most size
  // Empty on success; otherwise a sentence without its closing full stop:
  // "cannot open X: ...", "X is a folder, not a file", "X holds more than N bytes".
  std::string error;
  bool too_large = false;  // the error is that it holds more than the most size
};

// Reads `path` ("-" is standard input) whole when it holds at most
// `most_bytes` bytes. Plain files, pipes, FIFOs and character devices are
// read; a folder or any other kind of file is an error.
InputFile read_input_file(const std::string& path, std::size_t most_bytes);

}  // namespace tqtool
