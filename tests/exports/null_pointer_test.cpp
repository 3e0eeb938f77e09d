// Every export that takes a pointer refuses a null one with -48 and sends
// nothing: one row per pointer parameter of every such export, the others
// pointing at ample room. The table is written out from the header's
// prototypes, so an export that gains a pointer needs a row here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/reader_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

// Makes one call per row with a single pointer set to null, then inspects the fixture's port and
// reader to see that the refusal came before any traffic. The rows are stored as closures, so
// building the table calls no export; the first test runs them one after another. The second test
// marks the limit of the rule, where a length of 0 makes a null input acceptable. The third
// compares the number of rows with the header's prototypes. All rows pass this device number
// except those of tqdeshex, which takes none.
constexpr std::int32_t kDev = 80;

// Room enough for any export's input or output (a card image as hex text
// is the largest, 2049 characters), zero-filled.
template <class T>
T* room() {
  // There is one buffer for each type T, shared by all calls of room<T>(). Two arguments of the
  // same type in one row therefore point to the same memory, as resp_len and resp do in the row
  // "tq_cpuapdu, cmd". That does no harm here, since the call has to be refused before it uses
  // either.
  static std::array<T, 4096> space{};
  // Cleared on each call, so nothing an earlier row left behind can reach a later one.
  space.fill(T{});
  return space.data();
}

// The common result type is wide enough for the exports that return 16 bits: widening keeps the
// sign, so -48 remains -48.
struct NullCase {
  const char* what;  // the export and the parameter that is null
  std::function<std::int32_t()> call;
};

// The table is built on first use and then shared, so the test that runs the rows and the test
// that counts them see the same list.
const std::vector<NullCase>& null_cases() {
  // Plain arguments are mostly 1, and for lengths this matters: with 0 an input pointer may be
  // null, as EmptyInputsMayBeNull shows, and the row would no longer test the refusal. A new row
  // needs a non-zero length and exactly one null pointer.
  static const std::vector<NullCase> cases{
      {"tq_read_all, image", [] { return tq_read_all(kDev, nullptr); }},
      {"tq_read_allhex, text", [] { return tq_read_allhex(kDev, nullptr); }},
      {"tq_read_auto, image", [] { return tq_read_auto(kDev, nullptr); }},
      {"tq_read_autohex, text", [] { return tq_read_autohex(kDev, nullptr); }},
      {"tq_write_all, image", [] { return tq_write_all(kDev, nullptr); }},
      {"tq_write_allhex, text", [] { return tq_write_allhex(kDev, nullptr); }},
      {"tq_request, card_type", [] { return tq_request(kDev, 1, nullptr); }},
      {"tq_anticoll, serial", [] { return tq_anticoll(kDev, 1, nullptr); }},
      {"tq_anticoll2, serial", [] { return tq_anticoll2(kDev, 1, nullptr); }},
      {"tq_select, answer", [] { return tq_select(kDev, 1, nullptr); }},
      {"tq_select2, answer", [] { return tq_select2(kDev, 1, nullptr); }},
      {"tq_card, serial", [] { return tq_card(kDev, 1, nullptr); }},
      {"tq_card_hex, text", [] { return tq_card_hex(kDev, 1, nullptr); }},
      {"tq_load_key, key", [] { return tq_load_key(kDev, 1, 1, nullptr); }},
      {"tq_load_key_hex, key", [] { return tq_load_key_hex(kDev, 1, 1, nullptr); }},
      {"tq_read, data", [] { return tq_read(kDev, 1, nullptr); }},
      {"tq_read_hex, text", [] { return tq_read_hex(kDev, 1, nullptr); }},
      {"tq_write, data", [] { return tq_write(kDev, 1, nullptr); }},
      {"tq_write_hex, text", [] { return tq_write_hex(kDev, 1, nullptr); }},
      {"tq_read_one, data", [] { return tq_read_one(kDev, 1, nullptr); }},
      {"tq_read_onehex, text", [] { return tq_read_onehex(kDev, 1, nullptr); }},
      {"tq_write_one, data", [] { return tq_write_one(kDev, 1, nullptr); }},
      {"tq_write_onehex, text", [] { return tq_write_onehex(kDev, 1, nullptr); }},
      {"tq_check_write, data", [] { return tq_check_write(kDev, 1, 1, 1, nullptr); }},
      {"tq_check_writehex, text", [] { return tq_check_writehex(kDev, 1, 1, 1, nullptr); }},
      {"tq_changeb3, key_a",
       [] { return tq_changeb3(kDev, 1, nullptr, 1, 1, 1, 1, 1, room<uint8_t>()); }},
      {"tq_changeb3, key_b",
       [] { return tq_changeb3(kDev, 1, room<uint8_t>(), 1, 1, 1, 1, 1, nullptr); }},
      {"tq_readval, value", [] { return tq_readval(kDev, 1, nullptr); }},
      {"tq_readval_ml, value", [] { return tq_readval_ml(kDev, nullptr); }},
      {"tq_HL_read, data", [] { return tq_HL_read(kDev, 1, 1, 1, nullptr, room<uint32_t>()); }},
      {"tq_HL_read, serial_out",
       [] { return tq_HL_read(kDev, 1, 1, 1, room<uint8_t>(), nullptr); }},
      {"tq_HL_readhex, text",
       [] { return tq_HL_readhex(kDev, 1, 1, 1, nullptr, room<uint32_t>()); }},
      {"tq_HL_readhex, serial_out",
       [] { return tq_HL_readhex(kDev, 1, 1, 1, room<char>(), nullptr); }},
      {"tq_HL_write, serial", [] { return tq_HL_write(kDev, 1, 1, nullptr, room<uint8_t>()); }},
      {"tq_HL_write, data", [] { return tq_HL_write(kDev, 1, 1, room<uint32_t>(), nullptr); }},
      {"tq_HL_writehex, serial", [] { return tq_HL_writehex(kDev, 1, 1, nullptr, room<char>()); }},
      {"tq_HL_writehex, text",
       [] { return tq_HL_writehex(kDev, 1, 1, room<uint32_t>(), nullptr); }},
      {"tq_HL_increment, value_out",
       [] { return tq_HL_increment(kDev, 1, 1, 1, 1, nullptr, room<uint32_t>()); }},
      {"tq_HL_increment, serial_out",
       [] { return tq_HL_increment(kDev, 1, 1, 1, 1, room<uint32_t>(), nullptr); }},
      {"tq_HL_decrement, value_out",
       [] { return tq_HL_decrement(kDev, 1, 1, 1, 1, nullptr, room<uint32_t>()); }},
      {"tq_HL_decrement, serial_out",
       [] { return tq_HL_decrement(kDev, 1, 1, 1, 1, room<uint32_t>(), nullptr); }},
      {"tq_HL_initval, serial", [] { return tq_HL_initval(kDev, 1, 1, 1, nullptr); }},
      {"srd_alleeprom, data", [] { return srd_alleeprom(kDev, 1, 1, nullptr); }},
      {"swr_alleeprom, data", [] { return swr_alleeprom(kDev, 1, 1, nullptr); }},
      {"tq_srd_eeprom, data", [] { return tq_srd_eeprom(kDev, 1, 1, nullptr); }},
      {"tq_swr_eeprom, data", [] { return tq_swr_eeprom(kDev, 1, 1, nullptr); }},
      {"tq_srd_eepromhex, text", [] { return tq_srd_eepromhex(kDev, 1, 1, nullptr); }},
      {"tq_swr_eepromhex, text", [] { return tq_swr_eepromhex(kDev, 1, 1, nullptr); }},
      {"tq_disp_str, text", [] { return tq_disp_str(kDev, nullptr); }},
      {"tq_high_disp, codes", [] { return tq_high_disp(kDev, 1, 1, nullptr); }},
      {"tq_gettime, clock", [] { return tq_gettime(kDev, nullptr); }},
      {"tq_gettimehex, text", [] { return tq_gettimehex(kDev, nullptr); }},
      {"tq_settime, clock", [] { return tq_settime(kDev, nullptr); }},
      {"tq_settimehex, text", [] { return tq_settimehex(kDev, nullptr); }},
      {"tq_get_status, status", [] { return tq_get_status(kDev, nullptr); }},
      {"tq_cpureset, atr_len", [] { return tq_cpureset(kDev, nullptr, room<uint8_t>()); }},
      {"tq_cpureset, atr", [] { return tq_cpureset(kDev, room<uint8_t>(), nullptr); }},
      {"tq_cpureset_hex, atr_len", [] { return tq_cpureset_hex(kDev, nullptr, room<char>()); }},
      {"tq_cpureset_hex, atr_text", [] { return tq_cpureset_hex(kDev, room<uint8_t>(), nullptr); }},
      {"tq_cpuapdusource, cmd",
       [] { return tq_cpuapdusource(kDev, 1, nullptr, room<uint8_t>(), room<uint8_t>()); }},
      {"tq_cpuapdusource, resp_len",
       [] { return tq_cpuapdusource(kDev, 1, room<uint8_t>(), nullptr, room<uint8_t>()); }},
      {"tq_cpuapdusource, resp",
       [] { return tq_cpuapdusource(kDev, 1, room<uint8_t>(), room<uint8_t>(), nullptr); }},
      {"tq_cpuapdusource_hex, cmd",
       [] { return tq_cpuapdusource_hex(kDev, 1, nullptr, room<uint8_t>(), room<char>()); }},
      {"tq_cpuapdusource_hex, resp_len",
       [] { return tq_cpuapdusource_hex(kDev, 1, room<char>(), nullptr, room<char>()); }},
      {"tq_cpuapdusource_hex, resp_text",
       [] { return tq_cpuapdusource_hex(kDev, 1, room<char>(), room<uint8_t>(), nullptr); }},
      {"tq_cpuapdu, cmd",
       [] { return tq_cpuapdu(kDev, 1, nullptr, room<uint8_t>(), room<uint8_t>()); }},
      {"tq_cpuapdu, resp_len",
       [] { return tq_cpuapdu(kDev, 1, room<uint8_t>(), nullptr, room<uint8_t>()); }},
      {"tq_cpuapdu, resp",
       [] { return tq_cpuapdu(kDev, 1, room<uint8_t>(), room<uint8_t>(), nullptr); }},
      {"tq_cpuapdu_hex, cmd",
       [] { return tq_cpuapdu_hex(kDev, 1, nullptr, room<uint8_t>(), room<char>()); }},
      {"tq_cpuapdu_hex, resp_len",
       [] { return tq_cpuapdu_hex(kDev, 1, room<char>(), nullptr, room<char>()); }},
      {"tq_cpuapdu_hex, resp_text",
       [] { return tq_cpuapdu_hex(kDev, 1, room<char>(), room<uint8_t>(), nullptr); }},
      {"tqdeshex, key", [] { return tqdeshex(nullptr, room<char>(), room<char>(), 1); }},
      {"tqdeshex, data", [] { return tqdeshex(room<char>(), nullptr, room<char>(), 1); }},
      {"tqdeshex, out", [] { return tqdeshex(room<char>(), room<char>(), nullptr, 1); }},
  };
  return cases;
}

class NullPointerTest : public ReaderTest {};

TEST_F(NullPointerTest, EveryPointerParameterRefusesNullWithoutSending) {
  for (const NullCase& row : null_cases()) {
    // All rows fail on the same few lines, so the trace is what names the export and parameter.
    // The checks are not fatal, and one bad row does not hide those after it.
    SCOPED_TRACE(row.what);
    // Empties the log before each call, so that bytes found afterwards belong to this row alone.
    port.clear_log();
    EXPECT_EQ(row.call(), TQ_ERR_PARAM);
    EXPECT_TRUE(port.host_bytes().empty()) << "bytes were sent";
    // A purge sends nothing but still touches the port, so it would show that the pointer was
    // checked too late.
    EXPECT_EQ(port.purges, 0) << "the port was purged";
  }
  // The reader's list is not cleared between rows; looking at it once at the end covers the whole
  // table.
  EXPECT_TRUE(reader.requests().empty());
}

// An input of 0 bytes is never read: null is taken there, and the request
// goes out as with any other empty input (tq_cpuapdu refuses an empty
// command for its own reasons).
TEST_F(NullPointerTest, EmptyInputsMayBeNull) {
  std::uint8_t resp_len = 0;
  std::array<std::uint8_t, 256> resp{};
  // Two digits for each of 256 bytes and a closing NUL make 513.
  std::array<char, 513> resp_text{};
  // The first two exports also appear in the table, where the same null command with length 1 must
  // be refused; only the length differs. For tq_high_disp the 0 is the number of codes, after the
  // start position 1.
  const std::vector<std::function<std::int32_t()>> calls{
      [&] { return tq_cpuapdusource(kDev, 0, nullptr, &resp_len, resp.data()); },
      [&] { return tq_cpuapdusource_hex(kDev, 0, nullptr, &resp_len, resp_text.data()); },
      [&] { return tq_high_disp(kDev, 1, 0, nullptr); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    port.clear_log();
    // Queued before the call, because the call waits for its answer and does not return to let the
    // test supply one. Each call needs an answer of its own.
    reader.answer(0, Bytes{0x00});  // the reader takes it; an empty card answer
    // Only the parameter error is ruled out. The test leaves open what else a call returns for an
    // empty card answer, since its subject is the null check.
    EXPECT_NE(calls[i](), TQ_ERR_PARAM);
    // Needed beside the check above: a call that gave up early with a different error would pass
    // that one without having sent anything.
    EXPECT_FALSE(port.host_bytes().empty()) << "nothing was sent";
  }
  // Three calls make three requests, so each was sent exactly once and none was repeated.
  EXPECT_EQ(reader.requests().size(), calls.size());
}

// The table keeps up with the header: as many rows as there are pointer
// parameters in the prototypes of include/tqreader.h.
TEST_F(NullPointerTest, TableHasARowForEveryPointerParameter) {
  // TQ_HEADER is a macro that has to expand to the path of the header as a string.
  std::ifstream file(TQ_HEADER);
  // Fatal, so that an unreadable header is reported by its path instead of as a puzzling count of
  // 0 pointers.
  ASSERT_TRUE(file) << TQ_HEADER;
  // The empty braces stand for the end-of-stream iterator, so the whole file lands in one string.
  // Reading line by line would miss prototypes that run over several lines.
  const std::string header((std::istreambuf_iterator<char>(file)), {});
  // Group 1 is everything between the parentheses, line breaks included. The return type must be a
  // single word and the parameter list may hold no closing parenthesis, so a prototype returning a
  // pointer or taking a function pointer would not match and would go uncounted.
  const std::regex prototype(R"(TQ_API\s+\w+\s+(?:TQ_CALL\s+)?\w+\(([^)]*)\);)");
  std::size_t pointers = 0;
  for (std::sregex_iterator it(header.begin(), header.end(), prototype), end; it != end; ++it) {
    const std::string params = (*it)[1];
    // Each asterisk counts as one pointer: tq_cpuapdu, with its command, response length and
    // response, adds three and has three rows. A pointer to a pointer would count twice, and so
    // would an asterisk in a comment inside the list add one.
    pointers += static_cast<std::size_t>(std::count(params.begin(), params.end(), '*'));
  }
  // Equality works both ways: it fails when an export gains a pointer without a row, and also when
  // a row stays behind after its parameter is gone. Only totals are compared, so the text of each
  // row has to say truthfully which parameter it covers.
  EXPECT_EQ(null_cases().size(), pointers);
}

}  // namespace
}  // namespace tq::testing
