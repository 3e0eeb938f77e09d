// The POSIX serial port on a real pseudo-terminal: device names, exclusive
// use, line settings as the other end sees them, and the time-out model.
// Time-outs are shortened so the few real waits here stay in milliseconds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>

#include "link/device_table.h"
#include "link/serial_port.h"

namespace tq {
namespace {

class PtyPortTest : public ::testing::Test {
 protected:
  PtyPortTest() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    grantpt(master_);
    unlockpt(master_);
    slave_path_ = ptsname(master_);
    // Port 4 is named through the environment; no test opens a default name.
    setenv("TQ_COM5", slave_path_.c_str(), 1);
  }

  ~PtyPortTest() override {
    if (port_ != nullptr) port_->close();
    unsetenv("TQ_COM5");
    close(master_);
  }

  static std::unique_ptr<SerialPort> open_named(const std::string& name, OpenError& error) {
    return system_platform().open_port(name, {}, error);
  }
  // Port number 4, by the name the platform gives it (TQ_COM5).
  static std::unique_ptr<SerialPort> open_port4(OpenError& error) {
    return open_named(system_platform().port_name(4), error);
  }

  void open_or_fail() {
    OpenError error = OpenError::none;
    port_ = open_port4(error);
    ASSERT_NE(port_, nullptr);
    LineSettings settings;
    ASSERT_TRUE(port_->read_settings(settings));
    ASSERT_TRUE(port_->apply_settings(settings));
  }

  termios slave_settings() const {
    termios tio{};
    tcgetattr(master_, &tio);  // a master reads its slave's settings
    return tio;
  }

  int master_ = -1;
  std::string slave_path_;
  std::unique_ptr<SerialPort> port_;
};

TEST_F(PtyPortTest, SecondOpeningIsRefusedUntilTheFirstCloses) {
  OpenError error = OpenError::none;
  port_ = open_port4(error);
  ASSERT_NE(port_, nullptr);

  EXPECT_EQ(open_port4(error), nullptr);
  EXPECT_EQ(error, OpenError::in_use);

  // The same device by its own path is held as well.
  EXPECT_EQ(open_named(slave_path_, error), nullptr);
  EXPECT_EQ(error, OpenError::in_use);
  EXPECT_EQ(errno, EBUSY);

  ASSERT_TRUE(port_->close());
  port_ = open_port4(error);
  EXPECT_NE(port_, nullptr);
}

TEST_F(PtyPortTest, MissingDeviceIsAFailureNotARefusal) {
  setenv("TQ_COM5", "/nonexistent/tty", 1);
  OpenError error = OpenError::none;

  EXPECT_EQ(open_port4(error), nullptr);
  EXPECT_EQ(error, OpenError::failed);
}

TEST_F(PtyPortTest, StickParityShowsOnTheOtherEnd) {
  open_or_fail();
  LineSettings settings{28800, Parity::mark};

  ASSERT_TRUE(port_->apply_settings(settings));
  termios tio = slave_settings();
  EXPECT_TRUE(tio.c_cflag & CMSPAR);
  EXPECT_TRUE(tio.c_cflag & PARODD);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(tio.c_lflag & ICANON);

  settings.parity = Parity::space;
  ASSERT_TRUE(port_->apply_settings(settings));
  tio = slave_settings();
  EXPECT_TRUE(tio.c_cflag & CMSPAR);
  EXPECT_FALSE(tio.c_cflag & PARODD);

  // Mark again on a port already in mark is judged by what is in force.
  settings.parity = Parity::mark;
  ASSERT_TRUE(port_->apply_settings(settings));
  ASSERT_TRUE(port_->apply_settings(settings));

  LineSettings back;
  ASSERT_TRUE(port_->read_settings(back));
  EXPECT_EQ(back.baud, 28800);
  EXPECT_EQ(back.parity, Parity::mark);
}

TEST_F(PtyPortTest, ReadReturnsWhatCameWhenTheLineFallsSilent) {
  open_or_fail();
  // The gap between bytes ends this read: the total time-out is far away, so
  // a read that waited for it would not come back before the test's own.
  port_->set_timeouts({30, 60000, 60000, 30, 30});
  const std::array<std::uint8_t, 2> sent{0x10, 0x02};
  ASSERT_EQ(write(master_, sent.data(), sent.size()), 2);

  std::array<std::uint8_t, 8> got{};
  EXPECT_EQ(port_->read(got), 2);

  EXPECT_EQ(got[0], 0x10);
  EXPECT_EQ(got[1], 0x02);
}

TEST_F(PtyPortTest, SilentReadEndsAfterTheTotalTimeOutWithNothing) {
  open_or_fail();
  port_->set_timeouts({20, 20, 20, 20, 20});
  std::array<std::uint8_t, 1> got{};

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port_->read(got), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
}

// What the master end has to read right now.
std::size_t waiting_at(int fd) {
  int count = 0;
  return ioctl(fd, FIONREAD, &count) == 0 ? static_cast<std::size_t>(count) : 0;
}

TEST_F(PtyPortTest, AWriteRunLeavesInOneGoWhenHandedOver) {
  open_or_fail();
  port_->set_timeouts({20, 20, 20, 20, 20});
  const std::array<std::uint8_t, 3> request{0x02, 0x10, 0x03};
  for (std::uint8_t byte : request) ASSERT_EQ(port_->write({&byte, 1}), 1);
  EXPECT_EQ(waiting_at(master_), 0u);  // gathered, not yet sent
  ASSERT_EQ(port_->send_pending(), 0);
  std::array<std::uint8_t, 3> at_master{};
  ASSERT_EQ(read(master_, at_master.data(), at_master.size()), 3);
  EXPECT_EQ(at_master, request);
}

TEST_F(PtyPortTest, AReadSendsTheRunFirstAndTakesABurstWhole) {
  open_or_fail();
  port_->set_timeouts({20, 20, 20, 20, 20});
  const std::uint8_t stx = 0x02;
  ASSERT_EQ(port_->write({&stx, 1}), 1);
  const std::array<std::uint8_t, 4> burst{0x10, 0x02, 0x10, 0x10};
  ASSERT_EQ(write(master_, burst.data(), burst.size()), 4);
  // Each one-byte read is served from what the first read took.
  for (std::uint8_t expected : burst) {
    std::uint8_t got = 0;
    ASSERT_EQ(port_->read({&got, 1}), 1);
    EXPECT_EQ(got, expected);
  }
  std::uint8_t at_master = 0;
  ASSERT_EQ(read(master_, &at_master, 1), 1);
  EXPECT_EQ(at_master, stx);
}

TEST_F(PtyPortTest, WrittenBytesArriveAndPurgeDropsStaleInput) {
  open_or_fail();
  port_->set_timeouts({20, 20, 20, 20, 20});
  const std::array<std::uint8_t, 3> request{0x02, 0x10, 0x03};
  ASSERT_EQ(port_->write(request), 3);
  ASSERT_EQ(port_->send_pending(), 0);
  std::array<std::uint8_t, 3> at_master{};
  ASSERT_EQ(read(master_, at_master.data(), at_master.size()), 3);
  EXPECT_EQ(at_master, request);

  const std::uint8_t stale = 0x55;
  ASSERT_EQ(write(master_, &stale, 1), 1);
  usleep(20000);
  port_->purge();
  std::array<std::uint8_t, 1> got{};
  EXPECT_EQ(port_->read(got), 0);
}

TEST_F(PtyPortTest, HangUpOfTheOtherEndIsAReadFailure) {
  open_or_fail();
  port_->set_timeouts({20, 20, 20, 20, 20});
  close(master_);
  master_ = -1;

  std::array<std::uint8_t, 1> got{};
  EXPECT_EQ(port_->read(got), -1);
}

}  // namespace
}  // namespace tq
