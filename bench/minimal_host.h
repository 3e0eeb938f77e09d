// The least a host can do for one block read over the reader's link: the same
// bytes on the line as the library sends (STX, the stuffed request, DLE ETX;
// DLE for the answer, DLE to accept it), with plain blocking reads and writes
// and nothing else: no time-outs, no retries, no readiness checks. The
// benchmarks measure the library against it, in two forms:
//
//  - one byte a call: each byte written and read on its own, as the link's
//    byte-by-byte deadlines have it;
//  - one write a frame: the request in one write, and each read takes
//    whatever has arrived: the fewest system calls the exchange allows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tq::bench {

enum class HostForm : std::uint8_t { byte_per_call, frame_per_write };

class MinimalHost {
 public:
  explicit MinimalHost(HostForm form) : form_(form) {}
  ~MinimalHost();
  MinimalHost(const MinimalHost&) = delete;
  MinimalHost& operator=(const MinimalHost&) = delete;

  // A serial device in raw mode, blocking; input is thrown away before each
  // request as the library's purge does.
  bool open_device(const std::string& path);
  // A raw TCP connection to 127.0.0.1:port (a ser2net tcp accepter), Nagle
  // off, blocking. TCP has no purge.
  bool open_tcp(int port);
  // One read of a block, command 0x46; false on anything unexpected.
  bool read_block(std::uint8_t block, std::array<std::uint8_t, 16>& data);

 private:
  bool put(const std::uint8_t* bytes, std::size_t count);
  int get();

  HostForm form_;
  int fd_ = -1;
  bool is_device_ = false;
  std::uint8_t sequence_ = 0;
  std::array<std::uint8_t, 256> input_{};
  std::size_t input_at_ = 0;
  std::size_t input_end_ = 0;
};

}  // namespace tq::bench
