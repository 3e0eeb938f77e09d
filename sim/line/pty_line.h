// The master end of a pseudo-terminal: the simulated reader's side of the
// serial line. Each read takes all the bytes that are there and hands them
// out one at a time, each with the parity the host's end had when they were
// read (the pty has no ninth bit: the host's choice of mark or space shows
// only in its termios, CMSPAR and PARODD). A host on an RS-485 bus switches
// parity only after the echo of its address byte, so the bytes of one read
// never straddle a switch.
//
// The line holds the slave end open itself and never reads from it, so the
// master never sees the hang-up of a host that closed its end: between hosts
// the line sleeps until the next one writes, instead of polling a hang-up.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tq::sim {

enum class LineParity : std::uint8_t { none, mark, space };

struct LineByte {
  std::uint8_t value;
  LineParity parity;
};

enum class ReadOutcome : std::uint8_t { byte, timeout, woken };

// A read_byte timeout that never runs out: only a byte or a wake ends it.
inline constexpr int kNoTimeout = -1;

class PtyLine {
 public:
  PtyLine() = default;
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  // Creates the pty: false with a reason in `error` when that fails.
  bool open(std::string& error);
  const std::string& slave_path() const { return slave_path_; }

  // The next byte: one left from the last read, else one from the line
  // within timeout_ms (or kNoTimeout). With return_on_wake a wake() ends the
  // wait; without, it is taken and the wait goes on.
  ReadOutcome read_byte(int timeout_ms, LineByte& byte, bool return_on_wake);
  // The next byte left from the last read, without waiting; false when none is.
  bool buffered_byte(LineByte& byte) {
    if (next_ == end_) return false;
    byte = LineByte{buffer_[next_++], buffer_parity_};
    return true;
  }
  // Writes all bytes, or as many as the line takes within a second.
  bool write(std::span<const std::uint8_t> bytes);

  // Wakes a waiting read_byte (from any thread).
  void wake();

  // How long count bytes take on a serial line at the baud rate and parity
  // the host has set; 0 when the rate cannot be read.
  int time_on_line_ms(std::size_t count) const;

  // How many reads from the line have brought bytes: a new count marks the
  // first byte of a new read.
  std::uint64_t reads() const { return reads_; }
  // How many times read_byte has woken from waiting (from any thread): a
  // line nobody writes to keeps this still.
  std::uint64_t wakeups() const { return wakeups_.load(std::memory_order_relaxed); }

 private:
  LineParity parity() const;
  // One read of what the host has written; false when nothing was there.
  bool fill();
  // Counts the hosts that open and close the slave end; when the last one
  // has closed, lifts the exclusive use it may have asked for (TIOCEXCL),
  // which on a pty would otherwise outlive it while the master stays open
  // and refuse every later opening but root's with EBUSY. The system merges
  // two like events that follow each other unread, so two openings in quick
  // succession may count as one and the claim go early; the host library's
  // own lock still refuses a second opening of the line.
  void follow_openings();

  int master_ = -1;
  int slave_ = -1;
  int wake_fd_ = -1;
  int openings_fd_ = -1;
  int epoll_fd_ = -1;
  int hosts_ = 0;
  std::string slave_path_;
  // The bytes of the last read not yet handed out, and their parity.
  std::array<std::uint8_t, 512> buffer_{};
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  LineParity buffer_parity_ = LineParity::none;
  std::uint64_t reads_ = 0;
  std::atomic<std::uint64_t> wakeups_{0};
};

}  // namespace tq::sim
