// The built driver's entry points called as pcscd calls them (dlopen), with
// the simulated reader in this process behind it: slots, ATRs, commands,
// presence rules, and that no call escapes on bad arguments.
// pcsc-lite's headers first: they declare C functions without C linkage for C++.
extern "C" {
#include <PCSC/reader.h>  // not the simulator's reader.h
#include <ifdhandler.h>
}

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "simulator.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr DWORD kPicc = 0x00000;
constexpr DWORD kIcc = 0x00001;

struct Driver {
  void* handle = nullptr;
  RESPONSECODE (*create_by_name)(DWORD, LPSTR) = nullptr;
  RESPONSECODE (*create)(DWORD, DWORD) = nullptr;
  RESPONSECODE (*close)(DWORD) = nullptr;
  RESPONSECODE (*get_capabilities)(DWORD, DWORD, PDWORD, PUCHAR) = nullptr;
  RESPONSECODE (*set_protocol)(DWORD, DWORD, UCHAR, UCHAR, UCHAR, UCHAR) = nullptr;
  RESPONSECODE (*power)(DWORD, DWORD, PUCHAR, PDWORD) = nullptr;
  RESPONSECODE (*transmit)
  (DWORD, SCARD_IO_HEADER, PUCHAR, DWORD, PUCHAR, PDWORD, PSCARD_IO_HEADER) = nullptr;
  RESPONSECODE (*control)(DWORD, DWORD, PUCHAR, DWORD, PUCHAR, DWORD, LPDWORD) = nullptr;
  RESPONSECODE (*presence)(DWORD) = nullptr;

  template <typename F>
  void bind(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(handle, name));
  }
  bool load(const char* path) {
    handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    bind(create_by_name, "IFDHCreateChannelByName");
    bind(create, "IFDHCreateChannel");
    bind(close, "IFDHCloseChannel");
    bind(get_capabilities, "IFDHGetCapabilities");
    bind(set_protocol, "IFDHSetProtocolParameters");
    bind(power, "IFDHPowerICC");
    bind(transmit, "IFDHTransmitToICC");
    bind(control, "IFDHControl");
    bind(presence, "IFDHICCPresence");
    return create_by_name && create && close && get_capabilities && set_protocol && power &&
           transmit && control && presence;
  }
};

Driver& driver() {
  static Driver d;
  static const bool loaded = d.load(TQ_PCSC_DRIVER_PATH);
  EXPECT_TRUE(loaded) << dlerror();
  return d;
}

class EntryPointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(driver().handle);
    sim = std::make_unique<tq::sim::Simulator>();
    ASSERT_TRUE(sim->start()) << sim->error();
    // A short poll period keeps the test's own waits short.
    std::string name = sim->path() + ":baud=115200:poll=50";
    ASSERT_EQ(driver().create_by_name(kPicc, name.data()), IFD_SUCCESS);
    opened = true;
  }
  void TearDown() override {
    if (opened) {
      EXPECT_EQ(driver().close(kPicc), IFD_SUCCESS);
    }
    if (sim) sim->stop();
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

  std::unique_ptr<tq::sim::Simulator> sim;
  bool opened = false;
};

TEST_F(EntryPointsTest, TwoSlotsAndTheCapabilitiesPcscdAsksFor) {
  UCHAR value[64];
  DWORD length = sizeof value;
  ASSERT_EQ(driver().get_capabilities(kPicc, TAG_IFD_SLOTS_NUMBER, &length, value), IFD_SUCCESS);
  EXPECT_EQ(length, 1u);
  EXPECT_EQ(value[0], 2);
  for (const DWORD tag : {TAG_IFD_THREAD_SAFE, TAG_IFD_SLOT_THREAD_SAFE}) {
    length = sizeof value;
    ASSERT_EQ(driver().get_capabilities(kPicc, tag, &length, value), IFD_SUCCESS);
    EXPECT_EQ(value[0], 0);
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
    usleep(60'000);  // past the poll period each time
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
  usleep(60'000);
  EXPECT_EQ(driver().presence(kPicc), IFD_ICC_NOT_PRESENT);
  EXPECT_EQ(requests_seen(), before + 2);
}

TEST_F(EntryPointsTest, AReaderThatStopsAnsweringIsReportedAndNotRetriedAtOnce) {
  sim->stop();
  usleep(60'000);
  EXPECT_EQ(driver().presence(kPicc), IFD_COMMUNICATION_ERROR);
  // Within the back-off the driver does not touch the line again.
  EXPECT_EQ(driver().presence(kPicc), IFD_COMMUNICATION_ERROR);
  EXPECT_EQ(power_up(kPicc, IFD_COMMUNICATION_ERROR), Bytes{});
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
