// The least a host can do for one block read over the reader's link: the same
// bytes on the line as the library sends (STX, the stuffed frame one byte a
// write, DLE ETX; DLE for the answer, read one byte a read, DLE), with plain
// blocking reads and writes and nothing else: no time-outs, no retries, no
// readiness checks. The benchmarks measure the library against it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tq::bench {

class MinimalHost {
 public:
  MinimalHost() = default;
  ~MinimalHost();
  MinimalHost(const MinimalHost&) = delete;
  MinimalHost& operator=(const MinimalHost&) = delete;

  // Opens the device in raw mode, blocking, one byte a read.
  bool open(const std::string& path);
  // One read of a block, command 0x46; false on anything unexpected.
  bool read_block(std::uint8_t block, std::array<std::uint8_t, 16>& data);

 private:
  bool put(std::uint8_t byte);
  int get();

  int fd_ = -1;
  std::uint8_t sequence_ = 0;
};

}  // namespace tq::bench
