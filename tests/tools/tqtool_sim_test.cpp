// tqtool end to end: the built tool on its in-process simulated reader,
// checked by what it prints and by its exit codes.
#include <gtest/gtest.h>

#include "tools/support/tool_checks.h"

namespace tqtool::testing {
namespace {

TEST(TqtoolDemo, EveryStepWorksOnTheSimulatedReader) {
  const ToolRun run = run_tool({"--sim", "demo"});
  ASSERT_EQ(run.exit_code, kOk) << describe(run);
  // Fragments of twelve of the tour's fourteen step titles. Only their presence is checked here,
  // not their order.
  for (const char* step :
       {"Open the reader", "Beep", "Show digits on the display", "Find the card",
        "Authenticate sector 1", "Write block 4", "Read block 4 back", "Top up by 50", "Debit 30",
        "Dump the card", "Reset the contact card", "Exchange an APDU"}) {
    EXPECT_TRUE(contains(run.out, step)) << step << "\n" << describe(run);
  }
  EXPECT_FALSE(contains(run.out, "FAILED")) << describe(run);
  // Topping up by 50 and debiting 30 adds 20, so 120 means that the block held 100 before: 100 +
  // 50 - 30.
  EXPECT_TRUE(contains(run.out, "block 5 now holds 120")) << describe(run);
  EXPECT_TRUE(contains(run.out, "(as written)")) << describe(run);
  EXPECT_TRUE(contains(run.out, "Every step worked.")) << describe(run);
  // Standard error is no terminal here, so no progress bar may leak into it.
  EXPECT_EQ(run.err, "");
}

// The same tour as one JSON object, and a tour whose contact-card steps fail
// (no contact card in the slot): stopped at the first failure, or run to the
// end with --keep-going, with the same steps in text and JSON.
TEST(TqtoolDemo, TheTourInJsonAndWithFailures) {
  const ToolRun whole = run_tool({"--sim", "demo", "--json"});
  ASSERT_EQ(whole.exit_code, kOk) << describe(whole);
  const JsonNode result = json_of(whole);
  EXPECT_TRUE(result["ok"].boolean);
  EXPECT_EQ(result["steps_run"].number, 14);
  EXPECT_EQ(result["failures"].number, 0);
  ASSERT_EQ(result["steps"].items.size(), 14u);
  // The items count from 0 and the printed steps from 1, so items[9] is step 10.
  EXPECT_EQ(result["steps"].items[9]["title"].text, "Debit 30");
  EXPECT_EQ(result["steps"].items[9]["detail"].text, "block 5 now holds 120");

  // Without --keep-going the tour ends at step 12, and the failed step itself counts as run. With
  // it, step 13 fails as well, but step 14 still runs and works, so 14 steps ran and two failed.
  const struct {
    bool keep_going;
    int steps_run;
    std::vector<std::int64_t> failed;
  } cases[] = {{false, 12, {12}}, {true, 14, {12, 13}}};
  for (const auto& c : cases) {
    std::vector<std::string> words{"--sim", "--sim-cpu", "none", "demo"};
    if (c.keep_going) words.push_back("--keep-going");
    const ToolRun text = run_tool(words);
    EXPECT_EQ(text.exit_code, kFailed) << describe(text);
    EXPECT_TRUE(contains(text.out,
                         "12. Reset the contact card         FAILED\n    Resetting "
                         "the contact card failed: the reader answered tq_cpureset"))
        << describe(text);
    // Compared with the flag rather than with true: the line of step 14 has to be there when the
    // tour goes on and has to be absent when it stops at step 12.
    EXPECT_EQ(contains(text.out, "14. Power the contact card down    ok"), c.keep_going)
        << describe(text);
    // The same words are used again, so --json is the only difference between the two runs.
    words.push_back("--json");
    const ToolRun json = run_tool(words);
    EXPECT_EQ(json.exit_code, kFailed) << describe(json);
    const JsonNode tour = json_of(json);
    EXPECT_FALSE(tour["ok"].boolean);
    EXPECT_EQ(tour["steps_run"].number, c.steps_run);
    std::vector<std::int64_t> failed;
    for (const JsonNode& step : tour["steps"].items) {
      // Collects the step numbers that the tool reports, not list positions, so they compare
      // directly with the numbers from 1 in the table.
      if (!step["ok"].boolean) failed.push_back(step["step"].number);
    }
    EXPECT_EQ(failed, c.failed) << describe(json);
    EXPECT_EQ(tour["steps"].items.at(11)["call"].text, "tq_cpureset");
  }
}

TEST_F(ToolFiles, DumpThenRestoreRoundTripsThroughAnImageFile) {
  const std::string original = path("original.mfd");
  const ToolRun dump = run_tool({"--sim", "dump", "-o", original});
  ASSERT_EQ(dump.exit_code, kOk) << describe(dump);
  std::string image = read(original);
  ASSERT_EQ(image.size(), 1024u);
  // The trailer of sector 1 as a fresh card has it, with the key put back in.
  EXPECT_EQ(image.substr(7 * 16, 16),
            std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x07\x80\x69\xFF\xFF\xFF\xFF\xFF\xFF", 16));

  // New data in a data block of sector 1, and new keys for sector 2.
  image.replace(4 * 16, 16, "restored block 4");
  // Block 11 is the trailer of sector 2, and its first six bytes, 176 to 181 of the image, are key
  // A. The access bytes and key B stay as they were, and the image keeps its 1024 bytes.
  image.replace(11 * 16, 6, "\xA0\xA1\xA2\xA3\xA4\xA5");
  const std::string changed = path("changed.mfd");
  write(changed, image);

  // One process, so the simulated card keeps what restore wrote for dump.
  const std::string back = path("back.mfd");
  // The dump needs both keys: after the restore, key A of sector 2 is A0A1A2A3A4A5, while the
  // other sectors still open with FFFFFFFFFFFF.
  const ToolRun script = run_tool({"--sim", "script"}, "restore " + changed + "\ndump -o " + back +
                                                           " -k A0A1A2A3A4A5 "
                                                           "-k FFFFFFFFFFFF\n");
  ASSERT_EQ(script.exit_code, kOk) << describe(script);
  EXPECT_TRUE(contains(script.out, "Restored 16 of 16 sectors")) << describe(script);
  // Equality of every byte covers the trailers too, so the dump has to put the new key A of sector
  // 2 into the image.
  EXPECT_EQ(read(back), image);
}

TEST_F(ToolFiles, RestoreNeverWritesATrailerWhoseAccessBytesContradictThemselves) {
  const std::string original = path("fresh.mfd");
  ASSERT_EQ(run_tool({"--sim", "dump", "-o", original}).exit_code, kOk);
  std::string image = read(original);
  // Bytes 6 to 8 of a trailer hold each access bit twice, once plain and once inverted. In FF 07
  // 80 the upper half of FF is the inverse of the lower half of 80: F against 0. With 81 the lower
  // half is 1, whose inverse would be E, so the two copies disagree. A card that is given such a
  // trailer locks the sector for good.
  image[3 * 16 + 8] = '\x81';  // FF 07 81 in sector 0
  const std::string broken = path("broken.mfd");
  write(broken, image);

  // The image is checked before anything is written: the whole restore is
  // refused, as a fault of the input file.
  const ToolRun run = run_tool({"--sim", "restore", broken});
  EXPECT_EQ(run.exit_code, kUsage) << describe(run);
  EXPECT_TRUE(contains(run.err, "sector 0 cannot be restored")) << describe(run);
  EXPECT_TRUE(contains(run.err, "contradict themselves")) << describe(run);
  EXPECT_TRUE(contains(run.err, "Nothing was written")) << describe(run);
  EXPECT_EQ(run.out, "");

  // --skip-bad leaves that sector alone and restores the others.
  const ToolRun skipped = run_tool({"--sim", "restore", broken, "--skip-bad"});
  // A sector left out on request is no failure, so the exit code is kOk with 15 of 16 sectors
  // restored.
  EXPECT_EQ(skipped.exit_code, kOk) << describe(skipped);
  EXPECT_TRUE(contains(skipped.err, "Sector 0 was left alone (--skip-bad)")) << describe(skipped);
  EXPECT_TRUE(contains(skipped.out, "Restored 15 of 16 sectors")) << describe(skipped);
}

TEST_F(ToolFiles, SectorsNoKeyOpensAreReportedAndLeftAsZeros) {
  const std::string image = path("partial.mfd");
  // Both lines run in one process, because the changed keys live only in its simulated card. The
  // dump names no key of its own, and with both keys of sector 2 replaced it cannot open that
  // sector.
  const ToolRun run = run_tool({"--sim", "script"},
                               "trailer 2 --new-key-a A0A1A2A3A4A5 --new-key-b B0B1B2B3B4B5\ndump "
                               "-o " +
                                   image + " --partial\n");
  // --partial still writes the image, but the exit code reports that a sector is missing.
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  EXPECT_TRUE(contains(run.out, "Dumped 15 of 16 sectors")) << describe(run);
  EXPECT_TRUE(contains(run.err, "Sector 2 could not be read: Authenticating")) << describe(run);
  EXPECT_TRUE(contains(run.err, "Sector 2 is zeros in the image and missing in " + image + ".json"))
      << describe(run);
  const std::string bytes = read(image);
  ASSERT_EQ(bytes.size(), 1024u);
  // Sector 2 starts at block 8, byte 128, and its four blocks take 64 bytes. They stay in place as
  // zeros, so the sectors behind it keep their offsets.
  EXPECT_EQ(bytes.substr(8 * 16, 4 * 16), std::string(4 * 16, '\0'));
}

TEST_F(ToolFiles, ImagesOfAnotherSizeAreRefused) {
  const std::string odd = path("odd.mfd");
  // 1000 bytes are not even a whole number of 16-byte blocks: 62 blocks make 992.
  write(odd, std::string(1000, '\0'));
  const ToolRun run = run_tool({"--sim", "restore", odd});
  EXPECT_EQ(run.exit_code, kUsage) << describe(run);
  EXPECT_TRUE(contains(run.err, "is not a card image: it holds 1000 bytes")) << describe(run);
}

TEST_F(ToolFiles, FourKilobyteCardDumpsAllFortySectors) {
  const std::string image = path("large.mfd");
  const ToolRun run = run_tool({"--sim", "--sim-card", "4k", "dump", "-o", image});
  ASSERT_EQ(run.exit_code, kOk) << describe(run);
  EXPECT_TRUE(contains(run.out, "Dumped 40 of 40 sectors (4096 bytes)")) << describe(run);
  // A 4K card has 32 sectors of 4 blocks and 8 sectors of 16: 128 + 128 = 256 blocks of 16 bytes,
  // which is 4096 bytes in 40 sectors.
  EXPECT_EQ(read(image).size(), 4096u);
}

TEST(TqtoolErrors, FailingAuthenticationIsASentenceAndExitsNonZero) {
  // Block 4 is the first of sector 1 (4 / 4 = 1), which is why the message names sector 1 though
  // the command names a block.
  const ToolRun run = run_tool({"--sim", "read", "4", "-k", "112233445566"});
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(contains(run.err,
                       "tqtool: Authenticating sector 1 with key A 112233445566 failed: the reader "
                       "answered tq_authentication with status 4. Likely cause "
                       "on this reader: the card refused the key"))
      << describe(run);
  EXPECT_TRUE(contains(run.err, "Check the key")) << describe(run);
}

TEST(TqtoolErrors, FailingAuthenticationInJson) {
  const ToolRun run = run_tool({"--sim", "--json", "read", "4", "-k", "112233445566"});
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  const JsonNode json = json_of(run);
  EXPECT_FALSE(json["ok"].boolean);
  // A status from the reader is positive, unlike the library's own errors, such as TQ_ERR_OPEN
  // with -32.
  EXPECT_GT(json["status"].number, 0);
  // No constant names a reader status.
  EXPECT_EQ(json["name"].kind, JsonNode::Kind::kNull);
  EXPECT_TRUE(contains(json["message"].text, "Authenticating sector 1")) << describe(run);
}

TEST(TqtoolErrors, AReaderThatCannotBeOpenedIsNamed) {
  const ToolRun run = run_tool({"--device", "/nonexistent/tqtool-port", "info"});
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  EXPECT_TRUE(contains(run.err, "There is no /nonexistent/tqtool-port: no such device"))
      << describe(run);
  EXPECT_TRUE(contains(run.err, "(TQ_ERR_OPEN, -32).")) << describe(run);
}

TEST(TqtoolErrors, WrongCommandLinesExitWithTwo) {
  // The first entry spells out its type, and the braced lists after it take theirs from it. Among
  // the mistakes, block 256 lies one past the last block of even a 4K card, FF07 is one byte short
  // of the three access bytes, and block 3 is the trailer of sector 0, which a plain write refuses
  // although the data has the right 16 bytes.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"frobnicate"},
        {"--sim", "read", "256"},
        {"read", "--bogus"},
        {"--baud", "1234", "info"},
        {"decode", "trailer", "FF07"},
        {"des", "encrypt", "00"},
        {"--sim", "write", "3", "00112233445566778899AABBCCDDEEFF"}}) {
    const ToolRun run = run_tool(words);
    EXPECT_EQ(run.exit_code, kUsage) << words.front() << "\n" << describe(run);
    EXPECT_TRUE(contains(run.err, "--help")) << describe(run);
  }
}

TEST(TqtoolJson, CardInfoAndValuesParseBack) {
  const ToolRun card = run_tool({"--sim", "--json", "card"});
  ASSERT_EQ(card.exit_code, kOk) << describe(card);
  const JsonNode card_json = json_of(card);
  EXPECT_TRUE(card_json["ok"].boolean);
  EXPECT_EQ(card_json["type"].number, 4);
  EXPECT_EQ(card_json["serial"].text, "44332211");
  // The same four bytes as the serial, in the opposite order: 44 33 22 11 against 11 22 33 44.
  EXPECT_EQ(card_json["uid"].text, "11223344");

  const ToolRun info = run_tool({"--sim", "info", "--json"});
  ASSERT_EQ(info.exit_code, kOk) << describe(info);
  const JsonNode info_json = json_of(info);
  // A reader opened by its name takes a handle from 99 downwards.
  EXPECT_EQ(info_json["handle"].number, 99);
  // Two demands: the member has to be present, and its value has to be null.
  EXPECT_TRUE(info_json.has("port") && info_json["port"].kind == JsonNode::Kind::kNull)
      << describe(info);
  EXPECT_EQ(info_json["clock"].text.size(), 14u);

  // One JSON object per line of the script.
  const ToolRun values =
      run_tool({"--sim", "--json", "script"}, "value init 5 100\nvalue inc 5 50\nvalue dec 5 30\n");
  ASSERT_EQ(values.exit_code, kOk) << describe(values);
  std::istringstream lines(values.out);
  std::vector<std::int64_t> seen;
  for (std::string line; std::getline(lines, line);) {
    const auto json = parse_json(line);
    // parse_json gives nothing for a line that is not JSON, so this has to hold before the result
    // is dereferenced.
    ASSERT_TRUE(json) << line;
    seen.push_back((*json)["value"].number);
  }
  // Each line reports the value after its own change: 100, then 100 + 50 = 150, then 150 - 30 =
  // 120.
  EXPECT_EQ(seen, (std::vector<std::int64_t>{100, 150, 120}));
}

TEST(TqtoolJson, DumpAsJsonHoldsEverySector) {
  const ToolRun run = run_tool({"--sim", "--json", "dump"});
  ASSERT_EQ(run.exit_code, kOk) << describe(run);
  const JsonNode json = json_of(run);
  EXPECT_EQ(json["size"].number, 1024);
  ASSERT_EQ(json["sectors"].items.size(), 16u);
  const JsonNode& sector0 = json["sectors"].items[0];
  EXPECT_TRUE(sector0["read"].boolean);
  ASSERT_EQ(sector0["blocks"].items.size(), 4u);
  // The trailer of sector 0 in hex: key A, the access bytes FF 07 80, the byte 69 and key B. Both
  // keys show as FF bytes.
  EXPECT_EQ(sector0["blocks"].items[3].text, "FFFFFFFFFFFFFF078069FFFFFFFFFFFF");
}

TEST(TqtoolCpuCard, ApdusGoThroughT1Framing) {
  const ToolRun run = run_tool(
      {"--sim", "--sim-cpu", "t1", "--json", "apdu", "00A4040007A0000000015451", "0084000008"});
  ASSERT_EQ(run.exit_code, kOk) << describe(run);
  const JsonNode json = json_of(run);
  ASSERT_EQ(json["exchanges"].items.size(), 2u);
  EXPECT_EQ(json["exchanges"].items[0]["sw"].text, "9000");
  EXPECT_EQ(json["exchanges"].items[1]["response"].text.size(), 20u);  // 8 bytes and 90 00
  // 3B opens an ATR in direct convention. In 88 the upper half announces a TD1 byte, where the
  // card names its protocol, and the lower half counts 8 historical bytes.
  EXPECT_TRUE(contains(json["atr"].text, "3B88"));
}

TEST(TqtoolCpuCard, InteractivePromptReadsOneApduPerLine) {
  // Standard input carries the commands, and quit ends the prompt.
  const ToolRun run = run_tool({"--sim", "apdu"}, "00A4040007A0000000015451\n0084000008\nquit\n");
  ASSERT_EQ(run.exit_code, kOk) << describe(run);
  EXPECT_TRUE(contains(run.out, "> 00 A4 04 00 07 A0 00 00 00 01 54 51\n< 90 00  (success)"))
      << describe(run);
  // The command asks the card for a random challenge, so only the start of the answer is compared.
  EXPECT_TRUE(contains(run.out, "> 00 84 00 00 08\n< ")) << describe(run);
}

TEST(TqtoolOffline, DecodersNeedNoReader) {
  // The four numbers are the access conditions of the three data blocks and the trailer. Condition
  // 1 for the trailer sets only its C3 bit: C1 = 0, C2 = 0, C3 = 8. That gives FF (C2 and C1
  // inverted), 07 (C1, then C3 inverted) and 80 (C3, then C2).
  const ToolRun trailer = run_tool({"decode", "trailer", "0", "0", "0", "1"});
  EXPECT_EQ(trailer.exit_code, kOk) << describe(trailer);
  EXPECT_TRUE(contains(trailer.out, "give the access bytes FF 07 80")) << describe(trailer);

  const ToolRun value = run_tool({"--json", "decode", "value", "2C010000D3FEFFFF2C01000005FA05FA"});
  EXPECT_EQ(value.exit_code, kOk) << describe(value);
  // The value is stored with its low byte first, so 2C 01 00 00 is 0x12C = 300. D3 FE FF FF is its
  // inverse, the third group repeats it, and 05 FA 05 FA is the address byte 5 with its inverse,
  // twice.
  EXPECT_EQ(json_of(value)["value"].number, 300);

  const ToolRun des = run_tool({"des", "encrypt", "133457799BBCDFF1", "0123456789abcdef"});
  EXPECT_EQ(des.exit_code, kOk) << describe(des);
  // One 8-byte block in gives one block out, with no padding added. The output is upper case
  // although the data came in lower case.
  EXPECT_EQ(des.out, "85E813540F0AB405\n");
}

}  // namespace
}  // namespace tqtool::testing
