// After a port failure the caller finds the system's reason where it looks
// for it (errno, and the library's own record for the calling thread), and
// the line trace names it.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "link/frame/line_trace.h"
#include "support/link_state_access.h"
#include "support/reader_fixture.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq::testing {
namespace {

class SystemErrorTest : public ReaderTest {};

// The calling thread's record, code and words.
struct Kept {
  std::int32_t code;
  std::string text;
  bool operator==(const Kept&) const = default;
};

Kept kept() {
  std::array<char, TQX_ERROR_TEXT_SIZE> text{};
  EXPECT_EQ(tqx_last_error_text(text.data(), static_cast<std::uint16_t>(text.size())), TQ_OK);
  return {tqx_last_error_code(), text.data()};
}

Kept reason(int code) {
  return {code, std::strerror(code)};
}

void PrintTo(const Kept& k, std::ostream* out) {
  *out << k.code << " \"" << k.text << "\"";
}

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
    EXPECT_EQ(kept(), reason(c.system_error)) << c.name;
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

TEST_F(SystemErrorTest, EachOpeningKeepsItsReasonOrNoneForTheThread) {
  // Port 0 is open as device 80 already; port 3 has a reader that never answers.
  ScriptedReader silent(platform.port(3));
  const auto missing = [] { return tqx_open("/dev/nothing-here", 9600); };
  const auto in_use = [] { return tq_init(0, 9600); };
  struct Case {
    const char* name;
    std::int32_t (*open)();
    std::int32_t result;
    int system_error;  // also errno's value afterwards
  };
  const Case cases[] = {
      {"no such device", missing, TQ_ERR_OPEN, ENOENT},
      {"held under this handle already", in_use, TQ_ERR_IN_USE, EBUSY},
      // The port opened: nothing of the system's stands behind the failure.
      {"the reader does not answer", [] { return tqx_open("fake:3", 9600); }, TQ_ERR_OPEN, 0},
  };
  for (const Case& c : cases) {
    // Whatever an earlier failure left is replaced.
    const std::int32_t earlier = c.system_error == ENOENT ? in_use() : missing();
    ASSERT_LT(earlier, 0) << c.name;
    ASSERT_NE(tqx_last_error_code(), c.system_error) << c.name;

    EXPECT_EQ(c.open(), c.result) << c.name;
    EXPECT_EQ(errno, c.system_error) << c.name;
    EXPECT_EQ(kept(), (c.system_error != 0 ? reason(c.system_error) : Kept{0, ""})) << c.name;
  }
}

TEST_F(SystemErrorTest, ACallWithoutAPortFailureKeepsNoReason) {
  ASSERT_EQ(tqx_open("/dev/nothing-here", 9600), TQ_ERR_OPEN);
  ASSERT_EQ(kept(), reason(ENOENT));

  // The reader refuses (status 1, no card): the port did not fail.
  reader.answer(1);
  std::array<std::uint8_t, 16> data{};
  EXPECT_EQ(tq_read(dev, 4, data.data()), 1);
  EXPECT_EQ(kept(), (Kept{0, ""}));

  port.fail_writes = true;
  port.system_code = EIO;
  EXPECT_EQ(tq_read(dev, 4, data.data()), TQ_ERR_WRITE);
  EXPECT_EQ(kept(), reason(EIO));

  // A call that succeeds leaves no reason behind it either.
  port.fail_writes = false;
  port.system_code = 0;
  reader.answer(0, std::vector<std::uint8_t>(16, 0x5A));
  EXPECT_EQ(tq_read(dev, 4, data.data()), TQ_OK);
  EXPECT_EQ(kept(), (Kept{0, ""}));
}

TEST_F(SystemErrorTest, EachThreadKeepsItsOwnReason) {
  ASSERT_EQ(tqx_open("/dev/nothing-here", 9600), TQ_ERR_OPEN);
  Kept before_any_call{-1, "not read"};
  Kept after_its_failure{-1, "not read"};
  std::thread other([&] {
    before_any_call = kept();
    EXPECT_EQ(tq_init(0, 9600), TQ_ERR_IN_USE);
    after_its_failure = kept();
  });
  other.join();
  EXPECT_EQ(before_any_call, (Kept{0, ""}));
  EXPECT_EQ(after_its_failure, reason(EBUSY));
  EXPECT_EQ(kept(), reason(ENOENT));
}

TEST_F(SystemErrorTest, TheWordsNeedTheDocumentedRoom) {
  ASSERT_EQ(tqx_open("/dev/nothing-here", 9600), TQ_ERR_OPEN);
  std::array<char, TQX_ERROR_TEXT_SIZE> text{};
  text.fill('x');
  EXPECT_EQ(tqx_last_error_text(nullptr, TQX_ERROR_TEXT_SIZE), TQ_ERR_PARAM);
  EXPECT_EQ(tqx_last_error_text(text.data(), TQX_ERROR_TEXT_SIZE - 1), TQ_ERR_PARAM);
  EXPECT_EQ(text.front(), 'x');  // nothing written
  EXPECT_EQ(tqx_last_error_text(text.data(), TQX_ERROR_TEXT_SIZE), TQ_OK);
  EXPECT_STREQ(text.data(), std::strerror(ENOENT));
}

}  // namespace
}  // namespace tq::testing
