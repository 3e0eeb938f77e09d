/*
 * Takes readings from Linux's /proc, the processor-time clocks and the scheduler's affinity mask,
 * keeping nothing between calls. The processor, tick and scheduler figures are running totals, so
 * a caller reads them before and after a stretch of work and subtracts. A /proc file or directory
 * that cannot be opened yields zeros, not an error.
 */
#include "process_figures.h"

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <fstream>
#include <string>

namespace tq::bench {
namespace {

double seconds_of(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int open_descriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return 0;
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count - 1;  // the directory's own, open while it is read
}

double resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // For "VmRSS:   5120 kB" the text after the 6-character label goes to stod, which skips the
    // blanks, stops at the unit and gives 5120.
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6));
  }
  return 0;
}

double process_cpu_seconds() {
  return seconds_of(CLOCK_PROCESS_CPUTIME_ID);
}

double thread_cpu_seconds() {
  return seconds_of(CLOCK_THREAD_CPUTIME_ID);
}

MachineTicks machine_ticks() {
  // "cpu  user nice system idle iowait irq softirq steal guest guest_nice";
  // guest time is counted in user already.
  std::ifstream stat("/proc/stat");
  std::string name;
  double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
  if (!(stat >> name >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal) ||
      name != "cpu") {
    return {};
  }
  // Waiting for I/O counts as idle: with user 50, system 20, idle 25, iowait 5 and the rest 0,
  // busy is 70 and the total 100.
  const double busy = user + nice + system + irq + softirq + steal;
  return {busy, busy + idle + iowait};
}

namespace {

// "run_ns wait_ns timeslices"
SchedTimes sched_of(const std::string& path) {
  std::ifstream stat(path);
  double run = 0;
  double wait = 0;
  if (!(stat >> run >> wait)) return {};
  return {run * 1e-9, wait * 1e-9};
}

}  // namespace

SchedTimes this_thread_sched() {
  return sched_of("/proc/thread-self/schedstat");
}

SchedTimes live_threads_sched() {
  SchedTimes sum;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return sum;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    // A thread that ends between the listing and this read has no file left to open, and adds
    // zeros.
    const SchedTimes thread =
        sched_of(std::string("/proc/self/task/") + entry->d_name + "/schedstat");
    sum.run += thread.run;
    sum.wait += thread.wait;
  }
  closedir(dir);
  return sum;
}

int usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Falling back to 1 keeps callers that divide by the count away from zero.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set);
}

void raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace tq::bench
