#include "tools/support/external_reader.h"

#include <chrono>

namespace tqtool::testing {
namespace {

constexpr auto kLongestWait = std::chrono::seconds(20);

tq::sim::Options with_log(tq::sim::Options options, tq::sim::LogSink sink) {
  options.log = std::move(sink);
  return options;
}

}  // namespace

ExternalReader::ExternalReader(tq::sim::Options options)
    : simulator_(with_log(std::move(options), [this](const std::string& line) { on_log(line); })) {
  started_ = simulator_.start();
}

ExternalReader::~ExternalReader() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (stopper_.joinable()) stopper_.join();
  simulator_.stop();
}

void ExternalReader::on_log(const std::string& line) {
  if (line.find(" -> ") == std::string::npos) return;  // answers and notes
  std::unique_lock lock(mutex_);
  requests_.push_back(line);
  if (!fault_words_.empty() && line.find(fault_words_) != std::string::npos) {
    fault_words_.clear();
    const tq::sim::Fault fault = fault_;
    const int times = fault_times_;
    lock.unlock();
    // The log comes before the reader answers and outside its lock.
    simulator_.with_reader([&](tq::sim::Reader& r) { r.faults().inject(fault, times); });
    lock.lock();
  }
  if (!stop_words_.empty() && line.find(stop_words_) != std::string::npos && --stop_count_ == 0) {
    stop_now_ = true;
    changed_.notify_all();
    // The reader holds this request until the stop is on its way, so the tool
    // cannot run on while the stopping thread waits to be scheduled.
    changed_.wait_for(lock, kLongestWait, [this] { return stop_requested_ || closing_; });
    return;
  }
  changed_.notify_all();
}

void ExternalReader::stop_after(const std::string& words, int count) {
  {
    std::lock_guard lock(mutex_);
    stop_words_ = words;
    stop_count_ = count;
  }
  // The log is written on the reader's own thread, which stop() joins: the
  // stop has to come from another thread.
  stopper_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stop_now_ || closing_; });
    if (!stop_now_) return;
    stop_requested_ = true;
    lock.unlock();
    changed_.notify_all();
    simulator_.stop();
  });
}

void ExternalReader::fault_at(const std::string& words, tq::sim::Fault fault, int times) {
  std::lock_guard lock(mutex_);
  fault_words_ = words;
  fault_ = fault;
  fault_times_ = times;
}

bool ExternalReader::wait_for(const std::string& words) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kLongestWait, [&] {
    for (const std::string& line : requests_) {
      if (line.find(words) != std::string::npos) return true;
    }
    return false;
  });
}

std::vector<std::string> ExternalReader::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace tqtool::testing
