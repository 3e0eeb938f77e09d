// After a port failure the caller finds the system's reason where it looks
// for it (errno), and the line trace names it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "link_state_access.h"
#include "line_trace.h"
#include "reader_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

class SystemErrorTest : public ReaderTest {};

TEST_F(SystemErrorTest, EachPortFailureLeavesItsReasonInErrno) {
  struct Case {
    const char* name;
    void (*fault)(FakePort&, ScriptedReader&);
    bool rs485;
    std::int16_t result;
    int system_error;
  };
  const Case cases[] = {
      {"write refused", [](FakePort& p, ScriptedReader&) { p.fail_writes = true; }, false,
       TQ_ERR_WRITE, EIO},
      {"read fails after the request",
       [](FakePort& p, ScriptedReader& r) {
         r.take_request();
         p.fail_reads_after = 3;  // DLE, DLE and the answer's STX, then nothing
       },
       false, TQ_ERR_READ, ENODEV},
      {"nothing taken", [](FakePort& p, ScriptedReader&) { p.writes_take_nothing = true; }, false,
       TQ_ERR_TIMEOUT, ETIMEDOUT},
      {"parity refused", [](FakePort& p, ScriptedReader&) { p.fail_apply_settings = true; }, true,
       TQ_ERR_SET_SETTINGS, EINVAL},
  };
  for (const Case& c : cases) {
    FakePlatform fresh;
    use_platform(&fresh);
    FakePort& line = fresh.port(0);
    line.open = true;
    store_port(0, &line);
    ScriptedReader scripted(line);
    c.fault(line, scripted);
    // The port's own code, unless the failure is a time-out, which has none.
    line.system_code = c.system_error == ETIMEDOUT ? 0 : c.system_error;
    change_link_state([&](LinkState& s) { s.link_mode = c.rs485 ? kLinkRs485 : kLinkRs232; });

    errno = 0;
    std::array<std::uint8_t, 16> data{};
    EXPECT_EQ(tq_read(dev, 4, data.data()), c.result) << c.name;
    EXPECT_EQ(errno, c.system_error) << c.name;
  }
  change_link_state([](LinkState& s) { s.link_mode = kLinkRs232; });
  use_platform(&platform);
  store_port(0, &port);
}

TEST_F(SystemErrorTest, TheTraceNamesTheReason) {
  set_trace(true);
  port.fail_writes = true;
  port.system_code = EIO;

  ::testing::internal::CaptureStderr();
  std::array<std::uint8_t, 16> data{};
  EXPECT_EQ(tq_read(dev, 4, data.data()), TQ_ERR_WRITE);
  const std::string trace = ::testing::internal::GetCapturedStderr();

  const std::string expected = std::string("writing STX failed (-65): ") + std::strerror(EIO) +
                               " (system error " + std::to_string(EIO) + ")";
  EXPECT_NE(trace.find(expected), std::string::npos) << trace;
}

}  // namespace
}  // namespace tq::testing
