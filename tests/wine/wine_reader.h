// The fixture of the Windows end-to-end tests: tqreader.dll, as a Windows
// program loads it, on COM7 (port 6), which the tests' Wine prefix maps to
// the pseudo-terminal of the Linux tqsim that the test run started. The
// reader holds its defaults: one factory-fresh Mifare Classic 1K card with
// serial bytes 11 22 33 44 (every key FF FF FF FF FF FF, access bytes FF 07
// 80 69) and a T=0 card in the contact slot.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "tqreader.h"

namespace tq::wine {

inline constexpr std::int16_t kSimPort = 6;     // COM7
inline constexpr std::int32_t kSimHandle = 86;  // port + 80

class WineReaderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (dev >= 0) {
      EXPECT_EQ(tq_exit(dev), TQ_OK);
    }
    dev = -1;
  }

  void open_rs232(std::int32_t baud = 9600) {
    dev = tq_init(kSimPort, baud);
    ASSERT_EQ(dev, kSimHandle) << "the library could not open the simulated reader on COM7";
  }

  std::int32_t dev = -1;
};

}  // namespace tq::wine
