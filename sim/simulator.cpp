/*
 * Owns the stations and runs the link server that answers for them on a thread of its own. start
 * opens the line before it creates the thread, and stop ends the thread before it drops the
 * server. The readers outlive both, so their state carries over from one start to the next.
 */
#include "simulator.h"

#include "line/link_server.h"

namespace tq::sim {

Simulator::Simulator(Options options) : log_(std::move(options.log)) {
  for (const StationOptions& station : options.stations) {
    readers_.push_back(std::make_unique<Reader>(station));
  }
}

Simulator::~Simulator() {
  stop();
}

bool Simulator::start() {
  if (running()) return true;
  server_ = std::make_unique<LinkServer>(readers_, mutex_, log_);
  if (!server_->open(error_)) {
    // Dropping the server leaves the simulator as if never started, so start can be tried again.
    server_.reset();
    return false;
  }
  path_ = server_->path();
  thread_ = std::thread([this] { server_->serve(); });
  return true;
}

void Simulator::stop() {
  if (thread_.joinable()) {
    // The thread runs inside server_, so it has to be told to stop and be joined before the reset
    // below destroys that object.
    server_->stop();
    thread_.join();
  }
  server_.reset();
}

std::uint64_t Simulator::line_wakeups() const {
  return server_ ? server_->line_wakeups() : 0;
}

void Simulator::wake() {
  if (server_) server_->wake();
}

}  // namespace tq::sim
