// Which transport a port name chooses, how a network address is read, and
// the refusal of a URL whose scheme no transport serves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/backends/net/net_url.h"
#include "link/backends/transports.h"
#include "link/frame/line_trace.h"
#include "link/session.h"
#include "net/system_errors.h"
#include "support/environment.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq::net {
namespace {

struct AddressCase {
  const char* address;
  bool valid;
  const char* host = "";
  std::uint16_t port = 0;
};

TEST(NetAddress, AddressesAndTheirParts) {
  const AddressCase cases[] = {
      {"127.0.0.1:2217", true, "127.0.0.1", 2217},
      {"reader-7.example.net:4001", true, "reader-7.example.net", 4001},
      {"Gate:1", true, "Gate", 1},
      {"[::1]:65535", true, "::1", 65535},
      {"host", false},
      {"host:", false},
      {"host:0", false},
      {"host:65536", false},
      {"host:80x", false},
      {":80", false},
      {"host:80/path", false},
      {"user@host:80", false},
      {"two words:80", false},
      {"[::1:80", false},
      {"[]:80", false},
      {"", false},
  };
  for (const AddressCase& c : cases) {
    const auto address = parse_address(c.address);
    ASSERT_EQ(address.has_value(), c.valid) << c.address;
    if (!address) continue;
    EXPECT_EQ(address->host, c.host) << c.address;
    EXPECT_EQ(address->port, c.port) << c.address;
  }
}

// The row each name chooses: a URL's scheme (in any case), the system's own
// device for every name without "://", and no row for an unknown scheme.
struct NameCase {
  const char* name;
  bool url;
  const char* scheme;  // the row chosen; null for none
  LineControl control = LineControl::raw;
};

TEST(PortNames, EachNameChoosesItsTransport) {
  const NameCase cases[] = {
      {"rfc2217://127.0.0.1:2217", true, "rfc2217", LineControl::rfc2217},
      {"RFC2217://Gate:1", true, "rfc2217", LineControl::rfc2217},
      {"socket://reader-7.example.net:4001", true, "socket", LineControl::raw},
      {"Socket://[::1]:4001", true, "socket", LineControl::raw},
      {"rfc2217://host", true, "rfc2217", LineControl::rfc2217},  // refused later, as malformed
      {"rfc2271://x:1", true, nullptr},
      {"telnet://host:23", true, nullptr},
      {"rfc2217:/host:1", false, nullptr},
      {"/dev/ttyUSB0", false, nullptr},
      {"COM3", false, nullptr},
      {"\\\\.\\COM12", false, nullptr},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(is_url(c.name), c.url) << c.name;
    const Scheme* scheme = scheme_of(c.name);
    ASSERT_EQ(scheme != nullptr, c.scheme != nullptr) << c.name;
    if (scheme == nullptr) continue;
    EXPECT_EQ(scheme->name, c.scheme) << c.name;
    EXPECT_EQ(scheme->control, c.control) << c.name;
  }
  EXPECT_EQ(known_schemes(), "rfc2217:// and socket://");
}

class UnknownSchemeTest : public ::testing::Test {
 protected:
  UnknownSchemeTest() { reset_link_state(); }
  ~UnknownSchemeTest() override { reset_link_state(); }
};

// Refused before anything is opened: no device is tried under that name,
// and the reason says the protocol is not supported (not "no such file").
TEST_F(UnknownSchemeTest, IsRefusedWithTheOpenFailureAndAReason) {
  for (const char* name : {"rfc2271://x:1", "telnet://host:23", "RFC2271://x:1"}) {
    testing::set_system_error(0);
    EXPECT_EQ(tqx_open(name, 9600), TQ_ERR_OPEN) << name;
    EXPECT_EQ(testing::system_error(), testing::kUnknownScheme) << name;
    testing::set_system_error(0);
    EXPECT_EQ(tqx_open_485(name, 9600, 1), TQ_ERR_OPEN) << name;
    EXPECT_EQ(testing::system_error(), testing::kUnknownScheme) << name;
  }
  // A known scheme with a malformed address keeps its own reason.
  testing::set_system_error(0);
  EXPECT_EQ(tqx_open("socket://host", 9600), TQ_ERR_OPEN);
  EXPECT_EQ(testing::system_error(), testing::kMalformedAddress);
}

TEST_F(UnknownSchemeTest, TheTransportTableRefusesItByItsOwnReason) {
  OpenError error = OpenError::none;
  EXPECT_EQ(open_by_name("rfc2271://x:1", {}, error), nullptr);
  EXPECT_EQ(error, OpenError::unknown_scheme);
  EXPECT_EQ(testing::system_error(), testing::kUnknownScheme);
}

TEST_F(UnknownSchemeTest, TheTraceListsTheSchemesThereAre) {
  testing::set_environment("TQ_TRACE", "1");  // read at every opening
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(tqx_open("rfc2271://x:1", 9600), TQ_ERR_OPEN);
  // Read before the capture ends: reading it back is file I/O of its own.
  const int reason = testing::system_error();
  testing::clear_environment("TQ_TRACE");
  const std::string trace = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(reason, testing::kUnknownScheme);
  const std::size_t words =
      trace.find("rfc2271://x:1: the scheme rfc2271:// is not known; the library knows "
                 "rfc2217:// and socket://");
  EXPECT_NE(words, std::string::npos) << trace;
  // Before the opening's own line, which has no words for the reason.
  EXPECT_LT(words, trace.find("rfc2271://x:1 could not be opened (-32)")) << trace;
}

}  // namespace
}  // namespace tq::net
