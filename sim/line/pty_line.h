// The master end of a pseudo-terminal: the simulated reader's side of the
// serial line. Reads one byte at a time, each with the parity the host's end
// had when the byte was read (the pty has no ninth bit: the host's choice of
// mark or space shows only in its termios, CMSPAR and PARODD).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tq::sim {

enum class LineParity : std::uint8_t { none, mark, space };

struct LineByte {
  std::uint8_t value;
  LineParity parity;
};

enum class ReadOutcome : std::uint8_t { byte, timeout, woken };

class PtyLine {
 public:
  PtyLine() = default;
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  // Creates the pty: false with a reason in `error` when that fails.
  bool open(std::string& error);
  const std::string& slave_path() const { return slave_path_; }

  // Waits up to timeout_ms for one byte. While nobody has the slave open the
  // master reads EIO (or polls POLLHUP): that counts as no byte, and the wait
  // goes on in short sleeps rather than spinning.
  ReadOutcome read_byte(int timeout_ms, LineByte& byte, bool return_on_wake);
  // Writes all bytes, or as many as the line takes within a second.
  bool write(std::span<const std::uint8_t> bytes);

  // Wakes a waiting read_byte (from any thread).
  void wake();

  // How long count bytes take on a serial line at the baud rate and parity
  // the host has set; 0 when the rate cannot be read.
  int time_on_line_ms(std::size_t count) const;

 private:
  LineParity parity() const;

  int master_ = -1;
  int wake_fd_ = -1;
  std::string slave_path_;
};

}  // namespace tq::sim
