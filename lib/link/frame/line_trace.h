// The line trace: with TQ_TRACE=1 in the environment at an opening call, the
// library writes one line to standard error for every frame on the line and
// every try that failed, so a user can see what passed between the host and
// the reader. Off, it costs one test of a flag per event.
//
//   tq   0.012 dev 80 -> seq 05 cmd 46 read: 04
//   tq   0.015 dev 80 <- seq 05 status 00: 48 65 6C 6C 6F 2C 20 74 71 74 6F 6F 6C 21 20 20
//   tq   0.737 dev 80 !! try 1 of 3: 15 instead of DLE after the frame; pause 720 ms
//
// Keys never appear: the key of a load-key request, and the key bytes of a
// sector trailer written or read (a block, a unit, a combined write or read),
// show as "**".
#pragma once

#include <cstdarg>
#include <cstdint>
#include <span>

#include "link/session.h"

// Lets the compiler check a printf-style format (parameter `text`) against
// the arguments from parameter `first` on.
#if defined(__MINGW_PRINTF_FORMAT)
// MinGW-w64 formats with its own C99 printf, not the one of msvcrt.dll.
#define TQ_PRINTF_LIKE(text, first) __attribute__((format(__MINGW_PRINTF_FORMAT, text, first)))
#elif defined(__GNUC__)
#define TQ_PRINTF_LIKE(text, first) __attribute__((format(printf, text, first)))
#else
#define TQ_PRINTF_LIKE(text, first)
#endif

namespace tq {

// Reads TQ_TRACE; called by the opening functions. The setting is one for
// the process, as the environment is.
void update_trace_setting();
// Whether the trace is on; and switching it, for tests.
bool trace_on();
void set_trace(bool on);
// Off, with the clock of the first line forgotten: as at load.
void reset_trace();

namespace trace_detail {
void request(Session& session, std::uint8_t sequence, std::uint8_t command,
             std::span<const std::uint8_t> payload, int attempt);
void answer(Session& session, std::uint8_t sequence, std::uint8_t status,
            std::span<const std::uint8_t> data);
void note(Session& session, const char* mark, const char* format, std::va_list args);
void port_failure(Session& session, const char* what, std::int16_t result);
}  // namespace trace_detail

// A request frame as it goes out, on every try.
inline void trace_request(Session& session, std::uint8_t sequence, std::uint8_t command,
                          std::span<const std::uint8_t> payload, int attempt) {
  if (trace_on()) trace_detail::request(session, sequence, command, payload, attempt);
}

// An answer frame accepted with DLE.
inline void trace_answer(Session& session, std::uint8_t sequence, std::uint8_t status,
                         std::span<const std::uint8_t> data) {
  if (trace_on()) trace_detail::answer(session, sequence, status, data);
}

// Anything else: "!!" for a failed try or a failure, "->" and "<-" for bytes
// outside the frames (the address step, raw blocks, chunks).
TQ_PRINTF_LIKE(3, 4)
inline void trace_note(Session& session, const char* mark, const char* format, ...) {
  if (!trace_on()) return;
  std::va_list args;
  va_start(args, format);
  trace_detail::note(session, mark, format, args);
  va_end(args);
}

// A transfer or setting the port failed: what failed, the status, and the
// system's reason when the port gave one.
inline void trace_port_failure(Session& session, const char* what, std::int16_t result) {
  if (trace_on()) trace_detail::port_failure(session, what, result);
}

}  // namespace tq
