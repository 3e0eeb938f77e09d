#include "files/replace_file.h"

#include <random>

#include "platform/files/durable_file.h"

namespace tqtool {
namespace {

namespace fs = std::filesystem;

constexpr int kNameTries = 8;  // temporary names tried before giving up

// ".NAME.tmp-1a2b3c4d" beside the file: hidden, and on the same file system,
// so that the rename is a single step.
fs::path temporary_name(const fs::path& path, std::mt19937& random) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".tmp-%08x", static_cast<unsigned>(random()));
  return path.parent_path() / ("." + path.filename().string() + suffix);
}

std::string failure(const fs::path& path, const std::error_code& error) {
  return "Cannot write " + path.string() + ": " + error.message() +
         ". The file was left as it was.";
}

}  // namespace

std::string replace_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::error_code error;
  // A device, a FIFO or a pipe (/dev/stdout into a pipe) is written as it
  // stands: a rename would put a plain file in its place, as root even in
  // place of /dev/null. Only a plain file is replaced.
  const fs::file_status kind = fs::status(path, error);
  if (!error && fs::exists(kind) && !fs::is_regular_file(kind) && !fs::is_directory(kind)) {
    error = write_into_existing(path, bytes);
    if (error) {
      return "Cannot write " + path.string() + ": " + error.message() +
             ". It is not a plain file, so what it received before the failure stays there.";
    }
    return {};
  }
  error.clear();
  fs::path target = path;
  // A name that does not exist yet is no error here; the write below tells.
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    target = fs::weakly_canonical(path, error);
    if (error) return failure(path, error);
  }
  std::mt19937 random(std::random_device{}());
  fs::path temporary;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    temporary = temporary_name(target, random);
    error = write_new_file_durably(temporary, bytes);
    if (error != std::errc::file_exists) break;
  }
  if (error) return failure(path, error);
  const fs::file_status old_file = fs::status(target, error);
  if (fs::is_regular_file(old_file)) fs::permissions(temporary, old_file.permissions(), error);
  error.clear();
  fs::rename(temporary, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return failure(path, error);
  }
  // The data are on the disk; a failure to flush the folder's entry only
  // means a crash in the next moments could bring back the old file.
  sync_folder(target.parent_path());
  return {};
}

}  // namespace tqtool
