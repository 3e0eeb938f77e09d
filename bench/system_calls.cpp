/*
 * Counts, per thread, the C library calls that the linker redirects here. Each wrapper adds one to
 * its slot in a thread-local table and forwards its arguments to the real function, so counting
 * needs no lock and one thread never sees another's calls. Readers either sum the whole table or
 * format the growth since a saved snapshot, and taking a new snapshot leaves the running totals
 * alone.
 */
#include "system_calls.h"

#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdio>

namespace tq::bench {
namespace {

// These values index the name and counter arrays; kCallCount must stay last because it sizes them.
enum Call : std::size_t {
  kRead, kWrite, kPoll, kPpoll, kSelect, kTcdrain, kTcflush, kTcgetattr, kTcsetattr,
  kSend, kRecv, kSetsockopt, kNanosleep, kClockNanosleep, kCallCount
};
// Same order as Call: a swapped pair would mislabel counts, and a missing name would leave a null
// pointer at the end.
constexpr std::array<const char*, kCallCount> kNames{
    "read", "write", "poll", "ppoll", "select", "tcdrain", "tcflush", "tcgetattr", "tcsetattr",
    "send", "recv", "setsockopt", "nanosleep", "clock_nanosleep"};

thread_local std::array<std::uint64_t, kCallCount> counts{};
thread_local std::array<std::uint64_t, kCallCount> mix_from{};

void count(Call call) { ++counts[call]; }

}  // namespace

// Resetting the mix does not lower this sum, so a caller can subtract two readings across a reset.
std::uint64_t system_calls() {
  std::uint64_t total = 0;
  for (std::uint64_t n : counts) total += n;
  return total;
}

// Functions with no calls since the snapshot are left out, so the text is empty if nothing was
// counted. With 600 reads and per = 200 it gives "read 3.0"; per must not be zero.
std::string system_call_mix(double per) {
  std::string text;
  for (std::size_t i = 0; i < kCallCount; ++i) {
    const std::uint64_t n = counts[i] - mix_from[i];
    if (n == 0) continue;
    // The longest name with separator and space takes 18 characters, leaving 29 for the number
    // before the terminator.
    char part[48];
    std::snprintf(part, sizeof part, "%s%s %.1f", text.empty() ? "" : ", ", kNames[i],
                  static_cast<double>(n) / per);
    text += part;
  }
  return text;
}

void reset_system_call_mix() { mix_from = counts; }

}  // namespace tq::bench

using tq::bench::count;

// The wrappers: --wrap=NAME sends every call of NAME in this program's own
// objects (the library's static archives included) to __wrap_NAME.
extern "C" {
// The linker binds each __real_ name to the original function; calling plain read in a wrapper
// would re-enter it. C linkage keeps the names unmangled so they match.
ssize_t __real_read(int, void*, size_t);
ssize_t __real_write(int, const void*, size_t);
int __real_poll(pollfd*, nfds_t, int);
int __real_ppoll(pollfd*, nfds_t, const timespec*, const sigset_t*);
int __real_select(int, fd_set*, fd_set*, fd_set*, timeval*);
int __real_tcdrain(int);
int __real_tcflush(int, int);
int __real_tcgetattr(int, termios*);
int __real_tcsetattr(int, int, const termios*);
ssize_t __real_send(int, const void*, size_t, int);
ssize_t __real_recv(int, void*, size_t, int);
int __real_setsockopt(int, int, int, const void*, socklen_t);
int __real_nanosleep(const timespec*, timespec*);
int __real_clock_nanosleep(clockid_t, int, const timespec*, timespec*);

// Counting comes first, so failed calls count too, and the result and errno reach the caller
// untouched.
ssize_t __wrap_read(int fd, void* buf, size_t n) {
  count(tq::bench::kRead);
  return __real_read(fd, buf, n);
}
ssize_t __wrap_write(int fd, const void* buf, size_t n) {
  count(tq::bench::kWrite);
  return __real_write(fd, buf, n);
}
int __wrap_poll(pollfd* fds, nfds_t n, int timeout) {
  count(tq::bench::kPoll);
  return __real_poll(fds, n, timeout);
}
int __wrap_ppoll(pollfd* fds, nfds_t n, const timespec* timeout, const sigset_t* mask) {
  count(tq::bench::kPpoll);
  return __real_ppoll(fds, n, timeout, mask);
}
int __wrap_select(int n, fd_set* in, fd_set* out, fd_set* error, timeval* timeout) {
  count(tq::bench::kSelect);
  return __real_select(n, in, out, error, timeout);
}
int __wrap_tcdrain(int fd) {
  count(tq::bench::kTcdrain);
  return __real_tcdrain(fd);
}
int __wrap_tcflush(int fd, int queue) {
  count(tq::bench::kTcflush);
  return __real_tcflush(fd, queue);
}
int __wrap_tcgetattr(int fd, termios* tio) {
  count(tq::bench::kTcgetattr);
  return __real_tcgetattr(fd, tio);
}
int __wrap_tcsetattr(int fd, int when, const termios* tio) {
  count(tq::bench::kTcsetattr);
  return __real_tcsetattr(fd, when, tio);
}
ssize_t __wrap_send(int fd, const void* buf, size_t n, int flags) {
  count(tq::bench::kSend);
  return __real_send(fd, buf, n, flags);
}
ssize_t __wrap_recv(int fd, void* buf, size_t n, int flags) {
  count(tq::bench::kRecv);
  return __real_recv(fd, buf, n, flags);
}
int __wrap_setsockopt(int fd, int level, int name, const void* value, socklen_t size) {
  count(tq::bench::kSetsockopt);
  return __real_setsockopt(fd, level, name, value, size);
}
int __wrap_nanosleep(const timespec* wanted, timespec* left) {
  count(tq::bench::kNanosleep);
  return __real_nanosleep(wanted, left);
}
int __wrap_clock_nanosleep(clockid_t clock, int flags, const timespec* wanted, timespec* left) {
  count(tq::bench::kClockNanosleep);
  return __real_clock_nanosleep(clock, flags, wanted, left);
}
}
