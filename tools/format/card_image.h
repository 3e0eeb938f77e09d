// A Mifare Classic card image: the 1024 or 4096 bytes of every block in
// order, the raw file format that Mifare dump and restore tools share, and
// the readable hex table and JSON forms of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "card_layout.h"
#include "json_value.h"

namespace tqtool {

struct SectorState {
  bool done = false;  // read (dump) or written (restore)
  std::string note;   // with which key ("key A FFFFFFFFFFFF"), or why not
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

// Writes the bytes; an empty result on success, else a sentence.
std::string save_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

// One line per block: block number, 16 hex bytes, the bytes as text; a
// heading per sector, and the access bytes and codes beside each trailer.
std::string image_table(const CardImage& image);
Json image_json(const CardImage& image);

}  // namespace tqtool
