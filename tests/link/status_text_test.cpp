// tqx_status_text against the words of docs/troubleshooting.md: its table of
// the library's codes, and its table of what a reader status most often
// means after each kind of call.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "tqreader.h"
#include "tqreader_ext.h"

namespace {

// Result and text are kept together so that a test can check both from one call: the text is
// written even when the result is 1.
struct Answer {
  int result;
  std::string text;
};

// Runs tqx_status_text on a buffer of the documented size. call may be null, for a status with no
// call to go with it.
Answer text_of(int status, const char* call) {
  // Zeroed first, so a refused call yields an empty string and the text comparison fails cleanly.
  std::array<char, TQX_STATUS_TEXT_SIZE> text{};
  const int result =
      tqx_status_text(status, call, text.data(), static_cast<std::uint16_t>(text.size()));
  // The braces build a std::string from the characters up to the first NUL, a copy that outlives
  // the local buffer.
  return {result, text.data()};
}

// No call is stored here, because the meaning must not depend on one.
struct CodeCase {
  int status;
  const char* meaning;
};

// Library codes give TQ_OK with or without a call, unlike reader statuses, whose result is 1 when
// the call does not settle the meaning.
TEST(TqxStatusTextTest, LibraryCodesMeanTheSameAfterEveryCall) {
  const CodeCase cases[] = {
      {0, "success"},
      {-1, "a light state other than 0 or 1, or no valid 16-bit value record"},
      {-16,
       "the frame exchange with the reader failed on all three tries, or its answer did not "
       "fit"},
      {-17, "time-out on the line, or a block transfer moved fewer bytes"},
      {-32, "the port could not be opened, or the reader did not take the opening handshake"},
      {-33, "reading the port's line settings failed"},
      {-34, "applying the port's line settings or parity failed"},
      {-35, "closing the port failed"},
      {-36, "access to the port was refused: the port is in use"},
      {-48, "a parameter is out of range, or a hex or clock text is malformed"},
      {-49, "value data failed its consistency check, or a display text or position is invalid"},
      {-64, "a read on the port failed"},
      {-65, "a write on the port failed"},
      {-80, "the value block holds less than the amount to subtract"},
      {-81, "a T=1 answer block failed its LRC check"},
      {-82, "the RS-485 station did not echo its address byte"},
      {-83,
       "the card broke the T=1 block protocol: retries spent, an abort, or a request not "
       "served"},
      {-115, "the reader did not answer the identification probe"},
  };
  for (const CodeCase& c : cases) {
    // The cast gives the list a single element type; a bare nullptr beside string literals would
    // not deduce. tq_read and tq_request have differing texts for reader status 1, so a library
    // code wrongly looked up by call would show here.
    for (const char* call : {static_cast<const char*>(nullptr), "tq_read", "tq_request", "x"}) {
      const Answer answer = text_of(c.status, call);
      EXPECT_EQ(answer.result, TQ_OK) << c.status;
      EXPECT_EQ(answer.text, c.meaning) << c.status << " after " << (call ? call : "null");
    }
  }
}

// Used by both reader-status tests. The expected result is not in the row: the first test wants
// TQ_OK throughout, the second wants 1.
struct ReaderCase {
  const char* call;
  int status;
  const char* meaning;
};

// The same byte changes meaning with the call: 1 is an empty field after tq_request, a lost card
// after tq_read, and has its own wording after tq_write_all. Status 8 gives TQ_OK even with a null
// call, since its meaning needs none.
TEST(TqxStatusTextTest, AReaderStatusMeansWhatItMeansAfterItsKindOfCall) {
  // Status 1 after calls that look for a card, and after tq_halt.
  const char* const in_field =
      "no card is in the field (or it is too far from the antenna, or halted)";
  // Status 1 after calls that work on a card selected earlier, so the card must have gone since.
  const char* const left = "no card is selected (it left the field)";
  const char* const beyond = "the block lies beyond the card's memory";
  const char* const no_contact = "no contact card is in the slot, or it is not powered";
  const ReaderCase cases[] = {
      {"tq_request", 1, in_field},
      {"tq_card", 1, in_field},
      {"tq_card_hex", 1, in_field},
      {"tq_select2", 1, in_field},
      {"tq_halt", 1, in_field},
      {"tqx_request_once", 1, in_field},
      {"tq_authentication", 1, left},
      {"tq_read", 1, left},
      {"tq_write_hex", 1, left},
      {"tq_transfer", 1, left},
      {"tq_increment", 3,
       "the block is not a value block (on a card with 16-bit values: the "
       "record holds less than the amount)"},
      {"tqx_decrement_block", 3,
       "the block is not a value block (on a card with 16-bit values: "
       "the record holds less than the amount)"},
      {"tq_authentication", 4,
       "the card refused the key, which is not this sector's key of that "
       "type (A or B)"},
      {"tq_read", 5,
       "the sector is not authenticated, or its access conditions do not let this "
       "key read the block"},
      {"tq_read_hex", 5,
       "the sector is not authenticated, or its access conditions do not let "
       "this key read the block"},
      {"tq_write", 5,
       "the block is not writable with this key (the sector's access conditions "
       "forbid it; block 0 is never writable)"},
      {"tq_changeb3", 5,
       "the block is not writable with this key (the sector's access conditions "
       "forbid it; block 0 is never writable)"},
      {"tq_decrement", 5,
       "the sector's access conditions do not allow this value operation with "
       "this key"},
      {"tq_read", 6, beyond},
      {"tq_write", 6, beyond},
      {"tq_load_key", 6, "the key slot or sector is beyond the reader's key store"},
      {"tq_load_key_hex", 7, "the reader refused to store the key for that sector"},
      {"tq_gettime", 8, "the reader does not know this command"},
      {nullptr, 8, "the reader does not know this command"},
      {"tq_cpureset", 9, no_contact},
      {"tq_cpuapdu_hex", 9, no_contact},
      {"tqx_cpu_transmit", 9, no_contact},
      {"tq_write_all", 10, "the transfer stopped before the whole image was taken"},
      {"tq_write_all", 1, "no card is in the field"},
  };
  for (const ReaderCase& c : cases) {
    const Answer answer = text_of(c.status, c.call);
    EXPECT_EQ(answer.result, TQ_OK) << c.status << " after " << (c.call ? c.call : "null");
    EXPECT_EQ(answer.text, c.meaning) << c.status << " after " << (c.call ? c.call : "null");
  }
}

// Result 1 still comes with a text, but a general one. There are three fallbacks: a named byte
// gets its own general meaning (4 after tq_read, where tq_authentication would pin it down), an
// unnamed byte such as 2 or 11 gets the non-zero wording, and a number that is neither gets
// "unknown status code". The edge lies between 255, the last value a byte can hold, and 256.
TEST(TqxStatusTextTest, ACallThatDoesNotPinAStatusDownGetsItsGeneralMeaning) {
  const ReaderCase cases[] = {
      // Named bytes, after calls that give them no meaning of their own.
      {"tq_read", 4, "authentication failed: the key is wrong, or no card is selected"},
      {"tq_beep", 5,
       "the sector is not authenticated, or its access conditions forbid the "
       "operation"},
      {"tq_cpureset", 1,
       "no card answered: an empty field, no card in the asked state, or none "
       "with that serial"},
      {nullptr, 1,
       "no card answered: an empty field, no card in the asked state, or none with "
       "that serial"},
      {"tq_no_such_call", 6,
       "a block, sector, address, count or length beyond what the reader "
       "or the card has"},
      {"", 10, "a card image transfer stopped before the whole image was taken"},
      // Bytes without a name.
      {"tq_read", 2, "the reader answered with a non-zero status"},
      {nullptr, 11, "the reader answered with a non-zero status"},
      {"tq_request", 255, "the reader answered with a non-zero status"},
      // Codes the library never returns.
      {nullptr, 256, "unknown status code"},
      {"tq_read", -2, "unknown status code"},
      {nullptr, -32768, "unknown status code"},
  };
  for (const ReaderCase& c : cases) {
    const Answer answer = text_of(c.status, c.call);
    EXPECT_EQ(answer.result, 1) << c.status << " after " << (c.call ? c.call : "null");
    EXPECT_EQ(answer.text, c.meaning) << c.status << " after " << (c.call ? c.call : "null");
  }
}

TEST(TqxStatusTextTest, TheReaderStatusListNamesTheBytesOfTheReaderFamily) {
  // The bytes as docs/troubleshooting.md names them.
  EXPECT_EQ(TQ_READER_NO_CARD, 1);
  // Byte 2 has no name, which is why the test above expects the non-zero wording for it.
  EXPECT_EQ(TQ_READER_VALUE_ERROR, 3);
  EXPECT_EQ(TQ_READER_AUTH_FAILED, 4);
  EXPECT_EQ(TQ_READER_ACCESS_DENIED, 5);
  EXPECT_EQ(TQ_READER_BAD_PARAMETER, 6);
  EXPECT_EQ(TQ_READER_KEY_REFUSED, 7);
  EXPECT_EQ(TQ_READER_UNKNOWN_COMMAND, 8);
  EXPECT_EQ(TQ_READER_NO_CPU_CARD, 9);
  EXPECT_EQ(TQ_READER_TRANSFER_INCOMPLETE, 10);
  int rows = 0;
// Each row of the list expands to one increment and the three arguments are dropped. The semicolon
// belongs to the macro, so the list needs no separators. The total of 9 matches the constants
// checked above, so a row added to the list fails here until this test is extended.
#define TQ_COUNT_ROW(name, value, meaning) ++rows;
  TQX_READER_STATUS_LIST(TQ_COUNT_ROW)
#undef TQ_COUNT_ROW
  EXPECT_EQ(rows, 9);
}

TEST(TqxStatusTextTest, ARefusedBufferIsLeftAsItWas) {
  // The size is the full one, so the null pointer alone must cause the refusal.
  EXPECT_EQ(tqx_status_text(1, "tq_read", nullptr, TQX_STATUS_TEXT_SIZE), TQ_ERR_PARAM);
  // The text for -17 has 59 characters and would fit in 255 bytes, so the refusal goes by the
  // documented size and not by the length of the text at hand. The real buffer stays full size,
  // which keeps a stray write inside memory the test can inspect.
  for (const std::uint16_t size : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{255}}) {
    std::array<char, TQX_STATUS_TEXT_SIZE> text{};
    // With no NUL in the fill, even a lone terminator written at the front would be noticed.
    text.fill('x');
    EXPECT_EQ(tqx_status_text(-17, nullptr, text.data(), size), TQ_ERR_PARAM) << size;
    // Built from the whole range, because the untouched buffer has no terminator to stop at.
    EXPECT_EQ(std::string(text.begin(), text.end()), std::string(text.size(), 'x')) << size;
  }
  // The documented room is enough for every text, the longest included.
  std::array<char, TQX_STATUS_TEXT_SIZE> text{};
  // The fill leaves the terminator to the call: without one, the comparison below would run on
  // into the x characters.
  text.fill('x');
  EXPECT_EQ(tqx_status_text(5, "tq_write", text.data(), TQX_STATUS_TEXT_SIZE), TQ_OK);
  EXPECT_EQ(std::string(text.data()),
            "the block is not writable with this key (the sector's access conditions forbid it; "
            "block 0 is never writable)");
}

}  // namespace
