// Writing a new file so that its bytes are on the disk, not only in the
// system's cache, before anything refers to it: a rename that follows can
// then never leave a name pointing at a file whose data were lost in a crash.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace tqtool {

// Creates `path`, which must not exist yet (std::errc::file_exists when it
// does), writes the bytes and flushes them to the disk before closing. On
// failure the partly written file is removed and the system's reason given.
std::error_code write_new_file_durably(const std::filesystem::path& path,
                                       std::span<const std::uint8_t> bytes);

// Writes the bytes into `path` as it stands, which must exist: a device, a
// FIFO or a pipe, which a rename would replace by a plain file. Nothing is
// created; a FIFO that no program reads is an error, not a wait.
std::error_code write_into_existing(const std::filesystem::path& path,
                                    std::span<const std::uint8_t> bytes);

// Flushes a folder's list of names to the disk, so that a rename into it
// survives a crash. Where the system has no such flush it does nothing.
std::error_code sync_folder(const std::filesystem::path& folder);

}  // namespace tqtool
