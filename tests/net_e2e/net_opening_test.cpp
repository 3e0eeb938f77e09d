// Opening a port by a network name: the reasons an opening fails, in errno
// beside -32, and exclusive use within this process (-36) and, through
// ser2net, against another process.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "net_e2e/net_reader_fixture.h"
#include "tools/support/run_tool.h"

namespace tq::testing {
namespace {

// A TCP socket on a loopback port chosen by the system.
class LoopbackSocket {
 public:
  explicit LoopbackSocket(bool listening, int backlog = 0) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    if (listening) listen(fd_, backlog);
  }
  ~LoopbackSocket() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Connects without waiting for an accept: fills a listener's queue.
int connect_to(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  return fd;
}

class NetOpening : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("TQ_COM3"); }

  // Opens port 2 by the name: the result and errno right after.
  std::pair<std::int32_t, int> open_named(const std::string& name) {
    setenv("TQ_COM3", name.c_str(), 1);
    errno = 0;
    const std::int32_t result = tq_init(2, 9600);
    return {result, errno};
  }
};

TEST_F(NetOpening, NobodyListeningIsRefused) {
  // Bound but not listening: the port is taken, and connecting is refused.
  const LoopbackSocket closed(false);
  const auto [result, reason] = open_named("rfc2217://127.0.0.1:" + std::to_string(closed.port()));
  EXPECT_EQ(result, TQ_ERR_OPEN);
  EXPECT_EQ(reason, ECONNREFUSED);
}

TEST_F(NetOpening, MalformedNamesAreInvalidArguments) {
  for (const char* name : {"rfc2217://127.0.0.1", "socket://:2217", "rfc2217://host:99999",
                           "rfc2217://host:80/more", "socket://a b:80"}) {
    const auto [result, reason] = open_named(name);
    EXPECT_EQ(result, TQ_ERR_OPEN) << name;
    EXPECT_EQ(reason, EINVAL) << name;
  }
}

TEST_F(NetOpening, ANameThatDoesNotResolve) {
  // .invalid never resolves (RFC 6761); without a name server the resolver
  // cannot be asked at all.
  const auto [result, reason] = open_named("rfc2217://no-such-reader.invalid:2217");
  EXPECT_EQ(result, TQ_ERR_OPEN);
  EXPECT_TRUE(reason == ENXIO || reason == EAGAIN) << reason;
}

TEST_F(NetOpening, AServerThatNeverAcceptsTimesOut) {
  // A listener whose queue is full drops further connection requests, as a
  // host that does not answer does.
  const LoopbackSocket listener(true, 0);
  std::vector<int> queued;
  for (int i = 0; i < 4; ++i) queued.push_back(connect_to(listener.port()));
  const auto [result, reason] =
      open_named("rfc2217://127.0.0.1:" + std::to_string(listener.port()));
  EXPECT_EQ(result, TQ_ERR_OPEN);
  EXPECT_EQ(reason, ETIMEDOUT);
  for (int fd : queued) close(fd);
}

class NetExclusiveUse : public NetReaderTest {
 protected:
  void TearDown() override {
    unsetenv("TQ_COM2");
    NetReaderTest::TearDown();
  }
};

TEST_F(NetExclusiveUse, ASecondOpeningInThisProcessIsInUse) {
  dev = tq_init(0, 9600);
  ASSERT_EQ(dev, 80);
  errno = 0;
  EXPECT_EQ(tq_init(0, 9600), TQ_ERR_IN_USE);
  EXPECT_EQ(errno, EBUSY);
  const std::string port = std::to_string(server.port());
  for (const std::string& name : {url, "socket://127.0.0.1:" + port, "rfc2217://LOCALHOST:" + port,
                                  "rfc2217://localhost:" + port}) {
    setenv("TQ_COM2", name.c_str(), 1);
    errno = 0;
    EXPECT_EQ(tq_init(1, 9600), TQ_ERR_IN_USE) << name;
    EXPECT_EQ(errno, EBUSY) << name;
  }
  // The server still serves the first opening undisturbed.
  EXPECT_EQ(tq_beep(dev, 1), TQ_OK);
}

TEST_F(NetExclusiveUse, APortNumberHeldByTheSerialBackendIsNotOpenedOnTheNetwork) {
  setenv("TQ_COM1", sim->path().c_str(), 1);
  dev = tq_init(0, 9600);
  ASSERT_EQ(dev, 80);
  setenv("TQ_COM1", url.c_str(), 1);
  EXPECT_EQ(tq_init(0, 9600), TQ_ERR_IN_USE);
  ASSERT_EQ(tq_exit(dev), TQ_OK);
  dev = tq_init(0, 9600);
  EXPECT_EQ(dev, 80);
}

TEST_F(NetExclusiveUse, Ser2netRefusesAnotherProgramWhileThePortIsOpen) {
  dev = tq_init(0, 9600);
  ASSERT_EQ(dev, 80);
  const tqtool::testing::ToolRun run = tqtool::testing::run_tool({"--device", url, "info"});
  EXPECT_EQ(run.exit_code, 1) << run.out;
  EXPECT_NE(run.err.find("TQ_ERR_OPEN"), std::string::npos) << run.err;
  EXPECT_EQ(tq_beep(dev, 1), TQ_OK);
}

}  // namespace
}  // namespace tq::testing
