// Which port names reach the network, and how they are read.
#include <gtest/gtest.h>

#include <string>

#include "net_url.h"

namespace tq::net {
namespace {

struct UrlCase {
  const char* name;
  bool network;
  bool valid;
  LineControl control = LineControl::raw;
  const char* host = "";
  std::uint16_t port = 0;
};

TEST(NetUrl, NamesAndTheirParts) {
  const UrlCase cases[] = {
      {"rfc2217://127.0.0.1:2217", true, true, LineControl::rfc2217, "127.0.0.1", 2217},
      {"socket://reader-7.example.net:4001", true, true, LineControl::raw, "reader-7.example.net",
       4001},
      {"RFC2217://Gate:1", true, true, LineControl::rfc2217, "Gate", 1},
      {"rfc2217://[::1]:65535", true, true, LineControl::rfc2217, "::1", 65535},
      {"rfc2217://host", true, false},
      {"rfc2217://host:", true, false},
      {"rfc2217://host:0", true, false},
      {"rfc2217://host:65536", true, false},
      {"rfc2217://host:80x", true, false},
      {"rfc2217://:80", true, false},
      {"rfc2217://host:80/path", true, false},
      {"socket://user@host:80", true, false},
      {"socket://two words:80", true, false},
      {"rfc2217://[::1:80", true, false},
      {"/dev/ttyUSB0", false, false},
      {"COM1", false, false},
      {"telnet://host:23", false, false},
  };
  for (const UrlCase& c : cases) {
    EXPECT_EQ(is_network_name(c.name), c.network) << c.name;
    const auto url = parse_url(c.name);
    ASSERT_EQ(url.has_value(), c.valid) << c.name;
    if (!url) continue;
    EXPECT_EQ(url->control, c.control) << c.name;
    EXPECT_EQ(url->host, c.host) << c.name;
    EXPECT_EQ(url->port, c.port) << c.name;
  }
}

}  // namespace
}  // namespace tq::net
