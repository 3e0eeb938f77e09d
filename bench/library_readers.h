// Readers opened through the library's public interface, each with the card
// in its field made readable (block 4 under the transport key), as a program
// with several readers opens them: tqx_open on each port in turn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tq::bench {

class LibraryReaders {
 public:
  LibraryReaders() = default;
  ~LibraryReaders();
  LibraryReaders(const LibraryReaders&) = delete;
  LibraryReaders& operator=(const LibraryReaders&) = delete;

  // Opens every port that the library lets open; the ones it refuses are
  // counted, and the first refusal's status kept.
  void open(const std::vector<std::string>& ports, std::int32_t baud);
  const std::vector<std::int32_t>& devices() const { return devices_; }
  std::size_t opened() const { return devices_.size(); }
  // 0 when every port opened; else the status of the first that did not
  // (a failed opening, or a card that could not be made readable).
  std::int32_t first_refusal() const { return first_refusal_; }

  // One read of block 4 on reader i.
  bool read(std::size_t i) const;

 private:
  std::vector<std::int32_t> devices_;
  std::int32_t first_refusal_ = 0;
};

// Makes the card behind a port readable through the library and lets the
// port go again, for a host that does not authenticate itself: the reader
// keeps the card authenticated.
bool prepare_for_other_host(const std::string& port, std::int32_t baud);

}  // namespace tq::bench
