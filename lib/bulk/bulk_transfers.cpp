// Bulk transfers of the whole card image, outside the frames: reading it
// (the raw block comes ahead of the answer), writing it in acknowledged
// chunks, and collecting what the reader sends in its automatic mode. Also the
// update command, whose answer comes without the reader's STX.
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "codec/hex_text.h"
#include "link/commands.h"
#include "link/frame/exchange.h"
#include "link/frame/frame_link.h"
#include "link/frame/line_trace.h"
#include "link/null_pointers.h"
#include "link/session.h"
#include "tqreader.h"

namespace tq {
namespace {

using CardImage = std::array<std::uint8_t, kBulkSize>;
using ImageSpan = std::span<std::uint8_t, kBulkSize>;
using ConstImageSpan = std::span<const std::uint8_t, kBulkSize>;
using ImageText = std::span<char, 2 * kBulkSize + 1>;

// The reader acknowledges each 64-byte chunk of an image with ETX.
constexpr std::size_t kChunkSize = 64;
// Lets the reader get ready for the chunks after it took the write request.
constexpr std::uint32_t kBeforeChunksMs = 100;

std::int16_t read_all(Session& session, ImageSpan image) {
  const std::array<std::uint8_t, 1> payload{0x00};
  if (std::int16_t result = send_frame(session, cmd::kReadAll, payload)) return result;
  // receive_frame reads the raw image into bulk_buffer before the answer.
  if (std::int16_t result = receive_dropped(session, AnswerStart::after_raw_image)) return result;
  const auto& bulk = session.line().bulk_buffer;
  std::copy(bulk.begin(), bulk.end(), image.begin());
  return TQ_OK;
}

std::int16_t read_auto(Session& session, ImageSpan image) {
  const std::int16_t result = read_block(session.port(), image);
  trace_note(session, result == TQ_OK ? "<-" : "!!", "automatic-mode image (%d)", result);
  return result;
}

std::int16_t write_all(Session& session, ConstImageSpan image) {
  const std::array<std::uint8_t, 1> payload{static_cast<std::uint8_t>(session.dev())};
  if (std::int16_t result = send_frame(session, cmd::kWriteAll, payload)) return result;
  platform().sleep_ms(kBeforeChunksMs);
  SerialPort& port = session.port();
  AnswerStart answer = AnswerStart::after_stx;
  for (std::size_t at = 0; at < image.size(); at += kChunkSize) {
    const std::size_t chunk = at / kChunkSize;
    if (std::int16_t result = write_block(port, image.subspan(at, kChunkSize))) {
      trace_note(session, "!!", "image chunk %zu was not taken (%d)", chunk, result);
      return result;
    }
    const std::int16_t reply = read_byte_timed(port);
    if (reply != kEtx) {
      // The reader stopped taking chunks and goes straight to its answer,
      // without the STX: accept it at once.
      trace_note(session, "!!", "image chunk %zu not acknowledged (%d); answer without STX", chunk,
                 reply);
      answer = AnswerStart::at_once;
      break;
    }
    trace_note(session, "->", "image chunk %zu of 16, 64 bytes, acknowledged", chunk);
  }
  return receive_dropped(session, answer);
}

std::int16_t image_to_text(std::int16_t result, const CardImage& image, char* text) {
  if (result != TQ_OK) return result;
  bytes_to_hex(image, ImageText(text, ImageText::extent));
  return TQ_OK;
}

}  // namespace
}  // namespace tq

using namespace tq;

extern "C" {

TQ_API int16_t TQ_CALL tq_update(int32_t dev) {
  Session session(dev);
  const std::array<std::uint8_t, 2> payload{0x00, 0x00};
  if (send_frame(session, cmd::kUpdate, payload) != TQ_OK) return TQ_ERR_LINK;
  // The reader answers the update without its STX.
  return receive_dropped(session, AnswerStart::at_once);
}

TQ_API int16_t TQ_CALL tq_read_all(int32_t dev, uint8_t* image) {
  if (tq::any_null(image)) return TQ_ERR_PARAM;
  Session session(dev);
  return read_all(session, ImageSpan(image, kBulkSize));
}

TQ_API int16_t TQ_CALL tq_read_allhex(int32_t dev, char* text) {
  if (tq::any_null(text)) return TQ_ERR_PARAM;
  Session session(dev);
  CardImage image;
  return image_to_text(read_all(session, image), image, text);
}

TQ_API int16_t TQ_CALL tq_read_auto(int32_t dev, uint8_t* image) {
  if (tq::any_null(image)) return TQ_ERR_PARAM;
  Session session(dev);
  return read_auto(session, ImageSpan(image, kBulkSize));
}

TQ_API int16_t TQ_CALL tq_read_autohex(int32_t dev, char* text) {
  if (tq::any_null(text)) return TQ_ERR_PARAM;
  Session session(dev);
  CardImage image;
  return image_to_text(read_auto(session, image), image, text);
}

TQ_API int16_t TQ_CALL tq_write_all(int32_t dev, const uint8_t* image) {
  if (tq::any_null(image)) return TQ_ERR_PARAM;
  Session session(dev);
  return write_all(session, ConstImageSpan(image, kBulkSize));
}

TQ_API int16_t TQ_CALL tq_write_allhex(int32_t dev, const char* text) {
  if (tq::any_null(text)) return TQ_ERR_PARAM;
  Session session(dev);
  CardImage image;
  if (hex_to_bytes(text, 2 * kBulkSize, image) != TQ_OK) return TQ_ERR_PARAM;
  return write_all(session, image);
}

}  // extern "C"
