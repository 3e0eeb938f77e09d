// Every export that talks to the reader, with the command codes and payload
// bytes it must put on the line, written out as numbers from the reader's
// command table and the payload layouts of each command. Nothing here comes
// from the library's own list of codes, so a code changed there fails here.
#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/expected_hex.h"
#include "support/reader_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

// The link's control bytes, as numbers.
constexpr std::uint8_t STX = 0x02;
// In the bulk write the reader sends this after each 64-byte chunk. In a host frame it follows DLE
// and closes the frame, as the byte-for-byte read of block 4 further down shows.
constexpr std::uint8_t ETX = 0x03;
constexpr std::uint8_t DLE = 0x10;

// How the reader answers a request.
enum class Answer {
  framed,     // STX after accepting the request, then the answer frame
  read_all,   // STX, 1024 raw bytes, STX, then the answer frame
  write_all,  // sixteen 64-byte chunks, each taken with ETX, then STX and the answer
  update,     // the answer frame right after the host's DLE, with no STX of its own
};

// One request and the reader's reply to it. The code and payload are what the host must send; the
// answer and kind are what the scripted reader plays back. A row that leaves out the last two gets
// an empty answer with status 0 over the ordinary handshake.
struct Exchange {
  std::uint8_t code;
  Bytes payload;
  Bytes answer = {};  // the answer's data, status 0
  Answer kind = Answer::framed;
};

// One test case. The call runs the export on the open device, with any preparation it needs, and
// the exchanges list the requests it must cause in the order they must reach the line. The card
// row, for example, has three: 41, 42 and 43.
struct Row {
  std::string name;
  std::function<std::int16_t(std::int32_t dev)> call;
  std::vector<Exchange> exchanges;
};

// A failing row is named by its export.
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

// The left side is taken by value, so the bytes are appended to a copy and shared constants such
// as kSerialBytes stay as they are when a payload is built from them.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The cast wraps modulo 256: counting(1024) runs through 00 to FF four times, while counting(64,
// 0x40) gives 40 to 7F.
Bytes counting(std::size_t count, std::uint8_t first = 0) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

// Sample data the exports send or receive.
const Bytes kBlock{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                   0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
// The same sixteen bytes as kBlock in hex digits, so a hex export must put the same payload on the
// line as its binary twin.
const char kBlockText[] = "00112233445566778899AABBCCDDEEFF";
// The 64 bytes of read_one and write_one. The values 40 to 7F include none of STX, ETX and DLE.
const Bytes kUnit = counting(64, 0x40);
// Sixteen chunks of 64 bytes. Unlike kUnit it holds every byte value, so the bulk transfers also
// carry STX, ETX and DLE as plain data.
const Bytes kImage = counting(1024);
// The load_key_hex row spells this key out in lower-case digits. Keys A and B differ in every
// byte, so the changeb3 row fails if the two are swapped in the trailer.
const Bytes kKeyA{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const Bytes kKeyB{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
const Bytes kSerialBytes{0x11, 0x22, 0x33, 0x44};  // serial number 0x44332211
// Sent low byte first, as 11 22 33 44. All four bytes differ, so a wrong byte order cannot pass.
constexpr std::uint32_t kSerial = 0x44332211;
// Serves both as the answer to the clock reads and as the payload of settime. The settimehex row
// uses other digits, fourteen of them for the seven bytes.
const Bytes kClock{0x24, 0x05, 0x17, 0x12, 0x30, 0x45, 0x05};
// A Mifare Classic value block holding 1000 (0x3E8) for block 13.
const Bytes kValue1000{0xE8, 0x03, 0x00, 0x00, 0x17, 0xFC, 0xFF, 0xFF,
                       0xE8, 0x03, 0x00, 0x00, 0x0D, 0xF2, 0x0D, 0xF2};
// A 16-bit value block whose first record holds 300.
const Bytes kSixteenBit300 = Bytes{0x2C, 0x01, 0xD3, 0xFE} + Bytes(12, 0xFF);
// The second byte, 60, has bit 80 clear, so no TD1 is announced and T=1 is not in use. An APDU
// after this reset goes out bare behind its count byte.
const Bytes kAtrT0{0x3B, 0x60, 0x00, 0x00};
// Here the second byte, 80, announces TD1, and TD1 is 01, which names T=1. An APDU after this
// reset must travel inside a block.
const Bytes kAtrT1{0x3B, 0x80, 0x01};
// Under T=1 these five bytes become nine: NAD, PCB and LEN in front and the LRC behind. The LRC is
// the XOR of all bytes before it, here 05 ^ 84 ^ 08 = 89, as the others are zero.
const Bytes kApdu{0x00, 0x84, 0x00, 0x00, 0x08};

// clang-format off
std::vector<Row> rows() {
  // Static storage lets the lambdas use these buffers without capturing them and keeps them alive
  // after rows() has returned, which is when the calls run. The rows share them, so no row may
  // count on what another left behind.
  static std::array<std::uint8_t, 1024> image_out;
  // Two digits for each of the 1024 bytes and one terminating zero make 2049.
  static std::array<char, 2049> image_text;
  static std::array<std::uint8_t, 252> out;
  static std::array<char, 512> text;
  // Some exports read the serial number from here as well as writing it back. Their rows set it to
  // kSerial inside the lambda, at call time, because an earlier row may have changed it.
  static std::uint32_t serial;
  // A second target for exports with two results, so that one does not overwrite the other.
  static std::uint32_t other;
  static std::uint16_t word;
  // The cpuapdu rows use this twice, first for the reset that settles the protocol and then for
  // the APDU. They drop the reset's return value, but its request 7E is still checked as the row's
  // first exchange.
  static std::uint8_t length;
  // Must outlive rows(), since the lambda asks for its c_str() only when the row runs.
  static const std::string image_hex = hex_of(kImage);
  static const std::string unit_hex = hex_of(kUnit);

  // Numbers wider than a byte go low byte first: beep(300), which is 0x012C, sends 2C 01. Where
  // argument and payload differ, the row pins the conversion: request turns mode FF into 81,
  // changeb3 turns sector 5 into block 5 * 4 + 3 = 23 (0x17), and disp_str folds the point of
  // 12.34 into the digit before it, giving 82. HL_decrement with mode 00 first reads block 3 * 4 +
  // 1 = 13, whose answer holds 1000, and then sends the decrement of 300 with mode 01.
  return {
      // Configuration and reset.
      {"config", [](std::int32_t d) { return tq_config(d, 0x12, 0x34); }, {{0x52, {0x12, 0x34}}}},
      {"reset", [](std::int32_t d) { return tq_reset(d, 0x0102); }, {{0x4E, {0x02, 0x01}}}},

      // Bulk transfers.
      {"update", [](std::int32_t d) { return tq_update(d); }, {{0xFE, {0x00, 0x00}, {}, Answer::update}}},
      {"read_all", [](std::int32_t d) { return tq_read_all(d, image_out.data()); }, {{0x96, {0x00}, {}, Answer::read_all}}},
      {"read_allhex", [](std::int32_t d) { return tq_read_allhex(d, image_text.data()); }, {{0x96, {0x00}, {}, Answer::read_all}}},
      {"write_all", [](std::int32_t d) { return tq_write_all(d, kImage.data()); }, {{0x97, {0x50}, {}, Answer::write_all}}},
      {"write_allhex", [](std::int32_t d) { return tq_write_allhex(d, image_hex.c_str()); }, {{0x97, {0x50}, {}, Answer::write_all}}},

      // Card activation.
      {"request", [](std::int32_t d) { return tq_request(d, 0xFF, &word); }, {{0x41, {0x81}, {0x04, 0x00}}}},
      {"anticoll", [](std::int32_t d) { serial = kSerial; return tq_anticoll(d, 3, &serial); }, {{0x42, Bytes{0x03} + kSerialBytes, kSerialBytes}}},
      {"anticoll2", [](std::int32_t d) { serial = kSerial; return tq_anticoll2(d, 3, &serial); }, {{0xA2, Bytes{0x03} + kSerialBytes, kSerialBytes}}},
      {"select", [](std::int32_t d) { return tq_select(d, kSerial, out.data()); }, {{0x43, kSerialBytes, {0x08}}}},
      {"select2", [](std::int32_t d) { return tq_select2(d, kSerial, out.data()); }, {{0xA3, kSerialBytes, {0x08}}}},
      {"halt", [](std::int32_t d) { return tq_halt(d); }, {{0x45, {}}}},
      {"card", [](std::int32_t d) { return tq_card(d, 0x01, &serial); },
       {{0x41, {0x01}, {0x04, 0x00}}, {0x42, {0x00, 0x00, 0x00, 0x00, 0x00}, kSerialBytes}, {0x43, kSerialBytes, {0x08}}}},
      {"card_hex", [](std::int32_t d) { return tq_card_hex(d, 0x01, text.data()); },
       {{0x41, {0x01}, {0x04, 0x00}}, {0x42, {0x00, 0x00, 0x00, 0x00, 0x00}, kSerialBytes}, {0x43, kSerialBytes, {0x08}}}},

      // Keys (sector 3's guard bytes, then two filler bytes, the key, two filler bytes).
      {"authentication", [](std::int32_t d) { return tq_authentication(d, 4, 3); }, {{0x44, {0x04, 0x03}}}},
      {"load_key", [](std::int32_t d) { return tq_load_key(d, 0, 3, kKeyA.data()); },
       {{0x4C, Bytes{0x00, 0x03, 0xF2, 0x48, 0x9E, 0x35, 0x6B, 0x0D, 0x00, 0x00} + kKeyA + Bytes{0x00, 0x00}}}},
      {"load_key_hex", [](std::int32_t d) { return tq_load_key_hex(d, 0, 3, "a0a1a2a3a4a5"); },
       {{0x4C, Bytes{0x00, 0x03, 0xF2, 0x48, 0x9E, 0x35, 0x6B, 0x0D, 0x00, 0x00} + kKeyA + Bytes{0x00, 0x00}}}},

      // Blocks and units.
      {"read", [](std::int32_t d) { return tq_read(d, 4, out.data()); }, {{0x46, {0x04}, kBlock}}},
      {"read_hex", [](std::int32_t d) { return tq_read_hex(d, 4, text.data()); }, {{0x46, {0x04}, kBlock}}},
      {"write", [](std::int32_t d) { return tq_write(d, 4, kBlock.data()); }, {{0x47, Bytes{0x04} + kBlock}}},
      {"write_hex", [](std::int32_t d) { return tq_write_hex(d, 4, kBlockText); }, {{0x47, Bytes{0x04} + kBlock}}},
      {"read_one", [](std::int32_t d) { return tq_read_one(d, 2, out.data()); }, {{0xA6, {0x02}, kUnit}}},
      {"read_onehex", [](std::int32_t d) { return tq_read_onehex(d, 2, text.data()); }, {{0xA6, {0x02}, kUnit}}},
      {"write_one", [](std::int32_t d) { return tq_write_one(d, 2, kUnit.data()); }, {{0xA7, Bytes{0x02} + kUnit}}},
      {"write_onehex", [](std::int32_t d) { return tq_write_onehex(d, 2, unit_hex.c_str()); }, {{0xA7, Bytes{0x02} + kUnit}}},
      {"check_write", [](std::int32_t d) { return tq_check_write(d, kSerial, 0x60, 4, kBlock.data()); },
       {{0x53, kSerialBytes + Bytes{0x60, 0x04} + kBlock}}},
      {"check_writehex", [](std::int32_t d) { return tq_check_writehex(d, kSerial, 0x60, 4, kBlockText); },
       {{0x53, kSerialBytes + Bytes{0x60, 0x04} + kBlock}}},

      // Sector trailer: block 23, codes 0, 0, 0, 1 give the access bytes FF 07 80.
      {"changeb3", [](std::int32_t d) { return tq_changeb3(d, 5, kKeyA.data(), 0, 0, 0, 1, 0x69, kKeyB.data()); },
       {{0x47, Bytes{0x17} + kKeyA + Bytes{0xFF, 0x07, 0x80, 0x69} + kKeyB}}},

      // Value blocks.
      {"initval", [](std::int32_t d) { return tq_initval(d, 5, 300); },
       {{0x47, {0x05, 0x2C, 0x01, 0x00, 0x00, 0xD3, 0xFE, 0xFF, 0xFF, 0x2C, 0x01, 0x00, 0x00, 0x05, 0xFA, 0x05, 0xFA}}}},
      {"initval_ml", [](std::int32_t d) { return tq_initval_ml(d, 300); }, {{0x47, Bytes{0x04} + kSixteenBit300}}},
      {"readval", [](std::int32_t d) { return tq_readval(d, 13, &serial); }, {{0x46, {0x0D}, kValue1000}}},
      {"readval_ml", [](std::int32_t d) { return tq_readval_ml(d, &word); }, {{0x46, {0x04}, kSixteenBit300}}},
      {"increment", [](std::int32_t d) { return tq_increment(d, 5, 0x01020304); },
       {{0x48, {0x05, 0x04, 0x03, 0x02, 0x01}}, {0x4B, {0x05}}}},
      {"decrement", [](std::int32_t d) { return tq_decrement(d, 5, 0x01020304); },
       {{0x49, {0x05, 0x04, 0x03, 0x02, 0x01}}, {0x4B, {0x05}}}},
      {"decrement_ml", [](std::int32_t d) { return tq_decrement_ml(d, 0x0102); },
       {{0x46, {0x04}, kSixteenBit300}, {0x49, {0x04, 0x02, 0x01, 0x00, 0x00}}}},
      {"restore", [](std::int32_t d) { return tq_restore(d, 5); }, {{0x4A, {0x05}}}},
      {"transfer", [](std::int32_t d) { return tq_transfer(d, 5); }, {{0x4B, {0x05}}}},

      // Combined operations.
      {"HL_authentication", [](std::int32_t d) { return tq_HL_authentication(d, 0x60, kSerial, 4, 3); },
       {{0x40, Bytes{0x60} + kSerialBytes + Bytes{0x04, 0x03}}}},
      {"HL_read", [](std::int32_t d) { return tq_HL_read(d, 0x60, 4, kSerial, out.data(), &other); },
       {{0x33, Bytes{0x60, 0x04} + kSerialBytes, kBlock + kSerialBytes}}},
      {"HL_readhex", [](std::int32_t d) { return tq_HL_readhex(d, 0x60, 4, kSerial, text.data(), &other); },
       {{0x33, Bytes{0x60, 0x04} + kSerialBytes, kBlock + kSerialBytes}}},
      {"HL_write", [](std::int32_t d) { serial = kSerial; return tq_HL_write(d, 0x60, 4, &serial, kBlock.data()); },
       {{0x32, Bytes{0x60, 0x04} + kSerialBytes + kBlock, kSerialBytes}}},
      {"HL_writehex", [](std::int32_t d) { serial = kSerial; return tq_HL_writehex(d, 0x60, 4, &serial, kBlockText); },
       {{0x32, Bytes{0x60, 0x04} + kSerialBytes + kBlock, kSerialBytes}}},
      {"HL_increment", [](std::int32_t d) { return tq_HL_increment(d, 0x60, 3, 0x01020304, kSerial, &other, &serial); },
       {{0x31, Bytes{0x60, 0x03, 0x04, 0x03, 0x02, 0x01} + kSerialBytes, counting(4) + kSerialBytes}}},
      {"HL_decrement", [](std::int32_t d) { return tq_HL_decrement(d, 0x00, 3, 300, kSerial, &other, &serial); },
       {{0x33, Bytes{0x00, 0x0D} + kSerialBytes, kValue1000 + kSerialBytes},
        {0x30, Bytes{0x01, 0x03, 0x2C, 0x01, 0x00, 0x00} + kSerialBytes, counting(4) + kSerialBytes}}},
      {"HL_initval", [](std::int32_t d) { serial = kSerial; return tq_HL_initval(d, 0x60, 3, 0x01020304, &serial); },
       {{0x34, Bytes{0x60, 0x03, 0x04, 0x03, 0x02, 0x01} + kSerialBytes, kSerialBytes}}},

      // EEPROM and stored settings (user address 0 is EEPROM address 400 = 0x190).
      {"srd_alleeprom", [](std::int32_t d) { return srd_alleeprom(d, 0x0102, 2, out.data()); }, {{0x37, {0x02, 0x01, 0x02}, {0xAB, 0xCD}}}},
      {"swr_alleeprom", [](std::int32_t d) { return swr_alleeprom(d, 0x0102, 2, kBlock.data()); }, {{0x38, {0x02, 0x01, 0x02, 0x00, 0x11}}}},
      {"srd_eeprom", [](std::int32_t d) { return tq_srd_eeprom(d, 0, 1, out.data()); }, {{0x37, {0x90, 0x01, 0x01}, {0xAB}}}},
      {"swr_eeprom", [](std::int32_t d) { return tq_swr_eeprom(d, 0, 1, kBlock.data()); }, {{0x38, {0x90, 0x01, 0x01, 0x00}}}},
      {"srd_eepromhex", [](std::int32_t d) { return tq_srd_eepromhex(d, 0, 1, text.data()); }, {{0x37, {0x90, 0x01, 0x01}, {0xAB}}}},
      {"swr_eepromhex", [](std::int32_t d) { return tq_swr_eepromhex(d, 0, 1, "5a"); }, {{0x38, {0x90, 0x01, 0x01, 0x5A}}}},
      {"change_addr", [](std::int32_t d) { return tq_change_addr(d, 7); }, {{0x38, {0x03, 0x00, 0x01, 0x07}}}},
      {"disp_mode", [](std::int32_t d) { return tq_disp_mode(d, 2); }, {{0x38, {0x88, 0x01, 0x01, 0x02}}}},
      {"setbright", [](std::int32_t d) { return tq_setbright(d, 2); }, {{0x38, {0x89, 0x01, 0x01, 0x02}}}},
      {"ctl_mode", [](std::int32_t d) { return tq_ctl_mode(d, 2); }, {{0x38, {0x8A, 0x01, 0x01, 0x02}}}},

      // Buzzer, light and display.
      {"beep", [](std::int32_t d) { return tq_beep(d, 300); }, {{0x57, {0x2C, 0x01}}}},
      {"light", [](std::int32_t d) { return tq_light(d, 1); }, {{0x58, {0x00, 0x01}}}},
      {"disp_str", [](std::int32_t d) { static char shown[] = "12.34"; return tq_disp_str(d, shown); },
       {{0x7F, {0x05, 0x04, 0x01, 0x82, 0x03, 0x04}}}},
      {"high_disp", [](std::int32_t d) { return tq_high_disp(d, 1, 2, kBlock.data() + 1); }, {{0x7F, {0x01, 0x02, 0x11, 0x22}}}},

      // Clock.
      {"gettime", [](std::int32_t d) { return tq_gettime(d, out.data()); }, {{0x3A, {}, kClock}}},
      {"gettimehex", [](std::int32_t d) { return tq_gettimehex(d, text.data()); }, {{0x3A, {}, kClock}}},
      {"settime", [](std::int32_t d) { return tq_settime(d, kClock.data()); }, {{0x39, kClock}}},
      {"settimehex", [](std::int32_t d) { return tq_settimehex(d, "12345678901234"); }, {{0x39, {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34}}}},

      // Status and switches.
      {"get_status", [](std::int32_t d) { return tq_get_status(d, out.data()); }, {{0x4F, {}, {0x01, 0x02, 0x03}}}},
      {"set_control_bit", [](std::int32_t d) { return tq_set_control_bit(d, 3); }, {{0x50, {0x03}}}},
      {"clr_control_bit", [](std::int32_t d) { return tq_clr_control_bit(d, 3); }, {{0x51, {0x03}}}},
      {"setbptime", [](std::int32_t d) { return tq_setbptime(d, 5); }, {{0x81, {0x05}}}},
      {"set_autoflag", [](std::int32_t d) { return tq_set_autoflag(d, 0); }, {{0x86, {0x00}}}},

      // Contact CPU card: the reset's answer is a count byte and the ATR.
      {"setcpu", [](std::int32_t d) { return tq_setcpu(d, 0x12); }, {{0x83, {0x12}}}},
      {"cpudown", [](std::int32_t d) { return tq_cpudown(d); }, {{0x7C, {}}}},
      {"cpureset", [](std::int32_t d) { return tq_cpureset(d, &length, out.data()); }, {{0x7E, {}, Bytes{0x04} + kAtrT0}}},
      {"cpureset_hex", [](std::int32_t d) { return tq_cpureset_hex(d, &length, text.data()); }, {{0x7E, {}, Bytes{0x04} + kAtrT0}}},
      {"cpuapdusource", [](std::int32_t d) { static const Bytes c{0xA0, 0xA4}; return tq_cpuapdusource(d, 2, c.data(), &length, out.data()); },
       {{0x7D, {0x02, 0xA0, 0xA4}, {0x02, 0x90, 0x00}}}},
      {"cpuapdusource_hex", [](std::int32_t d) { return tq_cpuapdusource_hex(d, 2, "a0a4", &length, text.data()); },
       {{0x7D, {0x02, 0xA0, 0xA4}, {0x02, 0x90, 0x00}}}},
      {"cpuapdu_t0", [](std::int32_t d) { tq_cpureset(d, &length, out.data()); return tq_cpuapdu(d, 5, kApdu.data(), &length, out.data()); },
       {{0x7E, {}, Bytes{0x04} + kAtrT0}, {0x7D, Bytes{0x05} + kApdu, {0x02, 0x90, 0x00}}}},
      {"cpuapdu_hex_t0", [](std::int32_t d) { tq_cpureset(d, &length, out.data()); return tq_cpuapdu_hex(d, 5, "0084000008", &length, text.data()); },
       {{0x7E, {}, Bytes{0x04} + kAtrT0}, {0x7D, Bytes{0x05} + kApdu, {0x02, 0x90, 0x00}}}},
      // T=1: NAD 00, PCB 00, LEN 05, the APDU, LRC 89; the answer block 00 00 02 90 00 92.
      {"cpuapdu_t1", [](std::int32_t d) { tq_cpureset(d, &length, out.data()); return tq_cpuapdu(d, 5, kApdu.data(), &length, out.data()); },
       {{0x7E, {}, Bytes{0x03} + kAtrT1}, {0x7D, Bytes{0x09, 0x00, 0x00, 0x05} + kApdu + Bytes{0x89}, {0x06, 0x00, 0x00, 0x02, 0x90, 0x00, 0x92}}}},
  };
}
// clang-format on

class CommandCodesTest : public ReaderTest, public ::testing::WithParamInterface<Row> {
 protected:
  // Queues the reader's side of one exchange, in the order the host will meet the steps. The bulk
  // kinds lay out their own opening and then break to the shared ending, which delivers the answer
  // frame.
  void script(const Exchange& exchange) {
    switch (exchange.kind) {
      case Answer::framed:
        // This scripts the whole handshake, so the case returns. Falling through to the ending
        // would queue two more steps that the host never reaches, and steps_left() would not come
        // down to 0.
        reader.answer(0, exchange.answer);
        return;
      case Answer::read_all:
        // DLE accepts the request, the first STX opens the raw image, and the STX behind the 1024
        // bytes announces the answer frame.
        reader.on_byte(STX, {DLE}).on_frame(Bytes{DLE, STX} + kImage + Bytes{STX});
        break;
      case Answer::write_all:
        // The request is accepted with a bare DLE. The STX for the answer has to wait until the
        // host has sent its chunks.
        reader.on_byte(STX, {DLE}).on_frame({DLE});
        // Fifteen chunks are taken with ETX alone. The sixteenth stands apart because its ETX is
        // followed at once by the STX for the answer; 16 * 64 = 1024 covers kImage.
        for (int chunk = 0; chunk < 15; ++chunk) reader.on_raw(64, {ETX});
        reader.on_raw(64, {ETX, STX});
        break;
      case Answer::update:
        // No STX follows the DLE, so a host that waited for one before sending its own DLE would
        // never get the answer.
        reader.on_byte(STX, {DLE}).on_frame({DLE});
        break;
    }
    // The host's first DLE releases the answer frame. Its second one accepts that frame and gets
    // no reply.
    reader.on_byte(DLE, answer_frame(0, exchange.answer)).on_byte(DLE);
  }
};

TEST_P(CommandCodesTest, SendsTheCommandCodesAndPayloadsOfTheCommandTable) {
  const Row& row = GetParam();
  // All exchanges are queued before the call, because the export goes through all its requests
  // before it returns.
  for (const Exchange& exchange : row.exchanges) script(exchange);

  // EXPECT rather than ASSERT, so that after a failed call the comparisons below still show which
  // request was wrong.
  EXPECT_EQ(row.call(dev), TQ_OK);

  // A wrong count ends the test here, since the loop indexes requests() by the row's own number of
  // exchanges.
  ASSERT_EQ(reader.requests().size(), row.exchanges.size());
  for (std::size_t i = 0; i < row.exchanges.size(); ++i) {
    const Request& sent = reader.requests()[i];
    EXPECT_TRUE(sent.check_ok) << "request " << i;
    EXPECT_EQ(sent.command, row.exchanges[i].code) << "request " << i;
    EXPECT_EQ(sent.payload, row.exchanges[i].payload) << "request " << i;
  }
  // Steps left over mean the host stopped early, for example before its last DLE, which the
  // recorded requests alone would not show.
  EXPECT_EQ(reader.steps_left(), 0u);
}

// GoogleTest wants unique test names made of letters, digits and underscores. That is why the
// cpuapdu rows carry the protocol as a suffix.
INSTANTIATE_TEST_SUITE_P(EveryExport, CommandCodesTest, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return info.param.name; });

// One whole exchange byte for byte: the read of block 4 as the first frame
// after load, sequence byte 0, check byte 00 ^ 46 ^ 01 ^ 04 = 43.
TEST_F(ReaderTest, ReadOfBlockFourIsTheseBytesOnTheLine) {
  reader.answer(0, kBlock);
  std::array<std::uint8_t, 16> data{};
  ASSERT_EQ(tq_read(dev, 4, data.data()), TQ_OK);
  // In order: STX, sequence byte, code, payload length, block number, check byte, then DLE ETX as
  // the end of the frame. The last two bytes are the host's DLE that calls for the answer and its
  // DLE that accepts it.
  EXPECT_EQ(port.host_values(),
            (Bytes{0x02, 0x00, 0x46, 0x01, 0x04, 0x43, 0x10, 0x03, 0x10, 0x10}));
}

// Opening: the configuration request with two zero bytes, then the probe.
TEST_F(ReaderTest, OpeningSendsConfigurationThenProbe) {
  // A second scripted reader on port 1, apart from the one behind the fixture's dev.
  ScriptedReader second(platform.port(1));
  // Both answers must be ready beforehand, as tq_init sends both requests before it returns.
  second.answer(0, {}).answer(0, {0x01, 0x00});
  // The handle is the port number plus 80: port 1 gives 81 here, and port 2 gives 82 in the bus
  // test.
  ASSERT_EQ(tq_init(1, 9600), 81);
  ASSERT_EQ(second.requests().size(), 2u);
  EXPECT_EQ(second.requests()[0].command, 0x52);
  // The outer parentheses keep the macro from taking the comma between the braces as the start of
  // another argument.
  EXPECT_EQ(second.requests()[0].payload, (Bytes{0x00, 0x00}));
  EXPECT_EQ(second.requests()[1].command, 0x80);
  EXPECT_EQ(second.requests()[1].payload, Bytes{});
  EXPECT_EQ(tq_exit(81), TQ_OK);
}

// On a bus: the reset request with the value 1, low byte first, then the
// probe, each after the station's address byte.
TEST_F(ReaderTest, OpeningOnABusSendsResetThenProbe) {
  ScriptedReader station(platform.port(2));
  // The address byte goes out before each of the two requests, so an echo step has to stand before
  // each answer.
  station.echo_address(5).answer(0, {}).echo_address(5).answer(0, {0x01, 0x00});
  // Must come before the opening, since tq_init_485 takes only the port and the baud rate and has
  // no argument for the address.
  tq_set_addr(5);
  ASSERT_EQ(tq_init_485(2, 9600), 82);
  ASSERT_EQ(station.requests().size(), 2u);
  EXPECT_EQ(station.requests()[0].command, 0x4E);
  EXPECT_EQ(station.requests()[0].payload, (Bytes{0x01, 0x00}));
  EXPECT_EQ(station.requests()[1].command, 0x80);
  EXPECT_EQ(tq_exit(82), TQ_OK);
}

}  // namespace
}  // namespace tq::testing
