/*
 * Holds a card image in memory, loads raw image files and renders an image as a text table or as
 * JSON. Loading yields only bytes whose length fits a card layout. Both renderers walk the sectors
 * in order and consult each sector's done flag before showing its blocks, because the bytes of an
 * unread sector are just the zeros the constructor put there.
 */
#include "format/card_image.h"

#include <cctype>
#include <cstdio>
#include <span>

#include "format/access_bits.h"
#include "format/value_block_format.h"
#include "input/hex_input.h"
#include "platform/files/input_file.h"

namespace tqtool {
namespace {

std::span<const std::uint8_t, kBlockSize> block_span(const CardImage& image, int number) {
  return std::span<const std::uint8_t, kBlockSize>(image.block(number), kBlockSize);
}

// Inconsistent access bytes still show their codes, taken from the plain bits, with the warning
// added.
std::string trailer_note(std::span<const std::uint8_t, kBlockSize> trailer) {
  const AccessDecoding decoding = decode_access(trailer_access(trailer));
  char text[64];
  std::snprintf(text, sizeof text, "codes %d %d %d %d%s", decoding.codes[0], decoding.codes[1],
                decoding.codes[2], decoding.codes[3],
                decoding.consistent() ? "" : " (inconsistent access bytes)");
  return text;
}

// A block that is a valid value block shows its value; any other its bytes as text.
std::string data_note(std::span<const std::uint8_t, kBlockSize> bytes) {
  const ValueDecoding value = decode_value_block(bytes);
  // Only a block that passes the value block format is shown as a number, for example "value 100,
  // address 4".
  if (!value.valid()) return "|" + printable_text(bytes) + "|";
  return "value " + std::to_string(value.value) + ", address " + std::to_string(value.address);
}

}  // namespace

// The buffer has its full size from the start, so blocks can be filled in any order and unread
// ones stay zero.
CardImage::CardImage(CardLayout card_layout)
    : layout(card_layout),
      bytes(card_layout.image_size(), 0),
      sectors(static_cast<std::size_t>(card_layout.sector_count())) {}

LoadedImage load_image_file(const std::string& path) {
  LoadedImage loaded;
  // One byte more than the largest image tells a too-long file apart.
  InputFile input = read_input_file(path, kImage4k);
  // A file that is too large is let through here, so that it gets the message about image sizes
  // below instead of the reader's own error.
  if (!input.error.empty() && !input.too_large) {
    // The error becomes a sentence of its own: capital first, full stop last. The test above
    // ensures that there is a first character.
    input.error[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(input.error[0])));
    loaded.error = input.error + ".";
    return loaded;
  }
  loaded.bytes = std::move(input.bytes);
  // Forces a length of 4097, which is no image size, so the check below refuses the file however
  // many bytes the reader kept.
  if (input.too_large) loaded.bytes.resize(kImage4k + 1);
  if (!CardLayout::for_image_size(loaded.bytes.size())) {
    loaded.error = path + " is not a card image: it holds " +
                   (loaded.bytes.size() > kImage4k ? std::string("more than 4096")
                                                   : std::to_string(loaded.bytes.size())) +
                   " bytes, but an image holds 1024 (1K card) or 4096 (4K card).";
    // Bytes of a wrong length are not handed on together with the error.
    loaded.bytes.clear();
  }
  return loaded;
}

std::string image_table(const CardImage& image) {
  std::string text;
  for (int sector = 0; sector < image.layout.sector_count(); ++sector) {
    const SectorState& state = image.sectors[static_cast<std::size_t>(sector)];
    char head[32];
    std::snprintf(head, sizeof head, "Sector %2d  ", sector);
    text += head;
    // A note takes the place of the plain "read" or "not read", even for a sector that was read.
    text += state.note.empty() ? (state.done ? "read" : "not read") : state.note;
    text += '\n';
    // An unread sector gets its heading only; rows of zeros would look like data.
    if (!state.done) continue;
    const int first = CardLayout::first_block(sector);
    for (int block = first; block < first + CardLayout::blocks_in_sector(sector); ++block) {
      const auto bytes = block_span(image, block);
      char number[16];
      std::snprintf(number, sizeof number, "  %3d  ", block);
      text += number;
      text += format_hex(bytes, ' ');
      text += "  ";
      text += CardLayout::is_trailer(block) ? trailer_note(bytes) : data_note(bytes);
      text += '\n';
    }
  }
  return text;
}

Json image_json(const CardImage& image) {
  Json sectors = Json::array();
  bool all_done = true;
  for (int sector = 0; sector < image.layout.sector_count(); ++sector) {
    const SectorState& state = image.sectors[static_cast<std::size_t>(sector)];
    // One unread sector is enough to make "ok" false for the whole image.
    all_done = all_done && state.done;
    Json entry = Json::object({{"sector", sector}, {"read", state.done}, {"note", state.note}});
    Json blocks = Json::array();
    if (state.done) {
      const int first = CardLayout::first_block(sector);
      for (int block = first; block < first + CardLayout::blocks_in_sector(sector); ++block) {
        blocks.push(format_hex(block_span(image, block)));
      }
    }
    // Set for unread sectors too, as an empty array, so a consumer finds the member in every
    // entry.
    entry.set("blocks", std::move(blocks));
    sectors.push(std::move(entry));
  }
  return Json::object(
      {{"ok", all_done}, {"size", image.layout.image_size()}, {"sectors", std::move(sectors)}});
}

}  // namespace tqtool
