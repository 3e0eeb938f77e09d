// A serial line at a real speed between a host and the simulated reader: a
// pseudo-terminal of its own for the host, and a thread that carries the
// bytes to the reader's pty and back no faster than the baud rate lets them
// travel (a start bit, 8 data bits and a stop bit each), both ways at once as
// on a full-duplex line. A pty alone moves bytes at once, so without this a
// host never waits for the line, and readers that should take turns on the
// processor never have anything to overlap.
#pragma once

#include <cstdint>
#include <string>
#include <thread>

namespace tq::bench {

class PacedLine {
 public:
  PacedLine() = default;
  ~PacedLine();
  PacedLine(const PacedLine&) = delete;
  PacedLine& operator=(const PacedLine&) = delete;

  // Makes the host's pty and opens the reader's at reader_path, both raw, the
  // reader's at `baud` so that its waits allow for the line; false with a
  // reason in error() when that fails.
  bool start(const std::string& reader_path, std::int32_t baud);
  // The path the host opens.
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  void carry();

  std::int64_t byte_ns_ = 0;
  int host_master_ = -1;
  // Held open and never read, so the master does not see a hang-up between
  // hosts, and set raw so the host's bytes are not echoed before it opens.
  int host_slave_ = -1;
  int reader_ = -1;
  int stop_fd_ = -1;
  std::string path_;
  std::string error_;
  std::thread thread_;
};

}  // namespace tq::bench
