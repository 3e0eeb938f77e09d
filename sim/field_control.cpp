/*
 * Takes text commands from a FIFO and applies them to the readers of a running simulator. start()
 * makes or reuses the FIFO and starts a thread in serve(), which gathers bytes into lines and
 * hands each one to apply_field_command. A second pipe wakes that thread so that stop() can join
 * it before closing the descriptors and removing the FIFO.
 */
#include "field_control.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "card_text.h"

namespace tq::sim {
namespace {

// A line longer than this is not a command; it is dropped whole.
constexpr std::size_t kMostLine = 4096;

// The station with this address, or nothing; with_reader refuses a station past the last.
std::optional<std::size_t> station_of(Simulator& sim, unsigned address) {
  // The loop has no bound of its own; it ends at a match or at the exception for an index past the
  // last station. If two stations share an address, the lower index wins.
  for (std::size_t i = 0;; ++i) {
    try {
      if (sim.with_reader([](Reader& r) { return r.address(); }, i) == address) return i;
    } catch (const std::out_of_range&) {
      return std::nullopt;
    }
  }
}

}  // namespace

bool apply_field_command(Simulator& sim, const std::string& line, std::string& error) {
  std::istringstream words(line);
  std::string command;
  words >> command;
  std::size_t station = 0;
  if (!command.empty() && command[0] == '@') {
    char* end = nullptr;
    // Base 0 accepts decimal and hexadecimal, so @16 and @0x10 name the same station. A bare @,
    // trailing characters or a number above 255 find none.
    const unsigned long address = std::strtoul(command.c_str() + 1, &end, 0);
    const auto found = command.size() > 1 && *end == '\0' && address <= 255
                           ? station_of(sim, static_cast<unsigned>(address))
                           : std::nullopt;
    if (!found) {
      error = "no station " + command.substr(1);
      return false;
    }
    station = *found;
    command.clear();
    words >> command;
  }
  std::string argument, extra;
  // A third word is read only to detect it, so a card description cannot contain spaces.
  words >> argument >> extra;
  if (!extra.empty()) {
    error = "one argument at most: \"" + line + "\"";
    return false;
  }
  if (command == "remove" && argument.empty()) {
    sim.with_reader([](Reader& reader) { reader.clear_field(); }, station);
    return true;
  }
  if (command == "insert" && !argument.empty()) {
    std::string image_path;
    const auto card = parse_card_text(argument, image_path, error);
    if (!card) return false;
    return sim.with_reader(
        [&](Reader& reader) {
          // Caught inside the callback, so a card the reader refuses becomes an error text and
          // does not end the serving thread.
          try {
            reader.place_card(*card);
            return true;
          } catch (const std::exception& e) {
            error = e.what();
            return false;
          }
        },
        station);
  }
  if (command == "cpu") {
    CpuCardKind kind = CpuCardKind::none;
    if (argument == "t0") {
      kind = CpuCardKind::t0;
    } else if (argument == "t1") {
      kind = CpuCardKind::t1;
    } else if (argument != "none") {
      error = "cpu takes none, t0 or t1, not \"" + argument + "\"";
      return false;
    }
    sim.with_reader([kind](Reader& reader) { reader.insert_cpu_card(kind); }, station);
    return true;
  }
  error = "unknown command \"" + line + "\" (remove, insert CARD, cpu none|t0|t1)";
  return false;
}

FieldControl::~FieldControl() {
  stop();
}

bool FieldControl::start(Simulator& sim, const std::string& path, std::string& error) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link is refused even when it points to a FIFO.
  if (lstat(path.c_str(), &info) == 0) {
    if (!S_ISFIFO(info.st_mode)) {
      error = path + " exists and is not a FIFO";
      return false;
    }
  } else if (mkfifo(path.c_str(), 0600) != 0) {
    error = "cannot make the FIFO " + path + ": " + std::strerror(errno);
    return false;
  }
  // Read and write: the FIFO never reports end of file when a writer closes.
  fifo_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // Both descriptors are needed. If the pipe fails, the FIFO is closed again and fifo_ returns to
  // -1, the mark for not open.
  if (fifo_ < 0 || pipe2(wake_, O_CLOEXEC) != 0) {
    error = "cannot open the FIFO " + path + ": " + std::strerror(errno);
    if (fifo_ >= 0) close(fifo_);
    fifo_ = -1;
    return false;
  }
  path_ = path;
  // The thread keeps a reference to sim, which must therefore live until stop() has returned.
  thread_ = std::thread([this, &sim] { serve(sim); });
  return true;
}

void FieldControl::stop() {
  if (thread_.joinable()) {
    const char byte = 0;
    // The byte's value does not matter; its arrival ends the endless poll in serve(). The join has
    // to come before the closing below, because the thread still uses these descriptors.
    [[maybe_unused]] const auto written = write(wake_[1], &byte, 1);
    thread_.join();
  }
  for (int* fd : {&fifo_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  // This also removes a FIFO that existed before start(). With the path cleared and the
  // descriptors at -1, a second stop() does nothing.
  if (!path_.empty()) unlink(path_.c_str());
  path_.clear();
}

void FieldControl::serve(Simulator& sim) {
  // Kept across reads, since a command may arrive in pieces and one read may hold several.
  std::string line;
  bool overlong = false;
  for (;;) {
    pollfd fds[2] = {{fifo_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Tested before the FIFO, so a stop is not held up by commands still waiting there.
    if (fds[1].revents) return;
    char buffer[512];
    const ssize_t got = read(fifo_, buffer, sizeof buffer);
    // The FIFO does not block, so a read that brings nothing just goes back to poll.
    if (got <= 0) continue;
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] != '\n') {
        // A line of exactly 4096 characters still counts; one more sets overlong, and the rest is
        // discarded up to the newline.
        if (line.size() < kMostLine) {
          line.push_back(buffer[i]);
        } else {
          overlong = true;
        }
        continue;
      }
      std::string error;
      if (overlong) {
        std::fprintf(stderr, "tqsim: control: a line of more than %zu characters, dropped\n",
                     kMostLine);
      } else if (line.find_first_not_of(" \t\r") == std::string::npos) {
        // blank lines are nothing
      } else if (apply_field_command(sim, line, error)) {
        std::printf("tqsim: control: %s\n", line.c_str());
        // Flushed at once so that a program reading this output through a pipe sees that the
        // command has been applied.
        std::fflush(stdout);
      } else {
        std::fprintf(stderr, "tqsim: control: %s\n", error.c_str());
      }
      line.clear();
      overlong = false;
    }
  }
}

}  // namespace tq::sim
