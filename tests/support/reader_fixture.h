// The fixture every family's unit tests start from: a scripted reader on the
// fake port of port number 0 (device handle 80), already open on an RS-232
// link, with the link state as at load and the virtual clock at 0.
#pragma once

#include <gtest/gtest.h>

#include "link/frame/frame_link.h"
#include "link/session.h"
#include "support/fake_platform.h"
#include "support/link_state_access.h"
#include "support/scripted_reader.h"

namespace tq::testing {

class ReaderTest : public ::testing::Test {
 protected:
  static constexpr std::int32_t dev = 80;

  ReaderTest() : port(platform.port(0)), reader(port) {
    reset_link_state();
    use_platform(&platform);
    port.open = true;
    store_port(0, &port);
  }

  ~ReaderTest() override {
    for (int number = 0; number < kPortCount; ++number) clear_port(number);
    use_platform(nullptr);
    reset_link_state();
  }

  void TearDown() override {
    for (const std::string& text : reader.unexpected()) ADD_FAILURE() << "reader got " << text;
  }

  std::uint32_t now() const { return platform.clock.now(); }

  // The frame link on device 80, each call in a session of its own as an
  // export would hold it.
  std::int16_t send_frame(std::uint8_t command, std::span<const std::uint8_t> payload) {
    Session session(dev);
    return tq::send_frame(session, command, payload);
  }
  std::int16_t receive_frame(std::span<std::uint8_t> dest, std::size_t* received = nullptr,
                             AnswerStart start = AnswerStart::after_stx) {
    Session session(dev);
    return tq::receive_frame(session, dest, received, start);
  }

  // The single request the reader received; fails the test if there is not
  // exactly one.
  const Request& only_request() {
    EXPECT_EQ(reader.requests().size(), 1u);
    static const Request none;
    return reader.requests().empty() ? none : reader.requests().front();
  }

  FakePlatform platform;
  FakePort& port;
  ScriptedReader reader;
};

}  // namespace tq::testing
