// Card images on disk: the raw dump other Mifare tools read and write, the
// card's memory byte for byte, 1024 bytes for a 1K card and 4096 for a 4K.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tq::sim {

// The file's bytes, or nothing with a reason in `error` when it cannot be
// read or is neither 1024 nor 4096 bytes long.
std::optional<std::vector<std::uint8_t>> load_card_image(const std::string& path,
                                                         std::string& error);
bool save_card_image(const std::string& path, std::span<const std::uint8_t> image,
                     std::string& error);

}  // namespace tq::sim
