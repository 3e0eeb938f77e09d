/*
 * Writes the JSON that records which blocks of a raw card image were really read, and loads it
 * back. companion_text builds the text from the image's sector states, and load_companion turns it
 * into one flag per block after comparing each listed block with the image. Loading and the
 * existence test share read_companion_file, which limits the size, parses the text and checks its
 * shape, so the code after it can count on a "blocks" object. A refused companion is reported as
 * text in an error string.
 */
#include "files/dump_companion.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "files/json_reader.h"
#include "input/arg_parser.h"
#include "input/hex_input.h"

namespace tqtool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCreator = "tqtool";
constexpr const char* kFileType = "mfcard";
// A companion lists at most 256 blocks of 32 hex digits and their keys; a
// file far larger than that is not one.
constexpr std::uintmax_t kMaxCompanionBytes = 256 * 1024;

std::span<const std::uint8_t> block_bytes(const CardImage& image, int block) {
  return {image.block(block), kBlockSize};
}

// Sectors that were not read get no entry, so their zeros are not shown as access bytes. A key
// that is not known is left out instead of being written empty.
Json sector_keys(const CardImage& image) {
  Json keys = Json::object();
  for (int sector = 0; sector < image.layout.sector_count(); ++sector) {
    const SectorState& state = image.sectors[static_cast<std::size_t>(sector)];
    if (!state.done) continue;
    const std::uint8_t* trailer = image.block(CardLayout::trailer_block(sector));
    Json entry = Json::object();
    if (state.key_a) entry.set("KeyA", format_hex(*state.key_a));
    if (state.key_b) entry.set("KeyB", format_hex(*state.key_b));
    // Four bytes from trailer byte 6 on: the three access bytes and byte 9, which follows them.
    entry.set("AccessConditions",
              format_hex(std::span<const std::uint8_t>(trailer + kTrailerAccess, 4)));
    keys.set(std::to_string(sector), std::move(entry));
  }
  return keys;
}

std::string problem(const fs::path& file, const std::string& why) {
  return file.string() + " stands beside the image but cannot be used as its companion: " + why +
         ". Move it away, or restore from a matching pair.";
}

// The file as the JSON of a Mifare Classic dump, or nothing with the reason.
std::optional<JsonRead> read_companion_file(const fs::path& file, std::string& why) {
  std::error_code error;
  // The size is tested first, so an oversized file is refused without being loaded.
  const std::uintmax_t size = fs::file_size(file, error);
  if (error) {
    why = error.message();
    return std::nullopt;
  }
  if (size > kMaxCompanionBytes) {
    why = "it is far larger than a dump's companion";
    return std::nullopt;
  }
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  if (!stream) {
    why = "it cannot be read";
    return std::nullopt;
  }
  // An empty file is refused here too: the reader fails at character 1.
  JsonParse parsed = read_json(text.str());
  if (!parsed.value) {
    why = "it is not JSON (" + parsed.error + ")";
    return std::nullopt;
  }
  // find gives null when the top value is not an object, so an array or a bare number is refused
  // without a test of its own.
  const JsonRead* type = parsed.value->find("FileType");
  const JsonRead* blocks = parsed.value->find("blocks");
  if (type == nullptr || type->text != kFileType || blocks == nullptr ||
      blocks->kind != JsonRead::Kind::kObject) {
    why = "it is not the JSON of a Mifare Classic dump";
    return std::nullopt;
  }
  // type and blocks point into parsed.value, so they must not be used after this move;
  // load_companion looks "blocks" up again in the result.
  return std::move(parsed.value);
}

}  // namespace

fs::path companion_path(const fs::path& image) {
  fs::path path = image;
  path += ".json";
  return path;
}

std::string companion_text(const CardImage& image, const CardIdentity& card) {
  Json card_json = Json::object({{"UID", format_hex(card.uid)}});
  // Low byte first: a type of 0x0344 gives 44, then 03.
  const std::uint8_t atqa[2] = {static_cast<std::uint8_t>(card.type),
                                static_cast<std::uint8_t>(card.type >> 8)};
  card_json.set("ATQA", format_hex(atqa));
  if (card.select_answer) {
    card_json.set("SAK", format_hex(std::span<const std::uint8_t>(&*card.select_answer, 1)));
  }
  Json blocks = Json::object();
  Json missing = Json::array();
  bool complete = true;
  for (int sector = 0; sector < image.layout.sector_count(); ++sector) {
    if (!image.sectors[static_cast<std::size_t>(sector)].done) {
      // The blocks of this sector stay out of "blocks" as well, which is what makes load_companion
      // leave them unknown.
      missing.push(sector);
      complete = false;
      continue;
    }
    const int first = CardLayout::first_block(sector);
    for (int block = first; block < first + CardLayout::blocks_in_sector(sector); ++block) {
      blocks.set(std::to_string(block), format_hex(block_bytes(image, block)));
    }
  }
  Json json = Json::object({{"Created", kCreator},
                            {"FileType", kFileType},
                            {"Card", std::move(card_json)},
                            {"Size", image.layout.image_size()},
                            {"Complete", complete},
                            {"blocks", std::move(blocks)},
                            {"SectorKeys", sector_keys(image)},
                            {"MissingSectors", std::move(missing)}});
  return json.dump() + "\n";
}

// The reason for a failure is dropped: a missing file, a read error and foreign JSON all give
// false.
bool companion_exists(const fs::path& image) {
  std::string error;
  return read_companion_file(companion_path(image), error).has_value();
}

CompanionLoad load_companion(const fs::path& image, std::span<const std::uint8_t> image_bytes) {
  CompanionLoad load;
  const fs::path file = companion_path(image);
  std::error_code exists_error;
  if (!fs::exists(file, exists_error)) return load;
  // On failure load.error holds only the bare reason, which is then wrapped in a full sentence; on
  // success it stays empty.
  const auto read = read_companion_file(file, load.error);
  if (!read) {
    load.error = problem(file, load.error);
    return load;
  }
  const JsonRead& json = *read;
  const JsonRead* blocks = json.find("blocks");
  const std::size_t block_count = image_bytes.size() / kBlockSize;
  // "Size" may be absent, but if present it must match. One that is not a number leaves number at
  // 0 and so fails for any image that holds bytes.
  if (const JsonRead* stated = json.find("Size");
      stated != nullptr && stated->number != static_cast<std::int64_t>(image_bytes.size())) {
    load.error = problem(file, "it describes an image of " + std::to_string(stated->number) +
                                   " bytes, not " + std::to_string(image_bytes.size()));
    return load;
  }
  Companion companion;
  // Blocks start as unknown, and those the companion omits stay so.
  companion.known_blocks.assign(block_count, false);
  for (const auto& [key, value] : blocks->members) {
    // A 1024-byte image has 64 blocks, so the names 0 to 63 are accepted.
    const auto number = parse_integer(key, 0, static_cast<long long>(block_count) - 1);
    const auto bytes = parse_hex_exact(value.text, kBlockSize);
    if (!number || value.kind != JsonRead::Kind::kString || !bytes) {
      load.error = problem(file, "its block \"" + key + "\" is not a block of this image");
      return load;
    }
    const auto at = static_cast<std::size_t>(*number);
    const auto in_image = image_bytes.subspan(at * kBlockSize, kBlockSize);
    // One differing block rejects the whole pair: load.companion is set only after the loop, so a
    // caller never gets a partly filled one.
    if (!std::equal(bytes->begin(), bytes->end(), in_image.begin())) {
      load.error = problem(file, "its block " + key + " differs from the image");
      return load;
    }
    companion.known_blocks[at] = true;
  }
  load.companion = std::move(companion);
  return load;
}

}  // namespace tqtool
