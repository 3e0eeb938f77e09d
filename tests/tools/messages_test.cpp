// What the tool says when the reader cannot be opened, and how it names runs
// of sectors.
#include <gtest/gtest.h>

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

#include "messages/open_failure.h"
#include "messages/sector_list.h"
#include "tqreader.h"

namespace tqtool {
namespace {

struct OpenCase {
  const char* name;
  OpenFailure failure;
  std::vector<const char*> words;  // each must stand in the sentence
};

using Kind = SystemError::Kind;

// A reason as the platform layer hands it over: its kind and its words.
SystemError reason(Kind kind, const char* words = "the system's words") {
  return {kind == Kind::kNone ? 0 : 1, kind == Kind::kNone ? "" : words, kind};
}

OpenFailure at_path(int status, SystemError why, PathKind kind, bool may_open = true) {
  return {"/dev/ttyUSB0", status, std::move(why), DevicePath{kind, may_open}, 9600, std::nullopt};
}

TEST(OpenFailureTest, EachCauseHasItsOwnSentence) {
  const OpenCase cases[] = {
      {"missing",
       at_path(TQ_ERR_OPEN, reason(Kind::kRefused), PathKind::kMissing),
       {"There is no /dev/ttyUSB0", "no such device", "(TQ_ERR_OPEN, -32)."}},
      {"folder",
       at_path(TQ_ERR_OPEN, reason(Kind::kRefused), PathKind::kDirectory),
       {"/dev/ttyUSB0 is a folder, not a serial device"}},
      {"plain file",
       at_path(TQ_ERR_GET_SETTINGS, reason(Kind::kOther), PathKind::kNotDevice),
       {"is a file, not a serial device", "(TQ_ERR_GET_SETTINGS, -33)."}},
      {"permission by the path",
       at_path(TQ_ERR_OPEN, reason(Kind::kOther), PathKind::kDevice, false),
#if defined(_WIN32)
       // Windows denies access to a port another program holds.
       {"You may not open /dev/ttyUSB0: access denied", "another program has the port open"}},
#else
       {"You may not open /dev/ttyUSB0: permission denied", "dialout"}},
#endif
      {"permission by errno",
       at_path(TQ_ERR_OPEN, reason(Kind::kPermission), PathKind::kDevice),
       {"You may not open /dev/ttyUSB0"}},
      {"in use",
       at_path(TQ_ERR_IN_USE, reason(Kind::kOther), PathKind::kDevice),
       {"/dev/ttyUSB0 is in use", "(TQ_ERR_IN_USE, -36)."}},
      // Windows refuses to open a folder as it refuses a port another program holds.
      {"folder refused as in use",
       at_path(TQ_ERR_IN_USE, reason(Kind::kOther), PathKind::kDirectory),
       {"/dev/ttyUSB0 is a folder, not a serial device", "(TQ_ERR_IN_USE, -36)."}},
      {"no reader",
       at_path(TQ_ERR_NO_READER, reason(Kind::kNone), PathKind::kDevice),
       {"No reader answered on /dev/ttyUSB0", "9600 baud", "(TQ_ERR_NO_READER, -115)."}},
      {"handshake",
       at_path(TQ_ERR_OPEN, reason(Kind::kNone), PathKind::kDevice),
       {"No reader answered on /dev/ttyUSB0", "the port opened"}},
      {"gone device",
       at_path(TQ_ERR_OPEN, reason(Kind::kRefused, "No such device"), PathKind::kDevice),
       {"Opening /dev/ttyUSB0 failed: No such device", "(TQ_ERR_OPEN, -32)."}},
      {"not a tty",
       at_path(TQ_ERR_GET_SETTINGS, reason(Kind::kOther), PathKind::kDevice),
       {"does not take a serial port's line settings"}},
      {"network",
       {"rfc2217://reader.example:4001", TQ_ERR_OPEN, reason(Kind::kOther), std::nullopt, 9600,
        std::nullopt},
       {"Connecting to the reader at rfc2217://reader.example:4001 failed: ",
        "(TQ_ERR_OPEN, -32)."}},
  };
  for (const OpenCase& c : cases) {
    const std::string sentence = open_failure_sentence(c.failure);
    for (const char* words : c.words) {
      EXPECT_NE(sentence.find(words), std::string::npos) << c.name << ": " << sentence;
    }
  }
}

TEST(OpenFailureTest, NetworkAddressesGetNoPathChecks) {
  EXPECT_TRUE(is_network_port("rfc2217://host:4001"));
  EXPECT_TRUE(is_network_port("socket://10.0.0.5:7000"));
  EXPECT_FALSE(is_network_port("/dev/ttyS0"));
  EXPECT_FALSE(is_network_port("COM3"));
  // Any name with "://" is a URL to the library, whatever its scheme: a
  // mistyped one is refused, never looked for as a path.
  EXPECT_TRUE(is_network_port("rfc2271://x:1"));
  EXPECT_TRUE(is_network_port("./socket://x"));
  // The system's own words for a failed connection.
  const OpenFailure refused{"socket://h:1", TQ_ERR_OPEN, reason(Kind::kOther, "Connection refused"),
                            std::nullopt,   9600,        {}};
  EXPECT_NE(open_failure_sentence(refused).find("failed: Connection refused"), std::string::npos);
}

// A URL the library refuses for its scheme (or a server that refuses RFC
// 2217's option: the same reason) names the address forms there are.
TEST(OpenFailureTest, AnUnknownSchemeNamesTheAddressFormsThereAre) {
#ifdef _WIN32
  const int protocol_not_supported = 10043;  // WSAEPROTONOSUPPORT, as Microsoft lists it
#else
  const int protocol_not_supported = EPROTONOSUPPORT;
#endif
  const OpenFailure unknown{"rfc2271://x:1",
                            TQ_ERR_OPEN,
                            {protocol_not_supported, "Protocol not supported", Kind::kOther},
                            std::nullopt,
                            9600,
                            {},
                            NetworkReason::kOther};
  const std::string sentence = open_failure_sentence(unknown);
  for (const char* words : {"Opening rfc2271://x:1 failed: Protocol not supported.",
                            "the library knows no scheme rfc2271://",
                            "rfc2217://HOST:PORT or socket://HOST:PORT", "(TQ_ERR_OPEN, -32)."}) {
    EXPECT_NE(sentence.find(words), std::string::npos) << sentence;
  }
  // Another reason for the same URL gets no such hint.
  OpenFailure refused = unknown;
  refused.system_error = reason(Kind::kOther, "Connection refused");
  EXPECT_EQ(open_failure_sentence(refused).find("knows no scheme"), std::string::npos);
}

// A failed connection names what to check next, as a failed device does.
TEST(OpenFailureTest, EachNetworkCauseHasItsOwnHint) {
  struct NetworkCase {
    const char* name;
    int status;
    Kind kind;
    NetworkReason network;
    std::optional<int> station;
    std::vector<const char*> words;
  };
  const NetworkCase cases[] = {
      {"unknown host",
       TQ_ERR_OPEN,
       Kind::kRefused,
       NetworkReason::kUnknownHost,
       {},
       {"failed: the system's words. The host name is not known", "(TQ_ERR_OPEN, -32)."}},
      {"refused",
       TQ_ERR_OPEN,
       Kind::kOther,
       NetworkReason::kRefused,
       {},
       {"nothing serves that port", "ser2net"}},
      {"unreachable",
       TQ_ERR_OPEN,
       Kind::kOther,
       NetworkReason::kUnreachable,
       {},
       {"The host did not answer"}},
      {"bad port",
       TQ_ERR_OPEN,
       Kind::kOther,
       NetworkReason::kBadAddress,
       {},
       {"a port from 1 to 65535"}},
      {"taken by another client",
       TQ_ERR_OPEN,
       Kind::kNone,
       NetworkReason::kNone,
       {},
       {"No reader answered at socket://gate:4001", "Another client may hold", "9600 baud"}},
      {"station",
       TQ_ERR_ADDRESS_ECHO,
       Kind::kNone,
       NetworkReason::kNone,
       7,
       {"answers as station 7 on the bus", "(TQ_ERR_ADDRESS_ECHO, -82)."}},
      {"in use here",
       TQ_ERR_IN_USE,
       Kind::kNone,
       NetworkReason::kNone,
       {},
       {"socket://gate:4001 is in use", "(TQ_ERR_IN_USE, -36)."}},
  };
  for (const NetworkCase& c : cases) {
    OpenFailure failure{"socket://gate:4001", c.status, reason(c.kind),
                        std::nullopt,         9600,     c.station};
    failure.network = c.network;
    const std::string sentence = open_failure_sentence(failure);
    for (const char* words : c.words) {
      EXPECT_NE(sentence.find(words), std::string::npos) << c.name << ": " << sentence;
    }
  }
}

TEST(OpenFailureTest, AStationAddressIsNamedOnABus) {
  OpenFailure failure = at_path(TQ_ERR_ADDRESS_ECHO, reason(Kind::kNone), PathKind::kDevice);
  failure.rs485_address = 5;
  EXPECT_NE(open_failure_sentence(failure).find("station 5"), std::string::npos);
}

// The system's reason as the library leaves it after a failed opening
// (errno, or GetLastError() on Windows), sorted for the sentences.
TEST(SystemErrorTest, TheLastReasonIsTakenWithItsWordsAndSorted) {
#ifdef _WIN32
  const auto leave = [](int code) { SetLastError(static_cast<DWORD>(code)); };
  const int missing = ERROR_FILE_NOT_FOUND;
  const int other = ERROR_SEM_TIMEOUT;
#else
  const auto leave = [](int code) { errno = code; };
  const int missing = ENOENT;
  const int other = ETIMEDOUT;
#endif
  leave(missing);
  SystemError taken = platform::last_system_error();
  EXPECT_EQ(taken.code, missing);
  EXPECT_EQ(taken.kind, Kind::kRefused);
  EXPECT_FALSE(taken.text.empty());

  leave(other);
  EXPECT_EQ(platform::last_system_error().kind, Kind::kOther);

  platform::clear_system_error();
  taken = platform::last_system_error();
  EXPECT_EQ(taken.kind, Kind::kNone);
  EXPECT_EQ(taken.text, "");
}

TEST(SectorListTest, RunsOfThreeOrMoreAreJoined) {
  EXPECT_EQ(sector_ranges({3}), "3");
  EXPECT_EQ(sector_ranges({0, 2}), "0 and 2");
  EXPECT_EQ(sector_ranges({0, 1}), "0 and 1");
  EXPECT_EQ(sector_ranges({0, 1, 2, 3, 4, 6, 9, 10, 11}), "0 to 4, 6 and 9 to 11");
  EXPECT_EQ(sector_ranges({}), "");
}

}  // namespace
}  // namespace tqtool
