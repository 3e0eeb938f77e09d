// What the whole benchmark process holds and uses, read from the system:
// the readers' threads, the library's devices and the simulated readers
// serving them all live in it.
#pragma once

namespace tq::bench {

// Open file descriptors.
int open_descriptors();
// Resident memory in KiB (VmRSS); 0 when it cannot be read.
double resident_kib();
// Processor time of all the process's threads so far, in seconds.
double process_cpu_seconds();
// Processor time of the calling thread so far, in seconds.
double thread_cpu_seconds();
// The whole machine's processor time so far, in clock ticks: busy (any
// process, the kernel's own workers included) and in all, idle included.
// Ticks of the system's pty work are done by kernel workers, not charged to
// the process that wrote.
struct MachineTicks {
  double busy = 0;
  double total = 0;
};
MachineTicks machine_ticks();
// Seconds a thread has spent on a processor and ready to run but waiting
// for one, from the scheduler's statistics.
struct SchedTimes {
  double run = 0;
  double wait = 0;
};
SchedTimes this_thread_sched();
// The same summed over the process's threads alive now.
SchedTimes live_threads_sched();
// The processors this process may run on.
int usable_cores();
// Raises the soft limit on open descriptors to the hard one: a process with
// a hundred readers and their simulators needs more than the usual 1,024.
void raise_descriptor_limit();

}  // namespace tq::bench
