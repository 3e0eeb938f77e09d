// Files that are not plain files: a device, FIFO or pipe given as output is
// written into, never replaced; an input of the wrong kind or without end is
// refused with exit 2 before the reader is touched; a script is checked whole
// before its first line runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "tools/support/external_reader.h"
#include "tools/support/tool_checks.h"

namespace tqtool::testing {
namespace {

// A FIFO in the test's temporary folder, removed with the test.
class FifoFiles : public ToolFiles {
 protected:
  std::string fifo(const std::string& name) {
    const std::string at = path(name);
    ::unlink(at.c_str());
    EXPECT_EQ(::mkfifo(at.c_str(), 0600), 0);
    return at;
  }
};

class OutputFiles : public FifoFiles {};

TEST_F(OutputFiles, ADumpIntoAFifoIsWrittenThroughItAndTheFifoStays) {
  const std::string at = fifo("out.fifo");
  // The reading end opens first, so the tool finds a reader there.
  const int reading = ::open(at.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reading, 0);
  ::fcntl(reading, F_SETFL, ::fcntl(reading, F_GETFL) & ~O_NONBLOCK);
  // A writing end of the test's own keeps the reads from ending before the
  // tool has written.
  const int keeping = ::open(at.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(keeping, 0);
  std::string received;
  std::thread reader([&] {
    char buffer[512];
    for (ssize_t n; (n = ::read(reading, buffer, sizeof buffer)) != 0;) {
      if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
      if (n < 0 && errno != EINTR && errno != EAGAIN) break;
      if (received.size() >= 1024) break;
    }
  });
  const ToolRun run = run_tool({"--sim", "dump", "-o", at});
  ::close(keeping);
  reader.join();
  ::close(reading);
  EXPECT_EQ(run.exit_code, kOk) << describe(run);
  EXPECT_EQ(received.size(), 1024u);
  struct stat info {};
  ASSERT_EQ(::stat(at.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced by a plain file";
}

TEST_F(OutputFiles, AFifoWithoutAReaderIsAFailureNotAWait) {
  const std::string at = fifo("lonely.fifo");
  const ToolRun run = run_tool({"--sim", "eeprom", "read", "0", "16", "-o", at});
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  EXPECT_TRUE(contains(run.err, "Cannot write " + at)) << describe(run);
  struct stat info {};
  ASSERT_EQ(::stat(at.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(OutputDevices, StandardOutputIntoAPipeAndDevNullStayWhatTheyAre) {
  // /dev/stdout in a pipe names the pipe: the image goes through it.
  std::FILE* pipe = ::popen(TQTOOL_PATH " --sim dump -o /dev/stdout", "r");
  ASSERT_NE(pipe, nullptr);
  std::string bytes;
  char buffer[512];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    bytes.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0);
  // The image, then the summary line that standard output carries anyway.
  ASSERT_GE(bytes.size(), 1024u);
  EXPECT_TRUE(bytes.substr(1024).starts_with("Dumped 16 of 16 sectors")) << bytes.substr(1024);
  // As root a rename would have replaced /dev/null itself.
  const ToolRun run = run_tool({"--sim", "eeprom", "read", "0", "16", "-o", "/dev/null"});
  EXPECT_EQ(run.exit_code, kOk) << describe(run);
  struct stat info {};
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

struct InputCase {
  const char* kind;                  // "folder", "zero", "fifo"
  std::vector<std::string> command;  // before the input's path
  const char* words_in_error;
};

class InputKinds : public FifoFiles, public ::testing::WithParamInterface<InputCase> {};

TEST_P(InputKinds, AreRefusedWithTwoBeforeTheReaderIsTouched) {
  const InputCase& c = GetParam();
  std::string input;
  if (std::string(c.kind) == "folder") {
    input = path("folder");
    ::mkdir(input.c_str(), 0700);
  } else if (std::string(c.kind) == "zero") {
    input = "/dev/zero";
  } else {
    input = fifo("in.fifo");
  }
  ExternalReader reader;
  ASSERT_TRUE(reader.started());
  std::vector<std::string> words{"--device", reader.path()};
  words.insert(words.end(), c.command.begin(), c.command.end());
  for (std::string& word : words) {
    if (word == "INPUT") word = input;
  }
  const ToolRun run = run_tool(words);  // a FIFO without a writer must not hang
  EXPECT_EQ(run.exit_code, kUsage) << describe(run);
  EXPECT_TRUE(contains(run.err, c.words_in_error)) << describe(run);
  EXPECT_TRUE(reader.requests().empty()) << describe(run);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputKinds,
    ::testing::Values(
        InputCase{"folder", {"eeprom", "write", "-i", "INPUT", "0"}, "is a folder, not a file"},
        InputCase{"folder", {"script", "INPUT"}, "is a folder, not a file"},
        InputCase{"folder", {"restore", "INPUT"}, "is a folder, not a file"},
        InputCase{"zero", {"eeprom", "write", "-i", "INPUT", "0"}, "holds more than 8191 bytes"},
        InputCase{"zero", {"script", "INPUT"}, "holds more than 1048576 bytes"},
        InputCase{"zero", {"restore", "INPUT"}, "more than 4096"},
        InputCase{"fifo", {"eeprom", "write", "-i", "INPUT", "0"}, "takes 1 to 8191 bytes"},
        InputCase{"fifo", {"restore", "INPUT"}, "it holds 0 bytes"}));

struct ScriptCase {
  const char* script;
  int bad_line;
  const char* words_in_error;
};

class ScriptCheck : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptCheck, AMistakeOnAnyLineStopsTheScriptBeforeAnythingIsSent) {
  ExternalReader reader;
  ASSERT_TRUE(reader.started());
  const ScriptCase& c = GetParam();
  const ToolRun run = run_tool({"--device", reader.path(), "script", "--keep-going"}, c.script);
  EXPECT_EQ(run.exit_code, kUsage) << describe(run);
  EXPECT_TRUE(contains(
      run.err, "standard input line " + std::to_string(c.bad_line) + ": " + c.words_in_error))
      << describe(run);
  EXPECT_TRUE(contains(run.err, "nothing was run")) << describe(run);
  EXPECT_TRUE(run.out.empty()) << describe(run);
  EXPECT_TRUE(reader.requests().empty()) << describe(run);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptCheck,
    ::testing::Values(ScriptCase{"beep 10\nlight on\nlihgt off\n", 3, "unknown command lihgt"},
                      ScriptCase{"card\nread 4 --kee FFFFFFFFFFFF\n", 2, "unknown option --kee"},
                      ScriptCase{"info\n\n# fine\nbeep -5\n", 4, "beep takes one time"},
                      ScriptCase{"card\ndisplay \"12\n", 2, "a quote is not closed"},
                      ScriptCase{"decode value 00\ncard\neeprom read 0\n", 3,
                                 "eeprom read needs ADDRESS and COUNT"}));

TEST(ScriptCheck, AFileThatAnEarlierLineWritesIsReadWhenItsLineRuns) {
  const std::string image = ::testing::TempDir() + "tqtool_script_made.mfd";
  std::remove(image.c_str());
  const ToolRun run =
      run_tool({"--sim", "script"}, "dump -o " + image + "\nrestore " + image + "\n");
  std::remove(image.c_str());
  EXPECT_EQ(run.exit_code, kOk) << describe(run);
  EXPECT_TRUE(contains(run.out, "Restored 16 of 16 sectors")) << describe(run);
}

}  // namespace
}  // namespace tqtool::testing
