// DEVICENAME: the port and its options, read from the right.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "device_name.h"

namespace tq::pcsc {
namespace {

// One row of the table. For a refused text only valid counts: the test returns before it reads the
// fields after it, so those rows fill them with blanks and zeros.
struct NameCase {
  const char* text;
  bool valid;
  const char* port;
  // 9600 in the accepted rows whose text sets no baud.
  std::int32_t baud;
  int rs485;              // -1: RS-232
  // An explicit poll wins, as 250 does at 19200 baud; without one the rows expect 1000 up to 28800
  // baud and 400 from 38400.
  std::uint32_t poll_ms;  // the period that applies
};

class DeviceNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DeviceNameTest, GivesThePortAndItsOptions) {
  const NameCase& c = GetParam();
  const auto name = parse_device_name(c.text);
  // Fatal, so a text wrongly refused ends the test here and the empty optional is not dereferenced
  // below.
  ASSERT_EQ(name.has_value(), c.valid) << c.text;
  if (!name) return;
  EXPECT_EQ(name->port, c.port);
  EXPECT_EQ(name->baud, c.baud);
  // Tests whether the optional is set, not its value, because address 0 is valid and must stay
  // distinct from RS-232.
  EXPECT_EQ(name->rs485 ? *name->rs485 : -1, c.rs485);
  EXPECT_EQ(poll_period_ms(*name), c.poll_ms);
}

// In "/dev/ttyS1:poll=250:rs485=0:baud=19200" three options come off the right and the port
// remains. A last segment with an equals sign counts as an option even in a path, so "C:/x=y" is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceNameTest,
    ::testing::Values(
        NameCase{"/dev/ttyUSB0", true, "/dev/ttyUSB0", 9600, -1, 1000},
        NameCase{"/dev/ttyUSB0:baud=115200", true, "/dev/ttyUSB0", 115200, -1, 400},
        NameCase{"/dev/ttyUSB0:baud=38400", true, "/dev/ttyUSB0", 38400, -1, 400},
        NameCase{"/dev/ttyUSB0:baud=28800", true, "/dev/ttyUSB0", 28800, -1, 1000},
        // The port keeps its own colons: only trailing key=value segments are options.
        NameCase{"rfc2217://127.0.0.1:7000:baud=115200", true, "rfc2217://127.0.0.1:7000", 115200,
                 -1, 400},
        NameCase{"socket://[::1]:7000", true, "socket://[::1]:7000", 9600, -1, 1000},
        NameCase{"/dev/ttyS1:rs485=5:poll=250", true, "/dev/ttyS1", 9600, 5, 250},
        NameCase{"/dev/ttyS1:poll=250:rs485=0:baud=19200", true, "/dev/ttyS1", 19200, 0, 250},
        // Repeated: the rightmost counts.
        NameCase{"/dev/ttyS1:baud=9600:baud=57600", true, "/dev/ttyS1", 57600, -1, 400},
        NameCase{"\"/tmp/sim 0:baud=19200\"", true, "/tmp/sim 0", 19200, -1, 1000},
        NameCase{"C:/x=y", false, "", 0, -1, 0},  // unknown option x
        NameCase{"/dev/ttyS1:baud=12345", false, "", 0, -1, 0},
        NameCase{"/dev/ttyS1:baud=", false, "", 0, -1, 0},
        NameCase{"/dev/ttyS1:baud=9600x", false, "", 0, -1, 0},
        NameCase{"/dev/ttyS1:rs485=256", false, "", 0, -1, 0},
        NameCase{"/dev/ttyS1:rs485=-1", false, "", 0, -1, 0},
        NameCase{"/dev/ttyS1:poll=10", false, "", 0, -1, 0},
        NameCase{"/dev/ttyS1:poll=99999999999", false, "", 0, -1, 0},
        NameCase{"/dev/ttyS1:speed=9600", false, "", 0, -1, 0},
        NameCase{":baud=9600", false, "", 0, -1, 0}, NameCase{"", false, "", 0, -1, 0}));

}  // namespace
}  // namespace tq::pcsc
