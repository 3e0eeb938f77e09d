// The storage-card commands as a table: APDU and the reader's statuses in,
// the library calls and the status word out.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "storage_apdu.h"

namespace tq::pcsc {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Spaces may stand between pairs but not inside one. A lone last digit is dropped without notice,
// so a mistyped table row yields a shorter APDU, and std::stoi throws when a pair does not start
// with a hex digit.
Bytes hex(const std::string& text) {
  Bytes bytes;
  // Written as i + 1 < size, not i < size - 1, because size is unsigned and an empty text would
  // wrap around.
  for (std::size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

// Upper case without spaces, which is how the expected responses and key bytes must be written,
// since they are compared as text.
std::string hex_of(const Bytes& bytes) {
  std::string text;
  // Two digits and the terminating zero that snprintf writes.
  char two[3];
  for (const std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02X", b);
    text += two;
  }
  return text;
}

// A card that records each call and answers with the next scripted status (0 when none).
class ScriptedCalls final : public CardCalls {
 public:
  // Consumed from the front, one for each call whatever its kind, so {0, 4} lets a key load
  // succeed and refuses the authentication after it.
  std::deque<std::int16_t> statuses;
  // The one block handed out for every block number; writes are recorded but do not change it.
  std::array<std::uint8_t, 16> block{};
  std::vector<std::string> calls;

  // The key bytes go into the record so that a test sees which slot's key was sent, not just that
  // some key was.
  std::int16_t load_key(std::uint8_t mode, std::uint8_t sector,
                        const std::array<std::uint8_t, 6>& key) override {
    return next("load_key " + std::to_string(mode) + " " + std::to_string(sector) + " " +
                hex_of(Bytes(key.begin(), key.end())));
  }
  std::int16_t authenticate(std::uint8_t mode, std::uint8_t sector) override {
    return next("auth " + std::to_string(mode) + " " + std::to_string(sector));
  }
  // The data is filled in even when the scripted status is a failure, so a command that ignored
  // the status would answer with this block and fail its case.
  std::int16_t read(std::uint8_t b, std::array<std::uint8_t, 16>& data) override {
    data = block;
    return next("read " + std::to_string(b));
  }
  std::int16_t write(std::uint8_t b, const std::array<std::uint8_t, 16>& data) override {
    return next("write " + std::to_string(b) + " " + hex_of(Bytes(data.begin(), data.end())));
  }
  // The amount is recorded in decimal after decoding, which shows up a wrong byte order: 32 00 00
  // 00 must arrive as 50, whereas read the other way round it would be 838860800.
  std::int16_t increment(std::uint8_t b, std::uint32_t v) override {
    return next("increment " + std::to_string(b) + " " + std::to_string(v));
  }
  std::int16_t decrement(std::uint8_t b, std::uint32_t v) override {
    return next("decrement " + std::to_string(b) + " " + std::to_string(v));
  }
  std::int16_t restore(std::uint8_t b) override { return next("restore " + std::to_string(b)); }
  std::int16_t transfer(std::uint8_t b) override { return next("transfer " + std::to_string(b)); }

 private:
  // The call is recorded before its status is looked up, so refused calls appear in the list too.
  std::int16_t next(std::string call) {
    calls.push_back(std::move(call));
    if (statuses.empty()) return 0;
    const std::int16_t status = statuses.front();
    statuses.pop_front();
    return status;
  }
};

// Empty statuses mean that each call succeeds. Empty calls are a check of their own: the command
// must be answered without reaching the card, as for wrong lengths or parameters.
struct Case {
  const char* name;
  const char* apdu;
  std::vector<std::int16_t> statuses;  // the reader's answers to the calls, in order
  std::vector<std::string> calls;
  const char* response;  // data and status word, hex
};

// Key slot 0 holds FF..FF, slot 1 A0A1A2A3A4A5; the card's serial is 11 22 33 44.
class StorageTableTest : public ::testing::TestWithParam<Case> {
 protected:
  // Slots other than 0 and 1 stay unset, which the AuthKeyUnset case relies on with slot 7. The
  // block is a well-formed value block for block 5 holding 100: 64 00 00 00, its complement 9B FF
  // FF FF, the value again, then 05 FA 05 FA, the address and its complement twice.
  StorageTableTest() {
    state.uid = {0x11, 0x22, 0x33, 0x44};
    state.keys[0].fill(0xFF);
    state.keys[1] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    state.key_set.set(0).set(1);
    card.block = {0x64, 0, 0, 0, 0x9B, 0xFF, 0xFF, 0xFF, 0x64, 0, 0, 0, 0x05, 0xFA, 0x05, 0xFA};
  }
  // Keeps the keys and what the reader holds from one command to the next within a test;
  // googletest builds a new fixture for each test, so no case sees another's.
  StorageState state;
  ScriptedCalls card;
};

// The whole call list is compared, so an extra, missing or reordered call fails a case even when
// the status word is right.
TEST_P(StorageTableTest, CallsAndStatusWord) {
  const Case& c = GetParam();
  card.statuses.assign(c.statuses.begin(), c.statuses.end());
  const Bytes apdu = hex(c.apdu);
  const StorageResult result = storage_command(state, card, apdu);
  EXPECT_EQ(result.link_error, 0);
  EXPECT_EQ(hex_of(result.response), c.response);
  EXPECT_EQ(card.calls, c.calls);
}

// The load expected for key type 60 with slot 0 and block 4: mode 0, and sector 1 because 4 / 4 =
// 1.
const std::string kFull = "load_key 0 1 FFFFFFFFFFFF";

// Sectors have 4 blocks below block 128 and 16 from there on: block 8F is 143, so sector 32 + 15 /
// 16 = 32, and FF is 255, so 32 + 127 / 16 = 39. Key type 60 becomes mode 0 and 61 mode 4. The
// same reader status can give different words: 1 is 6300 on authentication but 6400 on a read. A
// too long Le for the serial pads with zeros and ends in 6282, a too short one gives 6C and the
// right length. Case names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, StorageTableTest,
    ::testing::Values(
        // Get Data
        Case{"UidWholeWithLeZero", "FF CA 00 00 00", {}, {}, "112233449000"},
        Case{"UidExactLe", "FF CA 00 00 04", {}, {}, "112233449000"},
        Case{"UidShortLe", "FF CA 00 00 02", {}, {}, "6C04"},
        Case{"UidLongLePadded", "FF CA 00 00 06", {}, {}, "1122334400006282"},
        Case{"HistoricalBytes", "FF CA 01 00 00", {}, {}, "6A81"},
        Case{"GetDataOtherP1", "FF CA 05 00 00", {}, {}, "6A81"},
        // Load Keys
        Case{"LoadKey", "FF 82 00 05 06 010203040506", {}, {}, "9000"},
        Case{"LoadKeyCardKey", "FF 82 80 05 06 010203040506", {}, {}, "6983"},
        Case{"LoadKeySecured", "FF 82 40 05 06 010203040506", {}, {}, "6985"},
        Case{"LoadKeyNonVolatile", "FF 82 20 05 06 010203040506", {}, {}, "6987"},
        Case{"LoadKeyOtherP1", "FF 82 01 05 06 010203040506", {}, {}, "6300"},
        Case{"LoadKeyShort", "FF 82 00 05 06 0102030405", {}, {}, "6700"},
        Case{"LoadKeyBadLc", "FF 82 00 05 07 010203040506", {}, {}, "6989"},
        Case{"LoadKeySlot32", "FF 82 00 20 06 010203040506", {}, {}, "6988"},
        // General Authenticate and the older form
        Case{"AuthKeyA", "FF 86 00 00 05 01 00 04 60 00", {}, {kFull, "auth 0 1"}, "9000"},
        Case{"AuthKeyB",
             "FF 86 00 00 05 01 00 07 61 01",
             {},
             {"load_key 4 1 A0A1A2A3A4A5", "auth 4 1"},
             "9000"},
        Case{"AuthFourKUpperSector",
             "FF 86 00 00 05 01 00 8F 60 00",
             {},
             {"load_key 0 32 FFFFFFFFFFFF", "auth 0 32"},
             "9000"},
        Case{"AuthFourKLastSector",
             "FF 86 00 00 05 01 00 FF 60 00",
             {},
             {"load_key 0 39 FFFFFFFFFFFF", "auth 0 39"},
             "9000"},
        Case{"AuthOldForm", "FF 88 00 04 60 00", {}, {kFull, "auth 0 1"}, "9000"},
        Case{"AuthRefused", "FF 86 00 00 05 01 00 04 60 00", {0, 4}, {kFull, "auth 0 1"}, "6300"},
        Case{"AuthNoCard", "FF 86 00 00 05 01 00 04 60 00", {0, 1}, {kFull, "auth 0 1"}, "6300"},
        Case{"AuthKeyLoadRefused", "FF 86 00 00 05 01 00 04 60 00", {7}, {kFull}, "6300"},
        Case{"AuthP1", "FF 86 01 00 05 01 00 04 60 00", {}, {}, "6B00"},
        Case{"AuthLc", "FF 86 00 00 04 01 00 04 60", {}, {}, "6700"},
        Case{"AuthVersion", "FF 86 00 00 05 02 00 04 60 00", {}, {}, "6983"},
        Case{"AuthKeyType", "FF 86 00 00 05 01 00 04 62 00", {}, {}, "6986"},
        Case{"AuthKeyUnset", "FF 86 00 00 05 01 00 04 60 07", {}, {}, "6988"},
        // Read and Update Binary
        Case{"Read", "FF B0 00 05 10", {}, {"read 5"}, "640000009BFFFFFF6400000005FA05FA9000"},
        Case{
            "ReadLeZero", "FF B0 00 05 00", {}, {"read 5"}, "640000009BFFFFFF6400000005FA05FA9000"},
        Case{"ReadLe8", "FF B0 00 05 08", {}, {}, "6C10"},
        Case{"ReadP1", "FF B0 01 05 10", {}, {}, "6B00"},
        Case{"ReadNotAuthenticated", "FF B0 00 05 10", {5}, {"read 5"}, "6982"},
        Case{"ReadNoSuchBlock", "FF B0 00 40 10", {6}, {"read 64"}, "6A82"},
        Case{"ReadNoCard", "FF B0 00 05 10", {1}, {"read 5"}, "6400"},
        Case{"Write",
             "FF D6 00 04 10 000102030405060708090A0B0C0D0E0F",
             {},
             {"write 4 000102030405060708090A0B0C0D0E0F"},
             "9000"},
        Case{"WriteShort", "FF D6 00 04 0F 000102030405060708090A0B0C0D0E", {}, {}, "6700"},
        Case{"WriteDenied",
             "FF D6 00 04 10 000102030405060708090A0B0C0D0E0F",
             {5},
             {"write 4 000102030405060708090A0B0C0D0E0F"},
             "6982"},
        Case{"WriteOther",
             "FF D6 00 04 10 000102030405060708090A0B0C0D0E0F",
             {8},
             {"write 4 000102030405060708090A0B0C0D0E0F"},
             "6581"},
        // Values, PC/SC part 3 form (value least significant byte first)
        Case{"Increment",
             "FF C2 00 03 0B A0 09 80 01 05 81 04 32 00 00 00",
             {},
             {"increment 5 50"},
             "9000"},
        Case{"Decrement",
             "FF C2 00 03 0B A1 09 80 01 05 81 04 1E 00 00 00",
             {},
             {"decrement 5 30"},
             "9000"},
        Case{"ValueTagsSwapped",
             "FF C2 00 03 0B A0 09 81 04 32 00 00 00 80 01 05",
             {},
             {"increment 5 50"},
             "9000"},
        Case{"NotAValueBlock",
             "FF C2 00 03 0B A0 09 80 01 05 81 04 32 00 00 00",
             {3},
             {"increment 5 50"},
             "6981"},
        Case{"TransferElsewhere",
             "FF C2 00 03 0E A0 0C 80 01 05 81 04 32 00 00 00 80 01 06",
             {},
             {},
             "6A81"},
        Case{"ValueMalformed", "FF C2 00 03 0B A0 08 80 01 05 81 04 32 00 00 00", {}, {}, "6981"},
        Case{"ValueNoAmount", "FF C2 00 03 05 A0 03 80 01 05", {}, {}, "6981"},
        Case{"ValueOtherP2", "FF C2 00 01 0B A0 09 80 01 05 81 04 32 00 00 00", {}, {}, "6A81"},
        // Values, the widely used compatible forms (value most significant byte first)
        Case{"StoreValue",
             "FF D7 00 05 05 00 00 00 00 64",
             {},
             {"write 5 640000009BFFFFFF6400000005FA05FA"},
             "9000"},
        Case{"IncrementCompat", "FF D7 00 05 05 01 00 00 01 00", {}, {"increment 5 256"}, "9000"},
        Case{"DecrementCompat", "FF D7 00 05 05 02 00 00 00 1E", {}, {"decrement 5 30"}, "9000"},
        Case{"RestoreTransfer", "FF D7 00 05 02 03 06", {}, {"restore 5", "transfer 6"}, "9000"},
        Case{"ValueOpUnknown", "FF D7 00 05 05 04 00 00 00 1E", {}, {}, "6A86"},
        Case{"ReadValue", "FF B1 00 05 04", {}, {"read 5"}, "000000649000"},
        // Others
        Case{"OtherInstruction", "FF 00 00 00 00", {}, {}, "6D00"},
        Case{"IsoSelect", "00 A4 04 00 00", {}, {}, "6E00"},
        Case{"TooShort", "FF CA 00", {}, {}, "6700"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The second authentication must skip the load, and the third must repeat it because slot 0 now
// has other bytes. Load Keys itself adds no entry to the list: the key only travels to the reader
// when an authentication needs it.
TEST_F(StorageTableTest, AuthenticationReloadsOnlyAKeyTheReaderDoesNotHold) {
  const Bytes sector1 = hex("FF 86 00 00 05 01 00 04 60 00");
  storage_command(state, card, sector1);
  storage_command(state, card, sector1);
  storage_command(state, card, hex("FF 82 00 00 06 010203040506"));  // slot 0 changes
  storage_command(state, card, sector1);
  const std::vector<std::string> expected{kFull, "auth 0 1", "auth 0 1",
                                          "load_key 0 1 010203040506", "auth 0 1"};
  EXPECT_EQ(card.calls, expected);
}

// The 7 is used up by the first load, so no authentication follows it. The second command finds
// the script empty, gets 0 for each call, and must load again; had the refused load been
// remembered, the list would show one load only.
TEST_F(StorageTableTest, ARefusedLoadIsNotRememberedAsHeld) {
  const Bytes sector1 = hex("FF 86 00 00 05 01 00 04 60 00");
  card.statuses = {7};
  EXPECT_EQ(hex_of(storage_command(state, card, sector1).response), "6300");
  EXPECT_EQ(hex_of(storage_command(state, card, sector1).response), "9000");
  const std::vector<std::string> expected{kFull, kFull, "auth 0 1"};
  EXPECT_EQ(card.calls, expected);
}

// Negative statuses are failures of the link, unlike the positive ones that the table turns into
// status words. The response stays empty so that the caller cannot pass it on as the card's
// answer.
TEST_F(StorageTableTest, ABrokenLinkLeavesAsAnErrorNotAStatusWord) {
  card.statuses = {-16};
  const StorageResult result = storage_command(state, card, hex("FF B0 00 05 10"));
  EXPECT_EQ(result.link_error, -16);
  EXPECT_TRUE(result.response.empty());
}

// The flag is kept in the state, not in the result, so it outlasts the command that noticed the
// missing card.
TEST_F(StorageTableTest, NoCardMarksTheCardGone) {
  card.statuses = {1};
  storage_command(state, card, hex("FF B0 00 05 10"));
  EXPECT_TRUE(state.card_gone);
}

// Each read succeeds, so 6981 can only come from checking the block's contents.
TEST_F(StorageTableTest, ReadValueRefusesABlockWhoseCopiesDisagree) {
  // Turns the second copy of the value from 64 into 65 while the first copy and the complement
  // still agree.
  card.block[8] ^= 1;
  EXPECT_EQ(hex_of(storage_command(state, card, hex("FF B1 00 05 04")).response), "6981");
  // The same XOR again restores the byte, leaving the address as the only fault in the next read.
  card.block[8] ^= 1;
  // FA becomes FB, which is no longer the complement of address 05, although the value itself is
  // intact.
  card.block[13] ^= 1;
  EXPECT_EQ(hex_of(storage_command(state, card, hex("FF B1 00 05 04")).response), "6981");
}

// The authentication comes first so that the reader holds a key on record; otherwise the check of
// reader_keys would pass without wipe doing anything.
TEST_F(StorageTableTest, WipeForgetsEveryKey) {
  storage_command(state, card, hex("FF 86 00 00 05 01 00 04 60 00"));
  state.wipe();
  EXPECT_TRUE(state.key_set.none());
  EXPECT_TRUE(state.reader_keys.empty());
  // The key bytes themselves must be zeroed; clearing the bits in key_set alone would leave them
  // in memory.
  for (const auto& key : state.keys) EXPECT_EQ(key, (std::array<std::uint8_t, 6>{}));
}

}  // namespace
}  // namespace tq::pcsc
