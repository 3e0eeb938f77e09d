// The host's baud rate as the simulated reader sees it on the pty, and how
// long bytes take on a serial line at that rate. A pty moves bytes at once,
// but a host that paces itself as on a real line (or a real line behind a
// serial device server) takes that long to receive them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tq::sim {

// Each byte on the line: a start bit, 8 data bits, the parity bit when mark
// or space parity is in force, and a stop bit.
inline constexpr int kFrameBitsPlain = 10;
inline constexpr int kFrameBitsStickParity = 11;

// The output baud rate in force on the terminal behind fd (on a pty master,
// the slave's settings), or 0 when it cannot be read.
std::int32_t line_baud(int fd);

// Milliseconds that count bytes take at baud with bits_per_byte bits each,
// rounded up; 0 when the baud rate is unknown (0).
std::int64_t line_time_ms(std::size_t count, std::int32_t baud, int bits_per_byte);

}  // namespace tq::sim
