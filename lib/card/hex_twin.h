// The two shapes of a hex twin: a read that gives its bytes as hex text, and a
// write that takes them as hex text. Both work in a buffer of their own, so the
// caller's text is written only on success and nothing is sent for bad text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/hex_text.h"
#include "tqreader.h"

namespace tq {

// Runs read into N bytes of its own; on 0 writes them to text as 2N hex
// digits and a NUL (the text holds 2N + 1 characters).
template <std::size_t N, typename Read>
std::int16_t read_as_hex(char* text, Read read) {
  std::array<std::uint8_t, N> bytes{};
  if (std::int16_t result = read(std::span<std::uint8_t, N>(bytes))) return result;
  bytes_to_hex(bytes, std::span<char>(text, 2 * N + 1));
  return TQ_OK;
}

// Decodes exactly 2N characters of text into N bytes and runs write with
// them; any character that is not a hex digit gives -48 before write runs.
template <std::size_t N, typename Write>
std::int16_t write_from_hex(const char* text, Write write) {
  std::array<std::uint8_t, N> bytes{};
  if (hex_to_bytes(text, 2 * N, bytes) != TQ_OK) return TQ_ERR_PARAM;
  return write(std::span<const std::uint8_t, N>(bytes));
}

}  // namespace tq
