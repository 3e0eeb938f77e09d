// Writing a file so that a failure never costs the file that was there:
// what `dump -o` and `eeprom read -o` write goes through here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace tqtool {

// Puts the bytes at `path` so that the name holds either its old file or the
// complete new one, never a part: the bytes go to a temporary file in the same
// folder, are flushed to the disk and renamed over the old name. A file that
// stood there keeps its permissions; a symbolic link stays and its target is
// replaced. A device, FIFO or pipe at the path is written into directly,
// never replaced; a folder is refused. Empty on success, else a sentence naming the file and the
// system's reason; the old file is then untouched and no temporary file stays.
std::string replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace tqtool
