// The fixture of the network end-to-end tests: the simulated reader on a
// pseudo-terminal, ser2net serving that pty on a loopback port, and
// TQ_COM1 naming ser2net's URL, so that port 0 reaches the reader over TCP.
//
// A test can make ser2net die or stop at a chosen moment: when the reader
// has taken a request with a given command code, the fixture sends ser2net
// the signal set in signal_on_request.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "net_e2e/ser2net_process.h"
#include "simulator.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq::testing {

struct SignalOnRequest {
  std::atomic<int> command{-1};  // the request's command code; -1: none
  std::atomic<int> number{0};    // the signal
};

class NetReaderTest : public ::testing::Test {
 protected:
  explicit NetReaderTest(Accepter accepter = Accepter::rfc2217, sim::Options options = {})
      : accepter_(accepter), options_(std::move(options)) {
    options_.log = [this](const std::string& line) { on_sim_log(line); };
  }

  void SetUp() override {
    sim = std::make_unique<sim::Simulator>(options_);
    ASSERT_TRUE(sim->start()) << sim->error();
    ASSERT_TRUE(server.start(accepter_, sim->path())) << server.error();
    url = server.url();
    ASSERT_EQ(setenv("TQ_COM1", url.c_str(), 1), 0);
  }

  void TearDown() override {
    if (dev >= 0) tq_exit(dev);
    dev = -1;
    server.stop();
    if (sim) sim->stop();
    unsetenv("TQ_COM1");
  }

  // Runs f(tq::sim::Reader&) on a station under the simulator's lock.
  template <class F>
  auto reader(F&& f, std::size_t station = 0) {
    return sim->with_reader(std::forward<F>(f), station);
  }

  std::unique_ptr<sim::Simulator> sim;
  Ser2netProcess server;
  std::string url;
  std::int32_t dev = -1;
  SignalOnRequest signal_on_request;

 private:
  // On the simulator's thread: "station N: -> 0xCC name [...]" is a request
  // the reader has taken (and acknowledged).
  void on_sim_log(const std::string& line) {
    const int command = signal_on_request.command.load();
    if (command < 0) return;
    char code[16];
    std::snprintf(code, sizeof code, "-> 0x%02X", static_cast<unsigned>(command & 0xFF));
    if (line.find(code) == std::string::npos) return;
    signal_on_request.command = -1;
    server.signal(signal_on_request.number);
  }

  Accepter accepter_;
  sim::Options options_;
};

}  // namespace tq::testing
