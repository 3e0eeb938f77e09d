// `tqtool watch` against tqsim processes whose fields the test changes
// through tqsim's control FIFO: the lines it prints as cards come and go,
// --once, several readers, an RS-485 station, and Ctrl-C.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/support/json_check.h"

namespace tqtool::testing {
namespace {

// Deadlines against a hung process, far beyond the 100 ms poll period the
// tests ask for; never a measure of speed.
constexpr auto kDeadline = std::chrono::seconds(20);
constexpr const char* kPeriod = "100";

pid_t spawn(const std::vector<std::string>& words, int out_fd, int err_fd) {
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& word : copy) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, STDIN_FILENO);
    dup2(out_fd >= 0 ? out_fd : null_fd, STDOUT_FILENO);
    dup2(err_fd >= 0 ? err_fd : null_fd, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Ends a process the test started, by its id, and reaps it: its exit code,
// or -1 when it did not end on its own.
int reap(pid_t pid, bool kill_first) {
  if (pid <= 0) return -1;
  if (kill_first) kill(pid, SIGKILL);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool wait_until(const auto& ready) {
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// tqsim on a --link path with a control FIFO, in a directory of its own.
class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& card_options) {
    char pattern[] = "/tmp/tqwatchXXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    std::vector<std::string> words{TQSIM_PATH, "--link", link(), "--control", fifo()};
    words.insert(words.end(), card_options.begin(), card_options.end());
    pid_ = spawn(words, -1, -1);
    struct stat info {};
    started_ = wait_until([&] {
      return stat(fifo().c_str(), &info) == 0 && S_ISFIFO(info.st_mode) &&
             access(link().c_str(), F_OK) == 0;
    });
  }
  ~SimProcess() {
    if (control_ >= 0) close(control_);
    reap(pid_, true);
    std::remove(link().c_str());
    std::remove(fifo().c_str());
    rmdir(dir_.c_str());
  }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool started() const { return started_; }
  std::string link() const { return dir_ + "/reader"; }
  std::string fifo() const { return dir_ + "/control"; }

  void control(const std::string& line) {
    if (control_ < 0) control_ = open(fifo().c_str(), O_WRONLY);
    const std::string text = line + "\n";
    ASSERT_EQ(write(control_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  int control_ = -1;
  bool started_ = false;
};

// tqtool with its standard output on a pipe, read line by line as it comes.
class WatchProcess {
 public:
  explicit WatchProcess(const std::vector<std::string>& words) {
    int out[2];
    if (pipe(out) != 0) return;
    std::vector<std::string> argv{TQTOOL_PATH};
    argv.insert(argv.end(), words.begin(), words.end());
    err_path_ = ::testing::TempDir() + "tqwatch_err_" + std::to_string(getpid());
    const int err_fd = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_ = spawn(argv, out[1], err_fd);
    close(out[1]);
    close(err_fd);
    out_ = out[0];
  }
  ~WatchProcess() {
    if (out_ >= 0) close(out_);
    reap(pid_, true);
    std::remove(err_path_.c_str());
  }
  WatchProcess(const WatchProcess&) = delete;
  WatchProcess& operator=(const WatchProcess&) = delete;

  // The next line of standard output, or nothing at its end or the deadline.
  std::optional<std::string> line() {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (true) {
      if (const auto newline = buffer_.find('\n'); newline != std::string::npos) {
        std::string text = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return text;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd watch{out_, POLLIN, 0};
      if (left.count() <= 0 || poll(&watch, 1, static_cast<int>(left.count())) <= 0) {
        return std::nullopt;
      }
      char chunk[512];
      const ssize_t got = read(out_, chunk, sizeof chunk);
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }
  std::optional<JsonNode> json_line() {
    const auto text = line();
    if (!text) return std::nullopt;
    auto parsed = parse_json(*text);
    EXPECT_TRUE(parsed) << *text;
    return parsed;
  }
  // Everything left on standard output once the tool has ended.
  std::string rest() {
    std::string text = buffer_;
    char chunk[512];
    for (ssize_t got; (got = read(out_, chunk, sizeof chunk)) > 0;) {
      text.append(chunk, static_cast<std::size_t>(got));
    }
    buffer_.clear();
    return text;
  }
  void interrupt() const { kill(pid_, SIGINT); }
  // The exit code once it ended by itself (-1 after the deadline).
  int exit_code() {
    int status = 0;
    const bool ended = wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    pid_ = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string err() const {
    std::string text;
    if (FILE* file = std::fopen(err_path_.c_str(), "r")) {
      char chunk[512];
      for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        text.append(chunk, got);
      }
      std::fclose(file);
    }
    return text;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::string err_path_;
};

void expect_event(const std::optional<JsonNode>& event, const char* change, const char* uid,
                  int type, const std::string& reader) {
  ASSERT_TRUE(event) << "no " << change << " line";
  EXPECT_EQ((*event)["event"].text, change);
  EXPECT_EQ((*event)["uid"].text, uid);
  EXPECT_EQ((*event)["type"].number, type);
  EXPECT_EQ((*event)["reader"].text, reader);
  EXPECT_EQ((*event)["time"].text.size(), std::string("2026-12-18T06:15:02.125Z").size());
}

TEST(TqtoolWatch, PrintsEachArrivalAndDepartureUntilCtrlC) {
  SimProcess sim({"--no-card"});
  ASSERT_TRUE(sim.started());
  WatchProcess watch({"--device", sim.link(), "--json", "watch", "--period", kPeriod});
  // Serial numbers as tqsim takes them: the bytes in the order the reader sends them.
  sim.control("insert 1k:A1B2C3D4");
  expect_event(watch.json_line(), "arrived", "A1B2C3D4", 0x0004, sim.link());
  sim.control("remove");
  expect_event(watch.json_line(), "left", "A1B2C3D4", 0x0004, sim.link());
  // A card with a double-size serial number, named by all seven bytes.
  sim.control("insert 4k:04A1B2C3D4E5F6");
  expect_event(watch.json_line(), "arrived", "04A1B2C3D4E5F6", 0x0002, sim.link());
  // Another card in its place: the old one leaves, the new one arrives.
  sim.control("remove");
  sim.control("insert 1k:0A0B0C0D");
  // Whether a poll fell between the two commands or not, the departure comes first.
  expect_event(watch.json_line(), "left", "04A1B2C3D4E5F6", 0x0002, sim.link());
  expect_event(watch.json_line(), "arrived", "0A0B0C0D", 0x0004, sim.link());

  watch.interrupt();
  EXPECT_EQ(watch.exit_code(), 0) << watch.err();
  EXPECT_EQ(watch.rest(), "") << "no line after the last change, nor a part of one";
}

TEST(TqtoolWatch, OnceEndsAtTheFirstArrivalAndSaysWhere) {
  SimProcess sim({"--no-card"});
  ASSERT_TRUE(sim.started());
  WatchProcess watch({"--device", sim.link(), "watch", "--once", "--period", kPeriod});
  sim.control("insert 1k:A1B2C3D4");
  const auto line = watch.line();
  ASSERT_TRUE(line);
  // The serial number as `tqtool card` shows it, then type and reader.
  EXPECT_NE(line->find(" arrived D4C3B2A1 Mifare Classic 1K on " + sim.link()), std::string::npos)
      << *line;
  EXPECT_EQ(watch.exit_code(), 0) << watch.err();
  EXPECT_EQ(watch.rest(), "");
}

TEST(TqtoolWatch, CtrlCBeforeAnyCardEndsOnceWith130) {
  SimProcess sim({"--no-card"});
  ASSERT_TRUE(sim.started());
  WatchProcess watch({"--device", sim.link(), "--trace", "watch", "--once", "--period", kPeriod});
  // Once it polls (its trace shows a request), Ctrl-C is the user's way out.
  ASSERT_TRUE(wait_until([&] { return watch.err().find("request") != std::string::npos; }));
  watch.interrupt();
  EXPECT_EQ(watch.exit_code(), 130) << watch.err();
  EXPECT_EQ(watch.rest(), "");
}

TEST(TqtoolWatch, WatchesSeveralReadersAndAnRs485Station) {
  SimProcess first({"--no-card"});
  SimProcess second({"--no-card"});
  ASSERT_TRUE(first.started() && second.started());
  WatchProcess watch({"--json", "watch", "--device", first.link(), "--device", second.link(),
                      "--period", kPeriod});
  second.control("insert 1k:0A0B0C0D");
  expect_event(watch.json_line(), "arrived", "0A0B0C0D", 0x0004, second.link());
  first.control("insert 1k:A1B2C3D4");
  expect_event(watch.json_line(), "arrived", "A1B2C3D4", 0x0004, first.link());
  watch.interrupt();
  EXPECT_EQ(watch.exit_code(), 0) << watch.err();

  SimProcess bus({"--address", "7", "--card", "1k:A1B2C3D4"});
  ASSERT_TRUE(bus.started());
  WatchProcess station(
      {"--device", bus.link(), "--rs485", "7", "--json", "watch", "--once", "--period", kPeriod});
  const auto event = station.json_line();
  expect_event(event, "arrived", "A1B2C3D4", 0x0004, bus.link());
  ASSERT_TRUE(event);
  EXPECT_EQ((*event)["station"].number, 7);
  EXPECT_EQ(station.exit_code(), 0) << station.err();
}

}  // namespace
}  // namespace tqtool::testing
