// A Mifare Classic card image: the 1024 or 4096 bytes of every block in
// order, the raw file format that Mifare dump and restore tools share, and
// the readable hex table and JSON forms of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "format/card_layout.h"
#include "format/json_value.h"

namespace tqtool {

struct SectorState {
  SectorState() = default;
  SectorState(bool done_state, std::string note_text)
      : done(done_state), note(std::move(note_text)) {}

  bool done = false;  // read (dump) or written (restore)
  std::string note;   // with which key ("key A FFFFFFFFFFFF"), or why not
  // The key that opened the sector in a dump, as key A or key B.
  std::optional<Key> key_a;
  std::optional<Key> key_b;
};

// The card an image comes from, as the reader found it.
struct CardIdentity {
  std::uint16_t type = 0;         // the answer to a request, first byte low
  std::vector<std::uint8_t> uid;  // serial bytes in the order the reader sent them
  std::uint32_t serial = 0;       // the serial number that selects it (the last cascade level)
  std::optional<std::uint8_t> select_answer;
};

struct CardImage {
  CardLayout layout;
  std::vector<std::uint8_t> bytes;   // layout.image_size() bytes
  std::vector<SectorState> sectors;  // layout.sector_count() entries

  explicit CardImage(CardLayout card_layout);
  std::uint8_t* block(int number) { return bytes.data() + number * kBlockSize; }
  const std::uint8_t* block(int number) const { return bytes.data() + number * kBlockSize; }
};

// Reads an image file; the error is a sentence when the file cannot be read
// or its size is neither 1024 nor 4096 bytes.
struct LoadedImage {
  std::vector<std::uint8_t> bytes;
  std::string error;
};
LoadedImage load_image_file(const std::string& path);

// One line per block: block number, 16 hex bytes, the bytes as text; a
// heading per sector, and the access bytes and codes beside each trailer.
std::string image_table(const CardImage& image);
Json image_json(const CardImage& image);

}  // namespace tqtool
