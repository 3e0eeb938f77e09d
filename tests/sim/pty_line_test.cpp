// The simulated reader's pty between hosts and within a burst: it sleeps
// while nobody writes (also after a host closed its end), serves the next
// host that opens the line, lets no exclusive use outlive the host that
// took it, and serves every byte of a request that arrives in one write.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "sim/raw_host.h"
#include "simulator.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq::sim {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kDle = 0x10;
constexpr tcflag_t kMark = PARENB | CMSPAR | PARODD;
constexpr tcflag_t kSpace = PARENB | CMSPAR;

// How often the serving thread wakes in 300 ms while nothing happens. A line
// polled every 5 ms, or an idle loop every 50 ms, wakes 60 or 6 times.
std::uint64_t wakeups_while_idle(const Simulator& sim) {
  std::this_thread::sleep_for(50ms);  // the end of what came before
  const std::uint64_t before = sim.line_wakeups();
  std::this_thread::sleep_for(300ms);
  return sim.line_wakeups() - before;
}

// One library host: opens the line, has the reader configured, closes.
void serve_one_host(const Simulator& sim) {
  const std::int32_t dev = tqx_open(sim.path().c_str(), 9600);
  ASSERT_GE(dev, 80);
  EXPECT_EQ(tq_config(dev, 0, 0), TQ_OK);
  EXPECT_EQ(tq_exit(dev), TQ_OK);
}

TEST(PtyLineHosts, LineSleepsWhileNobodyWritesAndServesEachHostThatOpensIt) {
  Simulator sim;
  ASSERT_TRUE(sim.start()) << sim.error();
  EXPECT_LE(wakeups_while_idle(sim), 2u) << "before any host";
  serve_one_host(sim);
  EXPECT_LE(wakeups_while_idle(sim), 2u) << "after a host closed its end";
  serve_one_host(sim);
  {
    // A host that leaves at once: the reader's DLE to its STX stays unread.
    RawHost leaving(sim.path(), 9600);
    ASSERT_TRUE(leaving.ready());
    leaving.send({kStx});
  }
  serve_one_host(sim);
  EXPECT_LE(wakeups_while_idle(sim), 2u) << "after a host left an exchange half done";
}

TEST(PtyLineHosts, ASecondOpeningIsRefusedWhileTheFirstHolds) {
  Simulator sim;
  ASSERT_TRUE(sim.start()) << sim.error();
  const std::int32_t dev = tqx_open(sim.path().c_str(), 9600);
  ASSERT_GE(dev, 80);
  EXPECT_EQ(tqx_open(sim.path().c_str(), 9600), TQ_ERR_IN_USE);
  EXPECT_EQ(tq_exit(dev), TQ_OK);
  serve_one_host(sim);
}

// Whether the terminal at path is in exclusive use, as one more opening sees
// it: -1 when that opening is refused (it is, to all but root).
int exclusive_use(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == EBUSY ? -1 : -2;
  int flag = -2;
  if (ioctl(fd, TIOCGEXCL, &flag) != 0) flag = -2;
  ::close(fd);
  return flag;
}

TEST(PtyLineHosts, ExclusiveUseEndsWhenItsHostCloses) {
  Simulator sim;
  ASSERT_TRUE(sim.start()) << sim.error();
  {
    RawHost host(sim.path(), 9600);
    ASSERT_TRUE(host.ready());
    ASSERT_EQ(ioctl(host.fd(), TIOCEXCL), 0);
    std::this_thread::sleep_for(50ms);
    int flag = 0;
    ASSERT_EQ(ioctl(host.fd(), TIOCGEXCL, &flag), 0);
    EXPECT_EQ(flag, 1) << "the reader lifted the claim of a host that still holds the line";
  }
  // The reader lifts the claim as soon as it sees the close.
  int seen = exclusive_use(sim.path());
  for (int i = 0; i < 100 && seen != 0; ++i) {
    std::this_thread::sleep_for(10ms);
    seen = exclusive_use(sim.path());
  }
  EXPECT_EQ(seen, 0);
  serve_one_host(sim);
}

// A read of EEPROM cell 3, which holds the station's address: sequence 0,
// command 0x37, payload 03 00 01, check byte 36, then DLE ETX.
const Bytes kReadAddressRequest{kStx, 0x00, 0x37, 0x03, 0x03, 0x00, 0x01, 0x36, kDle, 0x03};

// The answer of station `address` to it: sequence 0, status 0, one byte,
// check byte, DLE ETX.
Bytes address_answer(std::uint8_t address) {
  return {0x00, 0x00, 0x01, address, static_cast<std::uint8_t>(0x01 ^ address), kDle, 0x03};
}

Options two_stations() {
  Options options;
  options.stations = {StationOptions{}, StationOptions{}};
  options.stations[0].address = 0x21;
  options.stations[1].address = 0x22;
  return options;
}

TEST(PtyLineBurst, ARequestWrittenInOneGoIsServedWhole) {
  Simulator sim(two_stations());
  ASSERT_TRUE(sim.start()) << sim.error();
  RawHost host(sim.path(), 115200);
  ASSERT_TRUE(host.ready());
  // Point to point the first station answers.
  host.send(kReadAddressRequest);
  // DLE to the STX, DLE for the request, STX of the answer.
  EXPECT_EQ(host.receive(3), (Bytes{kDle, kDle, kStx}));
  host.send({kDle});
  EXPECT_EQ(host.receive(7), address_answer(0x21));
  host.send({kDle});

  // On the bus: the address byte under mark parity, its echo, then the
  // request in one write under space parity, all of it for that station.
  ASSERT_TRUE(host.set_line(115200, kMark));
  host.send({0x22});
  EXPECT_EQ(host.receive(1), (Bytes{0x22}));
  ASSERT_TRUE(host.set_line(115200, kSpace));
  host.send(kReadAddressRequest);
  EXPECT_EQ(host.receive(3), (Bytes{kDle, kDle, kStx}));
  host.send({kDle});
  EXPECT_EQ(host.receive(7), address_answer(0x22));
  host.send({kDle});
}

}  // namespace
}  // namespace tq::sim
