// The driver's entry points called as pcscd calls them, linked into the test
// with the simulated reader in this process behind them: slots, ATRs,
// commands, presence rules, readers side by side, and that no call escapes
// on bad arguments. The opening calls and the clock behind the entry points
// are the test's: the library's own opening, except for a port the test
// holds inside its opening or refuses, and a clock that moves only when the
// test moves it. The built driver is loaded as pcscd loads it, once, to see
// what it shows.
// pcsc-lite's headers first: they declare C functions without C linkage for C++.
extern "C" {
#include <PCSC/reader.h>  // not the simulator's reader.h
#include <ifdhandler.h>
}

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "reader_state.h"
#include "simulator.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr DWORD kPicc = 0x00000;
constexpr DWORD kIcc = 0x00001;

struct Driver {
  RESPONSECODE (*create_by_name)(DWORD, LPSTR) = IFDHCreateChannelByName;
  RESPONSECODE (*create)(DWORD, DWORD) = IFDHCreateChannel;
  RESPONSECODE (*close)(DWORD) = IFDHCloseChannel;
  RESPONSECODE (*get_capabilities)(DWORD, DWORD, PDWORD, PUCHAR) = IFDHGetCapabilities;
  RESPONSECODE(*set_protocol)
  (DWORD, DWORD, UCHAR, UCHAR, UCHAR, UCHAR) = IFDHSetProtocolParameters;
  RESPONSECODE (*power)(DWORD, DWORD, PUCHAR, PDWORD) = IFDHPowerICC;
  RESPONSECODE (*transmit)
  (DWORD, SCARD_IO_HEADER, PUCHAR, DWORD, PUCHAR, PDWORD, PSCARD_IO_HEADER) = IFDHTransmitToICC;
  RESPONSECODE (*control)(DWORD, DWORD, PUCHAR, DWORD, PUCHAR, DWORD, LPDWORD) = IFDHControl;
  RESPONSECODE (*presence)(DWORD) = IFDHICCPresence;
};

Driver& driver() {
  static Driver d;
  return d;
}

// The opening calls and the clock behind the driver. A port named in `held` is kept
// inside its opening until the test lets it go, then refused; a port named in
// `moved_to` opens the port named there instead (a reader plugged back in elsewhere).
class Outside {
 public:
  Outside() : saved_(tq::pcsc::open_calls()) {
    tq::pcsc::open_calls().open = [this](const tq::pcsc::DeviceName& name) { return open(name); };
    tq::pcsc::open_calls().now = [this] {
      return tq::pcsc::Clock::time_point{} + 1h + std::chrono::nanoseconds(clock_ns_.load());
    };
  }
  ~Outside() { tq::pcsc::open_calls() = saved_; }
  Outside(const Outside&) = delete;
  Outside& operator=(const Outside&) = delete;

  void advance(std::chrono::nanoseconds step) { clock_ns_ += step.count(); }

  void hold(const std::string& port) {
    std::lock_guard lock(mutex_);
    held_ = port;
    let_go_ = false;
  }
  // Waits until a held opening has begun; false if none began within a generous bound.
  bool wait_inside() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [this] { return inside_; });
  }
  void let_go() {
    std::lock_guard lock(mutex_);
    let_go_ = true;
    changed_.notify_all();
  }
  void move(const std::string& port, const std::string& to) {
    std::lock_guard lock(mutex_);
    held_.clear();
    moved_from_ = port;
    moved_to_ = to;
  }
  int tries(const std::string& port) {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(tried_.begin(), tried_.end(), port));
  }

 private:
  std::int32_t open(tq::pcsc::DeviceName name) {
    std::unique_lock lock(mutex_);
    tried_.push_back(name.port);
    if (!held_.empty() && name.port == held_) {
      inside_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return let_go_; });
      inside_ = false;
      return -32;
    }
    if (!moved_from_.empty() && name.port == moved_from_) name.port = moved_to_;
    lock.unlock();
    return saved_.open(name);
  }

  tq::pcsc::OpenCalls saved_;
  std::atomic<std::int64_t> clock_ns_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string held_;
  bool inside_ = false;
  bool let_go_ = false;
  std::string moved_from_;
  std::string moved_to_;
  std::vector<std::string> tried_;
};

class EntryPointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    outside = std::make_unique<Outside>();
    sim = std::make_unique<tq::sim::Simulator>();
    ASSERT_TRUE(sim->start()) << sim->error();
    // A short poll period keeps the test's own clock steps short.
    std::string name = sim->path() + ":baud=115200:poll=50";
    ASSERT_EQ(driver().create_by_name(kPicc, name.data()), IFD_SUCCESS);
    opened = true;
  }
  void TearDown() override {
    if (opened) {
      EXPECT_EQ(driver().close(kPicc), IFD_SUCCESS);
    }
    // Readers a failed test left open: closing a reader that is not there is no error.
    for (const DWORD lun : {0x10000, 0x20000}) driver().close(lun);
    if (sim) sim->stop();
    outside.reset();
  }

  Bytes power_up(DWORD lun, RESPONSECODE expected = IFD_SUCCESS) {
    UCHAR atr[MAX_ATR_SIZE];
    DWORD length = sizeof atr;
    EXPECT_EQ(driver().power(lun, IFD_POWER_UP, atr, &length), expected);
    return Bytes(atr, atr + (expected == IFD_SUCCESS ? length : 0));
  }

  Bytes transmit(DWORD lun, Bytes apdu, RESPONSECODE expected = IFD_SUCCESS) {
    UCHAR answer[300];
    DWORD length = sizeof answer;
    SCARD_IO_HEADER pci{SCARD_PROTOCOL_T0, 8};
    EXPECT_EQ(driver().transmit(lun, pci, apdu.data(), static_cast<DWORD>(apdu.size()), answer,
                                &length, nullptr),
              expected);
    return Bytes(answer, answer + length);
  }

  std::size_t requests_seen() {
    return sim->with_reader([](tq::sim::Reader& r) {
      return static_cast<std::size_t>(
          std::count_if(r.exchanges().begin(), r.exchanges().end(),
                        [](const tq::sim::Exchange& e) { return e.command == 0x41; }));
    });
  }

  std::unique_ptr<Outside> outside;
  std::unique_ptr<tq::sim::Simulator> sim;
  bool opened = false;
};

TEST(DriverModuleTest, ShowsPcscdTheTenEntryPointsAndNothingOfItsOwn) {
  void* module = dlopen(TQ_PCSC_DRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  for (const char* name :
       {"IFDHCreateChannelByName", "IFDHCreateChannel", "IFDHCloseChannel", "IFDHGetCapabilities",
        "IFDHSetCapabilities", "IFDHSetProtocolParameters", "IFDHPowerICC", "IFDHTransmitToICC",
        "IFDHControl", "IFDHICCPresence"}) {
    EXPECT_NE(dlsym(module, name), nullptr) << name;
  }
  // tq::pcsc::open_calls(): replaceable here, out of reach inside pcscd.
  EXPECT_EQ(dlsym(module, "_ZN2tq4pcsc10open_callsEv"), nullptr);
  dlclose(module);
}

TEST_F(EntryPointsTest, TwoSlotsAndTheCapabilitiesPcscdAsksFor) {
  UCHAR value[64];
  DWORD length = sizeof value;
  ASSERT_EQ(driver().get_capabilities(kPicc, TAG_IFD_SLOTS_NUMBER, &length, value), IFD_SUCCESS);
  EXPECT_EQ(length, 1u);
  EXPECT_EQ(value[0], 2);
  // Readers run side by side (pcscd then gives each its own lock); the two slots of one
  // reader share its line and take turns (pcscd keeps one lock for both).
  const std::pair<DWORD, UCHAR> threading[] = {{TAG_IFD_THREAD_SAFE, 1},
                                               {TAG_IFD_SLOT_THREAD_SAFE, 0}};
  for (const auto& [tag, expected] : threading) {
    for (const DWORD lun : {kPicc, kIcc}) {
      length = sizeof value;
      ASSERT_EQ(driver().get_capabilities(lun, tag, &length, value), IFD_SUCCESS) << tag;
      EXPECT_EQ(length, 1u) << tag;
      EXPECT_EQ(value[0], expected) << tag;
    }
  }
  length = sizeof value;
  EXPECT_EQ(driver().get_capabilities(kPicc, 0x12345, &length, value), IFD_ERROR_TAG);
  length = 1;
  EXPECT_EQ(driver().get_capabilities(kPicc, SCARD_ATTR_VENDOR_NAME, &length, value),
            IFD_ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(EntryPointsTest, ContactlessCardGetsItsStorageAtrAndAnswersCommands) {
  EXPECT_EQ(driver().presence(kPicc), IFD_ICC_PRESENT);
  const Bytes atr = power_up(kPicc);
  EXPECT_EQ(atr, (Bytes{0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00,
                        0x03, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x6A}));
  EXPECT_EQ(transmit(kPicc, {0xFF, 0xCA, 0x00, 0x00, 0x00}),
            (Bytes{0x11, 0x22, 0x33, 0x44, 0x90, 0x00}));
  EXPECT_EQ(transmit(kPicc, {0xFF, 0x82, 0x00, 0x00, 0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
            (Bytes{0x90, 0x00}));
  EXPECT_EQ(transmit(kPicc, {0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, 0x04, 0x60, 0x00}),
            (Bytes{0x90, 0x00}));
  Bytes fresh(16, 0x00);  // block 4 of a factory-fresh card
  fresh.push_back(0x90);
  fresh.push_back(0x00);
  EXPECT_EQ(transmit(kPicc, {0xFF, 0xB0, 0x00, 0x04, 0x10}), fresh);
  UCHAR atr_out[MAX_ATR_SIZE];
  DWORD length = sizeof atr_out;
  ASSERT_EQ(driver().get_capabilities(kPicc, TAG_IFD_ATR, &length, atr_out), IFD_SUCCESS);
  EXPECT_EQ(Bytes(atr_out, atr_out + length), atr);
}

TEST_F(EntryPointsTest, ContactCardPassesT0CommandsThrough) {
  EXPECT_EQ(driver().presence(kIcc), IFD_ICC_PRESENT);
  const Bytes atr = power_up(kIcc);
  EXPECT_EQ(atr,
            (Bytes{0x3B, 0x69, 0x00, 0x00, 0x54, 0x51, 0x53, 0x49, 0x4D, 0x2D, 0x54, 0x3D, 0x30}));
  EXPECT_EQ(driver().set_protocol(kIcc, SCARD_PROTOCOL_T0, 0, 0, 0, 0), IFD_SUCCESS);
  EXPECT_EQ(driver().set_protocol(kIcc, SCARD_PROTOCOL_T1, 0, 0, 0, 0), IFD_PROTOCOL_NOT_SUPPORTED);
  const Bytes challenge = transmit(kIcc, {0x00, 0x84, 0x00, 0x00, 0x08});
  ASSERT_EQ(challenge.size(), 10u);
  EXPECT_EQ(challenge[8], 0x90);
  EXPECT_EQ(challenge[9], 0x00);
}

TEST_F(EntryPointsTest, NeverPollsTheFieldWhileTheCardIsPowered) {
  power_up(kPicc);
  const std::size_t before = requests_seen();
  sim->with_reader([](tq::sim::Reader& r) { r.clear_field(); });
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(driver().presence(kPicc), IFD_ICC_PRESENT);
    outside->advance(60ms);  // past the poll period each time
  }
  EXPECT_EQ(requests_seen(), before);
  // An APDU learns that the card left; the next poll reports it.
  EXPECT_EQ(transmit(kPicc, {0xFF, 0xB0, 0x00, 0x04, 0x10}), (Bytes{0x64, 0x00}));
  DWORD length = 0;
  EXPECT_EQ(driver().power(kPicc, IFD_POWER_DOWN, nullptr, &length), IFD_SUCCESS);
  EXPECT_EQ(driver().presence(kPicc), IFD_ICC_NOT_PRESENT);
}

TEST_F(EntryPointsTest, PollsAtMostOncePerPeriodWithOneRequestEach) {
  sim->with_reader([](tq::sim::Reader& r) { r.clear_field(); });
  const std::size_t before = requests_seen();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(driver().presence(kPicc), IFD_ICC_NOT_PRESENT);
  EXPECT_EQ(requests_seen(), before + 1);
  outside->advance(60ms);
  EXPECT_EQ(driver().presence(kPicc), IFD_ICC_NOT_PRESENT);
  EXPECT_EQ(requests_seen(), before + 2);
}

TEST_F(EntryPointsTest, AReaderThatStopsAnsweringIsReportedAndNotRetriedAtOnce) {
  const std::string port = sim->path();
  sim->stop();
  outside->advance(60ms);
  EXPECT_EQ(driver().presence(kPicc), IFD_COMMUNICATION_ERROR);
  // Within the back-off the driver does not touch the line again, nor tries to reopen it.
  EXPECT_EQ(driver().presence(kPicc), IFD_COMMUNICATION_ERROR);
  EXPECT_EQ(driver().presence(kIcc), IFD_COMMUNICATION_ERROR);
  EXPECT_EQ(power_up(kPicc, IFD_COMMUNICATION_ERROR), Bytes{});
  EXPECT_EQ(outside->tries(port), 1);  // the opening of the fixture
}

TEST_F(EntryPointsTest, ADeadReadersReopeningHoldsNoOtherReaderAndItIsBackWithinFiveSeconds) {
  tq::sim::Simulator dying;
  ASSERT_TRUE(dying.start()) << dying.error();
  // Started first, so that it cannot take the dead reader's pseudo-terminal number.
  tq::sim::Simulator third;
  ASSERT_TRUE(third.start()) << third.error();
  const std::string port = dying.path();
  std::string name = port + ":baud=115200";
  ASSERT_EQ(driver().create_by_name(0x10000, name.data()), IFD_SUCCESS);
  dying.stop();
  EXPECT_EQ(driver().presence(0x10000), IFD_COMMUNICATION_ERROR);

  // Past any back-off, the next poll of the dead reader tries its port, and that opening
  // takes as long as the test wants.
  outside->hold(port);
  outside->advance(10s);
  RESPONSECODE dead_answer = IFD_SUCCESS;
  std::thread dead([&] { dead_answer = driver().presence(0x10001); });
  ASSERT_TRUE(outside->wait_inside());

  // Meanwhile the healthy reader answers on both slots, and readers come and go.
  auto healthy = std::async(std::launch::async, [&] {
    std::vector<std::string> faults;
    const auto expect = [&faults](bool ok, const char* what) {
      if (!ok) faults.emplace_back(what);
    };
    expect(driver().presence(kPicc) == IFD_ICC_PRESENT, "presence");
    expect(power_up(kPicc).size() == 20, "contactless power-up");
    expect(transmit(kPicc, {0xFF, 0xCA, 0x00, 0x00, 0x00}) ==
               Bytes({0x11, 0x22, 0x33, 0x44, 0x90, 0x00}),
           "serial");
    expect(!power_up(kIcc).empty(), "contact power-up");
    const Bytes challenge = transmit(kIcc, {0x00, 0x84, 0x00, 0x00, 0x08});
    expect(challenge.size() == 10 && challenge[8] == 0x90, "challenge");
    UCHAR value[8];
    DWORD length = sizeof value;
    expect(driver().get_capabilities(kPicc, TAG_IFD_ATR, &length, value) ==
               IFD_ERROR_INSUFFICIENT_BUFFER,
           "capabilities");
    std::string third_name = third.path() + ":baud=115200";
    expect(driver().create_by_name(0x20000, third_name.data()) == IFD_SUCCESS, "create");
    expect(driver().presence(0x20000) == IFD_ICC_PRESENT, "presence of a new reader");
    expect(driver().close(0x20000) == IFD_SUCCESS, "close");
    return faults;
  });
  // Only a driver that holds something shared across the opening runs into this bound.
  const bool finished = healthy.wait_for(10s) == std::future_status::ready;
  outside->let_go();
  dead.join();
  ASSERT_TRUE(finished) << "the healthy reader waited for the dead one's reopening";
  EXPECT_EQ(healthy.get(), std::vector<std::string>{});
  EXPECT_EQ(dead_answer, IFD_COMMUNICATION_ERROR);
  third.stop();

  // Gone for a minute of pcscd's polls, every 400 ms (its port refused at once now), then
  // plugged back in (a new pseudo-terminal stands for the old port): present again
  // within five seconds.
  for (int poll = 0; poll < 150; ++poll) {
    EXPECT_EQ(driver().presence(0x10000), IFD_COMMUNICATION_ERROR);
    outside->advance(400ms);
  }
  EXPECT_LE(outside->tries(port), 60);  // not at every poll
  tq::sim::Simulator back;
  ASSERT_TRUE(back.start()) << back.error();
  outside->move(port, back.path());
  std::chrono::milliseconds waited{0};
  while (driver().presence(0x10000) != IFD_ICC_PRESENT && waited < 10s) {
    outside->advance(400ms);
    waited += 400ms;
  }
  EXPECT_LE(waited, 5s);
  EXPECT_EQ(power_up(0x10000).size(), 20u);
  EXPECT_EQ(transmit(0x10000, {0xFF, 0xCA, 0x00, 0x00, 0x00}),
            (Bytes{0x11, 0x22, 0x33, 0x44, 0x90, 0x00}));
  EXPECT_EQ(driver().close(0x10000), IFD_SUCCESS);
}

TEST_F(EntryPointsTest, ChannelNOpensPortNMinusOneAsTqInitDoes) {
  // Port 2 is named by TQ_COM3, as for tq_init(2, ...).
  ASSERT_EQ(setenv("TQ_COM3", sim->path().c_str(), 1), 0);
  EXPECT_EQ(driver().create(0x20000, 0), IFD_COMMUNICATION_ERROR);
  EXPECT_EQ(driver().create(0x20000, 21), IFD_COMMUNICATION_ERROR);
  // The simulator's port is taken by the reader of the fixture: a second opening is refused.
  EXPECT_EQ(driver().create(0x20000, 3), IFD_COMMUNICATION_ERROR);
  EXPECT_EQ(driver().close(kPicc), IFD_SUCCESS);
  opened = false;
  ASSERT_EQ(driver().create(0x20000, 3), IFD_SUCCESS);
  EXPECT_EQ(driver().presence(0x20000), IFD_ICC_PRESENT);
  EXPECT_EQ(driver().presence(0x20001), IFD_ICC_PRESENT);
  EXPECT_EQ(driver().close(0x20000), IFD_SUCCESS);
  unsetenv("TQ_COM3");
}

TEST_F(EntryPointsTest, TwoReadersOnTwoThreadsKeepTheirOwnCardsAndT1State) {
  tq::sim::Options options;
  options.stations.at(0).cards.at(0).uid = {0xA1, 0xA2, 0xA3, 0xA4};
  options.stations.at(0).cpu_card = tq::sim::CpuCardKind::t1;
  tq::sim::Simulator other(options);
  ASSERT_TRUE(other.start()) << other.error();
  std::string name = other.path() + ":baud=115200";
  ASSERT_EQ(driver().create_by_name(0x10000, name.data()), IFD_SUCCESS);
  const auto work = [this](DWORD reader, Bytes uid, int& failures) {
    for (int round = 0; round < 20; ++round) {
      if (power_up(reader).size() != 20) ++failures;
      if (transmit(reader, {0xFF, 0xCA, 0x00, 0x00, 0x00}) != uid) ++failures;
      power_up(reader | 1);
      // Several APDUs per reset: the T=1 reader's sequence numbers must move on.
      for (int i = 0; i < 3; ++i) {
        const Bytes challenge = transmit(reader | 1, {0x00, 0x84, 0x00, 0x00, 0x08});
        if (challenge.size() != 10 || challenge[8] != 0x90) ++failures;
      }
      driver().presence(reader);
    }
  };
  int first_failures = 0, second_failures = 0;
  std::thread first(work, kPicc, Bytes{0x11, 0x22, 0x33, 0x44, 0x90, 0x00},
                    std::ref(first_failures));
  std::thread second(work, DWORD{0x10000}, Bytes{0xA1, 0xA2, 0xA3, 0xA4, 0x90, 0x00},
                     std::ref(second_failures));
  first.join();
  second.join();
  EXPECT_EQ(first_failures, 0);
  EXPECT_EQ(second_failures, 0);
  EXPECT_EQ(driver().close(0x10000), IFD_SUCCESS);
}

TEST_F(EntryPointsTest, BadArgumentsGiveErrorsNotCrashes) {
  EXPECT_EQ(driver().create_by_name(0x10000, nullptr), IFD_COMMUNICATION_ERROR);
  char bad[] = "/dev/null:speed=9";
  EXPECT_EQ(driver().create_by_name(0x10000, bad), IFD_COMMUNICATION_ERROR);
  EXPECT_EQ(driver().presence(0x50000), IFD_COMMUNICATION_ERROR);
  EXPECT_EQ(driver().power(kPicc, IFD_POWER_UP, nullptr, nullptr), IFD_COMMUNICATION_ERROR);
  SCARD_IO_HEADER pci{SCARD_PROTOCOL_T0, 8};
  DWORD length = 10;
  EXPECT_EQ(driver().transmit(kPicc, pci, nullptr, 5, nullptr, &length, nullptr),
            IFD_COMMUNICATION_ERROR);
  DWORD returned = 99;
  EXPECT_EQ(
      driver().control(kPicc, CM_IOCTL_GET_FEATURE_REQUEST, nullptr, 0, nullptr, 0, &returned),
      IFD_SUCCESS);
  EXPECT_EQ(returned, 0u);
}

}  // namespace
