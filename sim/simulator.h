// The simulated reader on a pseudo-terminal, for tests and for development
// without the hardware. It owns the master end of a pty and serves the
// reader's side of the frame link on a thread of its own; the host library
// reaches it by setting TQ_COM1 to path() and opening port 0.
//
//   tq::sim::Simulator sim;            // one station, one 1K card, a T=0 card
//   sim.start();
//   setenv("TQ_COM1", sim.path().c_str(), 1);
//   int32_t dev = tq_init(0, 9600);
//   sim.with_reader([](tq::sim::Reader& r) { r.clear_field(); });
//
// Several stations share one line as on an RS-485 bus: the station whose
// address (EEPROM address 3) matches an address byte sent under mark parity
// echoes it and answers the frames that follow; the others stay silent. On a
// point-to-point line (no mark/space parity) the first station answers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "reader/reader.h"

namespace tq::sim {

// Receives one line of the verbose log per request and per answer.
using LogSink = std::function<void(const std::string& line)>;

struct Options {
  std::vector<StationOptions> stations{StationOptions{}};
  LogSink log;  // empty: no log
};

class LinkServer;

class Simulator {
 public:
  explicit Simulator(Options options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Creates the pseudo-terminal and starts serving. False (see error()) when
  // the pty could not be made.
  bool start();
  // Stops serving and closes the pty; also done by the destructor.
  void stop();
  bool running() const { return thread_.joinable(); }
  // The slave path to put into TQ_COM1 (empty before start()).
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }
  // How many times the serving thread has woken from waiting for the line
  // (0 before start()): with no host writing and nothing changed it sleeps.
  std::uint64_t line_wakeups() const;

  // Runs f(Reader&) for one station under the simulator's lock, so a test
  // can look at and change the model while the link serves.
  template <class F>
  auto with_reader(F&& f, std::size_t station = 0) {
    std::unique_lock lock(mutex_);
    Reader& reader = *readers_.at(station);
    if constexpr (std::is_void_v<std::invoke_result_t<F, Reader&>>) {
      std::forward<F>(f)(reader);
      lock.unlock();
      wake();
    } else {
      auto result = std::forward<F>(f)(reader);
      lock.unlock();
      wake();
      return result;
    }
  }

 private:
  void wake();

  std::vector<std::unique_ptr<Reader>> readers_;
  LogSink log_;
  std::mutex mutex_;
  std::unique_ptr<LinkServer> server_;
  std::thread thread_;
  std::string path_;
  std::string error_;
};

}  // namespace tq::sim
