// Answers that say what happened: reader statuses with the call and their
// likely cause, opening failures each in their own words, sizes beyond the
// card, value blocks, exit codes by one rule, script line numbers, and a
// long beep that can be interrupted, and the trace of the line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include "tools/support/external_reader.h"
#include "tools/support/tool_checks.h"

namespace tqtool::testing {
namespace {

// ---- reader statuses ----

TEST(ReaderStatus, NoCardInTheFieldIsTheLikelyCauseOfARefusedRequest) {
  // The station is given an empty card list, so the reader itself works and answers; only the
  // search for a card has nothing to find.
  tq::sim::StationOptions empty_field;
  empty_field.cards.clear();
  tq::sim::Options options;
  options.stations = {empty_field};
  ExternalReader reader(options);
  ASSERT_TRUE(reader.started());
  // The tool opens the simulated reader by its path, the same way it would open a real device, and
  // runs as a separate process.
  const ToolRun run = run_tool({"--device", reader.path(), "card"});
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  EXPECT_TRUE(contains(run.err,
                       "Looking for a card in the field failed: the reader answered "
                       "tq_request with status 1. Likely cause on "
                       "this reader: no card is in the field"))
      << describe(run);
}

TEST(ReaderStatus, EachCallNamesItsOwnLikelyCause) {
  struct Case {
    std::vector<std::string> words;
    const char* call_and_status;
    const char* cause;
  };
  // Each row brings about a refusal by the reader itself. The value row needs --force: without it
  // the tool reads the block first and would report the missing value block in its own words,
  // before tq_increment is called.
  const Case cases[] = {
      {{"--sim", "--sim-cpu", "none", "atr"}, "tq_cpureset with status 9", "no contact card"},
      {{"--sim", "write", "0", "00112233445566778899AABBCCDDEEFF"},
       "tq_write with status 5",
       "block 0 is never writable"},
      {{"--sim", "value", "inc", "5", "1", "--force"},
       "tq_increment with status 3",
       "not a value block"},
  };
  for (const Case& c : cases) {
    const ToolRun run = run_tool(c.words);
    EXPECT_EQ(run.exit_code, kFailed) << describe(run);
    EXPECT_TRUE(contains(run.err, c.call_and_status)) << describe(run);
    EXPECT_TRUE(contains(run.err, std::string("Likely cause on this reader: "))) << describe(run);
    EXPECT_TRUE(contains(run.err, c.cause)) << describe(run);
  }
  // The same failure as the first row, now as JSON: call, status and cause must be separate
  // members and not just words in a sentence.
  const ToolRun json = run_tool({"--sim", "--sim-cpu", "none", "--json", "atr"});
  EXPECT_EQ(json_of(json)["call"].text, "tq_cpureset");
  EXPECT_EQ(json_of(json)["status"].number, 9);
  EXPECT_TRUE(contains(json_of(json)["likely_cause"].text, "no contact card")) << describe(json);
}

// ---- sizes beyond the card ----

TEST(CardSize, BlocksAndSectorsBeyondTheCardAreRefusedBeforeAnythingIsSent) {
  struct Case {
    std::vector<std::string> words;
    const char* first_words;
  };
  // Each request goes just past a 1K card: block 64 where the last is 63, sector 16 where the last
  // is 15, and 4096 bytes where there are 1024.
  const Case cases[] = {
      {{"read", "64"}, "Block 64 is beyond the card in the field"},
      {{"trailer", "16", "--new-key-a", "FFFFFFFFFFFF", "--new-key-b", "FFFFFFFFFFFF"},
       "Sector 16 is beyond the card in the field"},
      {{"dump", "--size", "4k"}, "--size 4k asks for 4096 bytes, but the card in the field is"},
  };
  for (const Case& c : cases) {
    // A new reader for each case, so that its request log holds nothing from the run before.
    ExternalReader reader;
    ASSERT_TRUE(reader.started());
    std::vector<std::string> words{"--device", reader.path()};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const ToolRun run = run_tool(words);
    EXPECT_EQ(run.exit_code, kFailed) << describe(run);
    EXPECT_TRUE(contains(run.err, c.first_words)) << describe(run);
    EXPECT_TRUE(contains(run.err,
                         "a Mifare Classic 1K (1024 bytes: blocks 0 to 63, sectors 0 to "
                         "15)"))
        << describe(run);
    // A read past the end could also fail at authentication and be put down to a wrong key; the
    // message must speak of the size instead.
    EXPECT_FALSE(contains(run.err, "key")) << "not blamed on the key: " << describe(run);
    // Only the card was looked for: no key, authentication, read or write.
    for (const std::string& request : reader.requests()) {
      // The arrow in front ties the match to the command of a request, so the same digits
      // elsewhere in a log line do not count.
      for (const char* command : {"0x4C", "0x44", "0x46", "0x47"}) {
        EXPECT_FALSE(contains(request, std::string("-> ") + command)) << request;
      }
    }
  }
}

// ---- opening failures ----

TEST(Opening, EachFailureHasItsOwnSentence) {
  const std::string folder = ::testing::TempDir();
  // The device name lies in a folder that exists, so it is the last part of the path that is
  // missing.
  const ToolRun missing = run_tool({"--device", folder + "tqtool-no-such-port", "info"});
  EXPECT_EQ(missing.exit_code, kFailed);
  EXPECT_TRUE(contains(missing.err, "There is no " + folder + "tqtool-no-such-port"))
      << describe(missing);

  const ToolRun directory = run_tool({"--device", folder, "info"});
  EXPECT_EQ(directory.exit_code, kFailed);
  EXPECT_TRUE(contains(directory.err, " is a folder, not a serial device")) << describe(directory);

  // Port 1 on the local machine is expected to have no listener. The check stops after "failed: ",
  // since the reason that follows comes from the system and can differ.
  const ToolRun network = run_tool({"--device", "socket://127.0.0.1:1", "info"});
  EXPECT_EQ(network.exit_code, kFailed);
  EXPECT_TRUE(contains(network.err, "Connecting to the reader at socket://127.0.0.1:1 failed: "))
      << describe(network);
}

TEST(Opening, APortInUseIsNamedAsSuch) {
  ExternalReader reader;
  ASSERT_TRUE(reader.started());
  // The test plays the other program: it opens the port and takes an exclusive lock on it. The
  // descriptor must stay open until the tool has ended, because closing it gives up the lock.
  const int held = open(reader.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0);
  // LOCK_NB makes the test fail at once, instead of hanging, if the lock cannot be had.
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const ToolRun run = run_tool({"--device", reader.path(), "info"});
  close(held);
  EXPECT_EQ(run.exit_code, kFailed);
  EXPECT_TRUE(contains(run.err, reader.path() + " is in use: another program")) << describe(run);
  EXPECT_TRUE(contains(run.err, "(TQ_ERR_IN_USE, -36).")) << describe(run);
}

TEST(Opening, APortWhereNoReaderAnswersIsNamedAsSuch) {
  // A pseudo-terminal with nobody behind it: it opens, but nothing answers.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // ptsname returns a buffer that a later call may overwrite, so the name is copied into a string.
  const std::string slave = ptsname(master);
  const ToolRun run = run_tool({"--device", slave, "info"});
  // The master end has to stay open while the tool runs; once it is closed, the slave end is no
  // longer a port that opens and stays silent.
  close(master);
  EXPECT_EQ(run.exit_code, kFailed);
  EXPECT_TRUE(contains(run.err, "No reader answered on " + slave + ": the port opened"))
      << describe(run);
}

// ---- value blocks ----

TEST(Values, ABlockThatIsNoValueBlockIsSaidToBeSo) {
  // A new simulated card has no value block at 5. The empty standard output matters too: a script
  // that reads it must not get a number.
  const ToolRun run = run_tool({"--sim", "value", "read", "5"});
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(contains(run.err, "Block 5 is not a value block")) << describe(run);
}

TEST(Values, AnAmountThatWouldOverflowIsRefusedUnlessForced) {
  const ToolRun run = run_tool({"--sim", "--json", "script", "--keep-going"},
                               "value init 5 2147483600\n"
                               "value inc 5 100\n"
                               "value read 5\n"
                               "value init 6 -2147483600\n"
                               "value dec 6 100\n"
                               "value inc 5 100 --force\n");
  const auto lines = json_lines(run);
  // The indexes below rely on one JSON object per script line, so a different count has to end the
  // test.
  ASSERT_EQ(lines.size(), 6u) << describe(run);
  // 2147483600 + 100 is 2147483700, past the largest signed 32-bit value, 2147483647.
  EXPECT_FALSE(lines[1]["ok"].boolean);
  EXPECT_TRUE(contains(lines[1]["message"].text, "would take its value past 2147483647"))
      << describe(run);
  EXPECT_EQ(lines[2]["value"].number, 2147483600);  // nothing was changed
  // The same at the other end: -2147483600 - 100 is -2147483700, below -2147483648.
  EXPECT_FALSE(lines[4]["ok"].boolean);
  EXPECT_TRUE(contains(lines[4]["message"].text, "below -2147483648")) << describe(run);
  // Forced, the card wraps the value as it does.
  EXPECT_TRUE(lines[5]["ok"].boolean) << describe(run);
  // 2147483700 wrapped to 32 bits: 2147483700 - 4294967296 = -2147483596.
  EXPECT_EQ(lines[5]["value"].number, -2147483596);
}

TEST(Values, TheSixteenBitValueCardWorks) {
  // This run has a simulated card of its own, so block 4 has not been set up yet and must be
  // reported as holding no valid record.
  const ToolRun fresh = run_tool({"--sim", "--sim-card", "value16", "value", "read", "4"});
  EXPECT_EQ(fresh.exit_code, kFailed) << describe(fresh);
  EXPECT_TRUE(contains(fresh.err, "Block 4 holds no valid 16-bit value record")) << describe(fresh);

  const ToolRun run =
      run_tool({"--sim", "--sim-card", "value16", "--json", "script", "--keep-going"},
               "value init 4 300\n"
               "value read 4\n"
               "value dec 4 100\n"
               "value dec 4 70000\n"
               "value dec 4 201\n"
               "value inc 4 1\n"
               "value read 5\n"
               "value read 4\n");
  const auto lines = json_lines(run);
  ASSERT_EQ(lines.size(), 8u) << describe(run);
  EXPECT_EQ(lines[0]["value"].number, 300);
  EXPECT_EQ(lines[1]["value"].number, 300);
  EXPECT_EQ(lines[1]["format"].text, "16-bit");
  // 300 - 100 = 200, the balance that the refused lines after it must leave alone.
  EXPECT_EQ(lines[2]["value"].number, 200);
  // 70000 does not fit in 16 bits, so it is refused for its size before the balance comes into it.
  EXPECT_TRUE(contains(lines[3]["message"].text, "0 to 65535")) << describe(run);
  // 201 is one more than the 200 left, the smallest debit that must fail.
  EXPECT_TRUE(contains(lines[4]["message"].text, "below 0")) << describe(run);
  EXPECT_TRUE(contains(lines[5]["message"].text, "can only be debited")) << describe(run);
  EXPECT_TRUE(contains(lines[6]["message"].text, "in block 4, not in block 5")) << describe(run);
  // The last read shows that the four refused lines changed nothing.
  EXPECT_EQ(lines[7]["value"].number, 200);
}

// ---- exit codes ----

TEST(ExitCodes, WrongCommandLinesAndInputFilesExitWithTwoBeforeTheReaderIsTouched) {
  const std::string missing = ::testing::TempDir() + "tqtool-no-such-file";
  struct Case {
    std::vector<std::string> words;
    const char* words_in_error;
  };
  // Rows cover option values, hex texts and files that cannot be opened. Positions in the messages
  // count from 1: in 00A4GG0000 the first G is character 5. The two bytes of 00A4 are too few for
  // an APDU, whose header alone takes four.
  const Case cases[] = {
      {{"--sim-card", "2k", "card"}, "--sim-card must be 1k, 4k or value16, not 2k"},
      {{"--sim-cpu", "t2", "atr"}, "--sim-cpu must be t0, t1 or none, not t2"},
      {{"apdu", "00A4"}, "it holds 2 bytes"},
      {{"apdu", "00A4GG0000"}, "G (character 5) is not a hex digit"},
      {{"display", "GG"}, "G (character 1) is not a hex digit"},
      {{"write", "4", "0011223344556677889900112233445G"}, "G (character 32) is not a hex digit"},
      {{"read", "4", "-k", "1122334455GG"}, "G (character 11) is not a hex digit"},
      {{"restore", missing}, "Cannot open"},
      {{"script", missing}, "cannot open the script"},
      {{"--sim-image", missing, "card"}, "Cannot open"},
  };
  for (const Case& c : cases) {
    // Behind --device stands no reader at all: a command line that touched it
    // would fail to open it (exit 1) instead.
    std::vector<std::string> words{"--device", ::testing::TempDir() + "tqtool-no-such-port"};
    // The rows about the simulator's options need --sim in place of --device. They are recognized
    // by their first word, so that word must stay in front in new rows.
    const bool sim_option = c.words.front().starts_with("--sim-");
    if (sim_option) words = {"--sim"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const ToolRun run = run_tool(words);
    EXPECT_EQ(run.exit_code, kUsage) << describe(run);
    EXPECT_TRUE(contains(run.err, c.words_in_error)) << describe(run);
    // This sentence belongs to a failed opening of the port. If it appeared, the tool would have
    // gone to the reader before checking its input.
    EXPECT_FALSE(contains(run.err, "There is no")) << describe(run);
  }
  const ToolRun help = run_tool({"help", "nosuch"});
  EXPECT_EQ(help.exit_code, kUsage) << describe(help);
  EXPECT_TRUE(contains(help.err, "there is no command nosuch")) << describe(help);
}

TEST(ExitCodes, BytesNoCardTakesAreDecodedAndExitWithOne) {
  struct Case {
    std::vector<std::string> words;
    const char* shown;
    int exit_code;
  };
  // Each kind of data has one row that contradicts itself and one that is consistent. Access bytes
  // hold their bits twice, once inverted: 81 sets a bit whose inverted copy in the first byte says
  // it is clear, while 80 agrees with it. A value is stored lowest byte first, so 300, which is
  // 0x12C, begins 2C 01.
  const Case cases[] = {
      {{"decode", "trailer", "FF0781"}, "Access bytes  FF 07 81", kFailed},
      {{"decode", "trailer", "FF0780"}, "Access bytes  FF 07 80", kOk},
      // 300 at address 5, with its second copy changed.
      {{"decode", "value", "2C010000D3FEFFFF2D01000005FA05FA"}, "", kFailed},
      {{"decode", "value", "2C010000D3FEFFFF2C01000005FA05FA"}, "", kOk},
  };
  for (const Case& c : cases) {
    const ToolRun run = run_tool(c.words);
    EXPECT_EQ(run.exit_code, c.exit_code) << describe(run);
    // The bytes are shown even when they are refused, so the user sees what was decoded.
    EXPECT_TRUE(contains(run.out, c.shown)) << describe(run);
    std::vector<std::string> json_words{"--json"};
    json_words.insert(json_words.end(), c.words.begin(), c.words.end());
    const ToolRun json = run_tool(json_words);
    EXPECT_EQ(json.exit_code, c.exit_code) << describe(json);
    // The JSON member and the exit code must tell the same story: ok is true exactly when the exit
    // code is 0.
    EXPECT_EQ(json_of(json)["ok"].boolean, c.exit_code == kOk) << describe(json);
  }
}

// ---- scripts ----

TEST_F(ToolFiles, ScriptErrorsCarryTheLineNumber) {
  const std::string script = path("lines.txt");
  write(script, "card\n\n# a comment\nread 4 -k 112233445566\nread 4\n");
  const ToolRun run = run_tool({"--sim", "script", script});
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  // Block 4 is the first block of sector 1, since these sectors have four blocks, which is why the
  // message speaks of authenticating sector 1.
  EXPECT_TRUE(contains(run.err, "tqtool: " + script + " line 4: Authenticating sector 1"))
      << describe(run);
  EXPECT_FALSE(contains(run.out, "Block   4")) << "the script stops at the failing line";

  // A block number of 400 is a mistake in the input and not a failure of the card, so the exit
  // code is 2 even though the line before it ran. With no file name given, the script comes from
  // standard input and is named so.
  const ToolRun usage = run_tool({"--sim", "script"}, "card\nread 400\n");
  EXPECT_EQ(usage.exit_code, kUsage) << describe(usage);
  EXPECT_TRUE(contains(usage.err, "standard input line 2: a block number is 0 to 255"))
      << describe(usage);
}

TEST(Scripts, JsonScriptsAreJsonLinesWithTheLineOfEachFailure) {
  const ToolRun run = run_tool({"--sim", "--json", "script", "--keep-going"},
                               "card\nread 4 -k 112233445566\nread 4\n");
  // One failed line is enough for exit code 1, although --keep-going went on and the last line
  // succeeded.
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  const auto lines = json_lines(run);
  ASSERT_EQ(lines.size(), 3u) << describe(run);
  EXPECT_TRUE(lines[0]["ok"].boolean);
  EXPECT_FALSE(lines[1]["ok"].boolean);
  // The failing line carries its number and its source, so a program reading the output can find
  // it without counting lines.
  EXPECT_EQ(lines[1]["line"].number, 2);
  EXPECT_EQ(lines[1]["script"].text, "standard input");
  EXPECT_TRUE(lines[2]["ok"].boolean);
}

// ---- the simulated card's size and name ----

TEST_F(ToolFiles, TheSimulatedCardTakesItsSizeFromTheImage) {
  // path() also registers the name for removal, together with the companion .json file, when the
  // test ends.
  const std::string large = path("large.mfd");
  // The image comes from the tool itself, by dumping a simulated 4K card, so no test data has to
  // be kept beside the code.
  ASSERT_EQ(run_tool({"--sim", "--sim-card", "4k", "dump", "-o", large}).exit_code, kOk);
  // No --sim-card is given here: the 4096 bytes of the image decide which card is simulated.
  const ToolRun run = run_tool({"--sim", "--sim-image", large, "--json", "card"});
  EXPECT_EQ(run.exit_code, kOk) << describe(run);
  EXPECT_EQ(json_of(run)["type"].number, 2);  // Mifare Classic 4K

  // An explicit card type that contradicts the image is refused as a usage error, neither cutting
  // the image short nor overriding the option.
  const ToolRun clash = run_tool({"--sim", "--sim-card", "1k", "--sim-image", large, "card"});
  EXPECT_EQ(clash.exit_code, kUsage) << describe(clash);
  EXPECT_TRUE(contains(clash.err, "holds 4096 bytes, but the simulated 1k card holds 1024"))
      << describe(clash);
}

// ---- a long beep ----

TEST(Beep, ALongBeepSaysItIsWaitingOnATerminal) {
  // The second member of the options puts standard error on a pseudo-terminal, because the notice
  // is meant for a person watching.
  ToolProcess long_beep({"--sim", "beep", "1500"}, {"", true});
  const ToolRun run = long_beep.finish();
  EXPECT_EQ(run.exit_code, kOk) << describe(run);
  EXPECT_TRUE(contains(run.err, "beeping for 1.50 s; waiting until it ends (Ctrl-C stops waiting)"))
      << describe(run);
  EXPECT_TRUE(contains(run.out, "Beeped for 1500 ms.")) << describe(run);

  // On the same kind of terminal a beep of 200 ms must print no notice at all.
  ToolProcess short_beep({"--sim", "beep", "200"}, {"", true});
  const ToolRun quiet = short_beep.finish();
  EXPECT_EQ(quiet.exit_code, kOk) << describe(quiet);
  EXPECT_EQ(quiet.err, "");
}

// The transfer of a top-up lands on the card but its answer is lost on all
// three tries: the call fails on the link, and tqtool reads the value back
// and says that the amount was added, so that nobody sends it again.
TEST(ValueAfterLinkFailure, SaysWhatTheCardNowHolds) {
  // An external reader keeps its card between separate runs of the tool, so the value set by the
  // first run is there for the second.
  ExternalReader reader;
  ASSERT_TRUE(reader.started());
  const ToolRun init = run_tool({"--device", reader.path(), "value", "init", "5", "100"});
  ASSERT_EQ(init.exit_code, kOk) << describe(init);
  // Armed after the init run, so that the fault meets the transfer of the top-up and not one made
  // while the block was being set up.
  reader.fault_at("transfer", tq::sim::Fault::wrong_check, 3);
  const ToolRun run = run_tool({"--device", reader.path(), "value", "inc", "5", "25"});
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  EXPECT_TRUE(contains(run.err, "TQ_ERR_LINK, -16")) << describe(run);
  // 100 + 25 = 125: the new amount shows that the card did the transfer before its answer was
  // spoiled.
  EXPECT_TRUE(contains(run.err, "Read back: block 5 now holds 125.")) << describe(run);
  EXPECT_TRUE(contains(run.err, "The change was applied although the call failed"))
      << describe(run);
}

// The top-up goes through, but the read that shows the value afterwards
// fails: the tool says the change itself was done.
TEST(ValueAfterLinkFailure, SaysTheChangeWasDoneWhenOnlyTheReadBackFails) {
  ExternalReader reader;
  ASSERT_TRUE(reader.started());
  const ToolRun init = run_tool({"--device", reader.path(), "value", "init", "5", "100"});
  ASSERT_EQ(init.exit_code, kOk) << describe(init);
  // --force: no read before the change, so the first block read is the one after it.
  reader.fault_at("0x46 read", tq::sim::Fault::wrong_check, 3);
  // The words given to fault_at match the first read request that comes, so an extra read before
  // the change would use up the fault too early.
  const ToolRun run = run_tool({"--device", reader.path(), "value", "inc", "5", "25", "--force"});
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  EXPECT_TRUE(contains(run.err, "The change itself was done")) << describe(run);
  // A later run reads the value for real: the spoiled answers were used up by the failed run, and
  // 125 confirms that the change was made.
  const ToolRun after = run_tool({"--device", reader.path(), "value", "read", "5"});
  EXPECT_TRUE(contains(after.out, "holds the value 125")) << describe(after);
}

TEST(Beep, CtrlCEndsTheWaitWith130AndFreesThePort) {
  ExternalReader reader;
  ASSERT_TRUE(reader.started());
  // A beep of one minute leaves ample time for the signal to arrive while the tool is still
  // waiting.
  ToolProcess beep({"--device", reader.path(), "beep", "60000"}, {});
  // The signal may go out only after the beep request has been seen. Sent earlier, it could hit
  // the tool while it is still starting or opening the port, which is not the case under test.
  ASSERT_TRUE(reader.wait_for("0x57")) << "the beep request never came";
  ASSERT_EQ(kill(beep.pid(), SIGINT), 0);
  const ToolRun run = beep.finish();
  // 130 is the usual shell convention for a program ended by Ctrl-C: 128 plus 2, the number of
  // SIGINT.
  EXPECT_EQ(run.exit_code, kInterrupted) << describe(run);
  EXPECT_TRUE(contains(run.err, "Interrupted while the reader beeps")) << describe(run);
  // The port was given back: the next program opens the reader at once.
  const ToolRun next = run_tool({"--device", reader.path(), "info"});
  // A port still held by the interrupted run would make this one fail as in use.
  EXPECT_EQ(next.exit_code, kOk) << describe(next);
}

// ---- the line trace ----

// Every frame on standard error, the results on standard output as ever, and
// no key in the clear: neither the key that opens the sector nor the new
// keys of a trailer written (0A..0F as key A, B0..B5 as key B).
TEST(Trace, EveryFrameGoesToStandardErrorWithKeysHidden) {
  // --trace goes with a command that handles three keys: the one that opens the sector and the two
  // new ones in the trailer.
  const ToolRun run = run_tool({"--sim", "--trace", "trailer", "1", "--new-key-a", "0A0B0C0D0E0F",
                                "--new-key-b", "B0B1B2B3B4B5"});
  EXPECT_EQ(run.exit_code, kOk) << describe(run);
  EXPECT_TRUE(contains(run.err, "-> seq 00 cmd 52 config: 00 00")) << run.err;
  // The match ends where the key begins; the loop below checks that the key bytes do not follow.
  EXPECT_TRUE(contains(run.err, "cmd 4C load_key: 00 01 ")) << run.err;
  // The trailer of sector 1 is block 7: 1 * 4 + 3. Both keys are masked byte by byte, while the
  // access bytes between them stay readable, so the trace can still be used to check what was
  // written.
  EXPECT_TRUE(contains(run.err, "cmd 47 write: 07 ** ** ** ** ** ** FF 07 80 69 ** ** ** ** ** **"))
      << run.err;
  // The whole of standard error is searched, so a key that slipped out in some other frame would
  // be found too.
  for (const char* key : {"FF FF FF FF FF FF", "0A 0B 0C 0D 0E 0F", "B0 B1 B2 B3 B4 B5"}) {
    EXPECT_FALSE(contains(run.err, key)) << key << " appears in\n" << run.err;
  }
  // Trace lines on standard output would mix with the results that other programs read.
  EXPECT_FALSE(contains(run.out, "cmd ")) << run.out;

  // Without --trace, a successful run leaves standard error empty.
  const ToolRun quiet = run_tool({"--sim", "read", "4"});
  EXPECT_EQ(quiet.exit_code, kOk) << describe(quiet);
  EXPECT_EQ(quiet.err, "");
}

}  // namespace
}  // namespace tqtool::testing

namespace tqtool::testing {
namespace {

// ---- the tool's own manners ----

TEST(Manners, AMistypedCommandOrOptionGetsTheNameMeant) {
  // The slips are of different kinds: letters swapped, a letter replaced and a letter left out, in
  // commands, in options and in the argument of help. The last word resembles no command, so it
  // must get a pointer to the help and no far-fetched suggestion.
  const struct {
    std::vector<std::string> words;
    const char* said;
  } cases[] = {
      {{"--sim", "lihgt", "on"}, "unknown command lihgt; did you mean light?"},
      {{"--sim", "read", "4", "--kee", "FFFFFFFFFFFF"},
       "unknown option --kee; did you mean --key?"},
      {{"--devcie", "/dev/null", "info"}, "unknown option --devcie; did you mean --device?"},
      {{"help", "dmp"}, "there is no command dmp; did you mean dump?"},
      {{"--sim", "frobnicate"}, "unknown command frobnicate (see"},
  };
  for (const auto& c : cases) {
    const ToolRun run = run_tool(c.words);
    EXPECT_EQ(run.exit_code, kUsage) << describe(run);
    EXPECT_TRUE(contains(run.err, c.said)) << describe(run);
  }
}

TEST(Manners, TraceStandsBeforeOrAfterTheCommand) {
  // The option has to work in both places, as people often add it to the end of a command they
  // have just typed.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--sim", "--trace", "light", "on"},
        std::vector<std::string>{"--sim", "light", "on", "--trace"}}) {
    const ToolRun run = run_tool(words);
    EXPECT_EQ(run.exit_code, kOk) << describe(run);
    EXPECT_TRUE(contains(run.err, "cmd ")) << "no frame traced: " << describe(run);
  }
  // Help that was asked for is a result, so it goes to standard output.
  EXPECT_TRUE(contains(run_tool({"--help"}).out, "[--json] [--trace] COMMAND"));
}

TEST(Manners, AJsonOpeningFailureCarriesTheSpecificReasonInItsMessage) {
  // The folder exists but the port in it does not, so opening fails for a reason the tool can
  // name.
  const std::string missing = ::testing::TempDir() + "tqtool-no-such-port";
  const ToolRun run = run_tool({"--json", "--device", missing, "info"});
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  const JsonNode json = json_of(run);
  EXPECT_TRUE(contains(json["message"].text, "There is no " + missing)) << describe(run);
  // For a failed opening the short message must already hold the specific reason, so both members
  // are equal, and a program that reads just "message" loses nothing.
  EXPECT_EQ(json["message"].text, json["full_message"].text) << describe(run);
  // The name stays the general constant for a failed opening; what exactly went wrong is told by
  // the message alone.
  EXPECT_EQ(json["name"].text, "TQ_ERR_OPEN");
}

}  // namespace
}  // namespace tqtool::testing
