// System calls made by the calling thread, counted by wrappers the linker
// puts around the C library's functions that enter the kernel (see
// bench/CMakeLists.txt). Each wrapped function counts as one call, which it
// is on Linux: tcdrain, tcflush, tcgetattr and tcsetattr are one ioctl each.
// Calls from inside the C library itself are not seen, nor clock_gettime,
// which the vDSO answers without entering the kernel.
#pragma once

#include <cstdint>
#include <string>

namespace tq::bench {

// This thread's count so far.
std::uint64_t system_calls();
// This thread's counts by function, as "read 3.0, write 2.0" per `per`
// calls of whatever was measured, since the last reset.
std::string system_call_mix(double per);
void reset_system_call_mix();

}  // namespace tq::bench
