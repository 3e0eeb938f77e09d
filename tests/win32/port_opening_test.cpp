// Opening ports through the Win32 backend: the names of the port numbers,
// Windows' errors read as "in use" or "failed", and the system's reason left
// in GetLastError() for the caller. Wine lets a second CreateFile of a COM
// port through, so the refusal codes are checked here by translation.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "link/backends/os_services.h"
#include "link/backends/port_name.h"
#include "link/backends/win32/win32_open_error.h"
#include "link/device_table.h"
#include "tqreader.h"

namespace tq {
namespace {

// winerror.h: ERROR_FILE_NOT_FOUND 2, ERROR_PATH_NOT_FOUND 3, ERROR_ACCESS_DENIED 5,
// ERROR_GEN_FAILURE 31, ERROR_SHARING_VIOLATION 32, ERROR_INVALID_PARAMETER 87,
// ERROR_INVALID_NAME 123, ERROR_DEVICE_NOT_CONNECTED 1167.
constexpr DWORD kFileNotFound = 2;
constexpr DWORD kAccessDenied = 5;

TEST(OpenErrorFrom, AccessDeniedAndSharingViolationMeanInUse) {
  const struct {
    DWORD code;
    OpenError error;
  } cases[] = {{5, OpenError::in_use},   {32, OpenError::in_use},  {2, OpenError::failed},
               {3, OpenError::failed},   {31, OpenError::failed},  {87, OpenError::failed},
               {123, OpenError::failed}, {1167, OpenError::failed}};
  for (const auto& c : cases) {
    EXPECT_EQ(win32::open_error_from(c.code), c.error) << "error " << c.code;
  }
}

TEST(DefaultPortName, ComPortsAndTheDeviceNamespaceFromCom10) {
  const struct {
    int port;
    const char* name;
  } cases[] = {{0, "COM1"},         {1, "COM2"},          {8, "COM9"},
               {9, "\\\\.\\COM10"}, {10, "\\\\.\\COM11"}, {19, "\\\\.\\COM20"}};
  for (const auto& c : cases) EXPECT_EQ(os::default_port_name(c.port), c.name);
}

class PortOpening : public ::testing::Test {
 protected:
  ~PortOpening() override {
    for (const auto& port : opened_) port->close();
    _putenv_s("TQ_COM4", "");
    _putenv_s("TQ_COM13", "");
  }
  // As the library opens: with the ports it holds already.
  SerialPort* open(const std::string& name, OpenError& error) {
    std::vector<const SerialPort*> held;
    for (const auto& port : opened_) held.push_back(port.get());
    std::unique_ptr<SerialPort> port = os::open_serial(name, held, error);
    if (port == nullptr) return nullptr;
    opened_.push_back(std::move(port));
    return opened_.back().get();
  }
  std::vector<std::unique_ptr<SerialPort>> opened_;
};

TEST_F(PortOpening, EnvironmentNamesTheDevice) {
  ASSERT_EQ(_putenv_s("TQ_COM4", "\\\\.\\CNCA0"), 0);
  EXPECT_EQ(port_name(3), "\\\\.\\CNCA0");
  ASSERT_EQ(_putenv_s("TQ_COM4", ""), 0);
  EXPECT_EQ(port_name(3), "COM4");
}

// NUL opens on every Windows: it stands in for a port that is free.
TEST_F(PortOpening, SecondOpeningOfAPortIsInUseUntilClosed) {
  OpenError error = OpenError::none;
  SerialPort* first = open("NUL", error);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(error, OpenError::none);

  for (const char* again : {"NUL", "nul", "\\\\.\\NUL"}) {
    SetLastError(0);
    EXPECT_EQ(open(again, error), nullptr) << again;
    EXPECT_EQ(error, OpenError::in_use) << again;
    EXPECT_EQ(GetLastError(), kAccessDenied) << again;
  }

  EXPECT_TRUE(first->close());
  opened_.clear();
  EXPECT_NE(open("NUL", error), nullptr);
  EXPECT_EQ(error, OpenError::none);
}

TEST_F(PortOpening, MissingDeviceFailsWithTheSystemsReason) {
  OpenError error = OpenError::none;
  SetLastError(0);
  EXPECT_EQ(open("\\\\.\\TQNOSUCHPORT", error), nullptr);
  EXPECT_EQ(error, OpenError::failed);
  EXPECT_EQ(GetLastError(), kFileNotFound);
}

// Through the export: nothing between CreateFileA and the caller touches
// the error, whether the name is short (COM13 is not there) or one that
// lives on the heap.
TEST_F(PortOpening, InitLeavesTheSystemsReasonInGetLastError) {
  SetLastError(0);
  EXPECT_EQ(tq_init(12, 9600), -32);
  EXPECT_EQ(GetLastError(), kFileNotFound);

  ASSERT_EQ(
      _putenv_s("TQ_COM13", "\\\\.\\TQ_NO_SUCH_DEVICE_WITH_A_NAME_LONGER_THAN_A_SHORT_STRING"), 0);
  SetLastError(0);
  EXPECT_EQ(tq_init_485(12, 9600), -32);
  EXPECT_EQ(GetLastError(), kFileNotFound);
}

}  // namespace
}  // namespace tq
