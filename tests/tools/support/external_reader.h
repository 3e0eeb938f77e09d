// A simulated reader in the test's own process, reached by the tool under
// test through --device: the test sees every request in the reader's log,
// can take cards away, and can stop the reader while the tool works, as if
// it had been unplugged.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "simulator.h"

namespace tqtool::testing {

class ExternalReader {
 public:
  explicit ExternalReader(tq::sim::Options options = {});
  ~ExternalReader();
  ExternalReader(const ExternalReader&) = delete;
  ExternalReader& operator=(const ExternalReader&) = delete;

  bool started() const { return started_; }
  const std::string& path() const { return simulator_.path(); }

  // Stops the reader when it sees the `count`th request whose log line holds
  // `words` ("0x46 read"), from a thread of the test's own; the reader holds
  // that request until the stop is under way.
  void stop_after(const std::string& words, int count);
  // Arms a fault for `times` firings when the first request whose log line
  // holds `words` comes, so that it hits that request's own answer.
  void fault_at(const std::string& words, tq::sim::Fault fault, int times);
  // Waits until a request whose log line holds `words` has been seen.
  bool wait_for(const std::string& words);
  // The log lines of the requests seen so far.
  std::vector<std::string> requests() const;

 private:
  void on_log(const std::string& line);

  tq::sim::Simulator simulator_;
  bool started_ = false;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> requests_;
  std::string stop_words_;
  int stop_count_ = 0;
  std::string fault_words_;
  tq::sim::Fault fault_ = tq::sim::Fault::silent;
  int fault_times_ = 0;
  bool stop_now_ = false;        // the request to stop at has come
  bool stop_requested_ = false;  // the stopping thread is about to stop the reader
  bool closing_ = false;
  std::thread stopper_;
};

}  // namespace tqtool::testing
