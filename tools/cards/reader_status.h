// The reader's status bytes, as `info` shows them and `scan` reports what
// answered.
#pragma once

#include <cstdint>
#include <vector>

namespace tqtool {

// Reads the status bytes of the open device into `status`; a library status
// code (TQ_OK on success).
int read_reader_status(std::int32_t dev, std::vector<std::uint8_t>& status);

}  // namespace tqtool
