// tqsim's field commands: each changes the model as it says, a bad one
// changes nothing and says why; and the FIFO carries them while serving.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "field_control.h"
#include "simulator.h"

namespace tq::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Options comes with one station already, so the one added here, with address 9, is at index 1.
Options two_stations() {
  Options options;
  options.stations.emplace_back();
  options.stations.back().address = 9;
  return options;
}

// sim is not started in these tests: commands act on the model directly, with no FIFO involved.
class FieldCommandTest : public ::testing::Test {
 protected:
  bool apply(const std::string& line) { return apply_field_command(sim, line, error); }
  std::size_t cards(std::size_t station = 0) {
    return sim.with_reader([](Reader& r) { return r.card_count(); }, station);
  }
  Simulator sim{two_stations()};
  std::string error;
};

TEST_F(FieldCommandTest, RemoveEmptiesTheFieldAndInsertPutsACardIn) {
  ASSERT_EQ(cards(), 1u);
  EXPECT_TRUE(apply("remove"));
  EXPECT_EQ(cards(), 0u);
  EXPECT_TRUE(apply("insert 4k:04A1B2C3D4E5F6"));
  ASSERT_EQ(cards(), 1u);
  EXPECT_EQ(sim.with_reader([](Reader& r) { return r.card(0).uid(); }),
            (Bytes{0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}));
  // A second insert adds to the field instead of replacing the card there, and the UID may be left
  // out.
  EXPECT_TRUE(apply("insert 1k"));
  EXPECT_EQ(cards(), 2u);
}

TEST_F(FieldCommandTest, CpuChangesTheContactCard) {
  EXPECT_TRUE(apply("cpu t1"));
  EXPECT_EQ(sim.with_reader([](Reader& r) { return r.cpu_card().kind(); }), CpuCardKind::t1);
  EXPECT_TRUE(apply("cpu none"));
  EXPECT_EQ(sim.with_reader([](Reader& r) { return r.cpu_card().kind(); }), CpuCardKind::none);
}

TEST_F(FieldCommandTest, AnAddressNamesAnotherStation) {
  // The command names the station by its address, while cards() takes its index: address 9 is
  // index 1.
  EXPECT_TRUE(apply("@9 remove"));
  EXPECT_EQ(cards(0), 1u);
  EXPECT_EQ(cards(1), 0u);
}

TEST_F(FieldCommandTest, ABadCommandChangesNothingAndSaysWhy) {
  const char* bad[] = {"insert 2k:11223344", "insert 1k:1122", "insert 1k:11223344:/nonexistent",
                       "remove 11223344",    "cpu t2",         "@7 remove",
                       "@x remove",          "eject",          "insert"};
  for (const char* line : bad) {
    // Cleared for each line, so a message left by the one before cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(apply(line)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
  EXPECT_EQ(cards(0), 1u);
  EXPECT_EQ(cards(1), 1u);
  EXPECT_EQ(sim.with_reader([](Reader& r) { return r.cpu_card().kind(); }), CpuCardKind::t0);
}

TEST(FieldControlTest, TakesCommandsFromTheFifoAndRemovesItAtStop) {
  Simulator sim;
  ASSERT_TRUE(sim.start()) << sim.error();
  char folder[] = "/tmp/tqsim_control_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string fifo = std::string(folder) + "/ctl";
  FieldControl control;
  std::string error;
  ASSERT_TRUE(control.start(sim, fifo, error)) << error;
  // Opening a FIFO for writing blocks until it is open for reading, so this also waits for the
  // control's end.
  const int writer = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  // The bad line comes first to show that it does not stop the commands after it.
  const std::string lines = "bogus\nremove\n";
  ASSERT_EQ(write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  close(writer);
  bool emptied = false;
  // The command takes effect while the test runs on, so the field is polled, 200 times at 5 ms or
  // about a second at most.
  for (int i = 0; i < 200 && !emptied; ++i) {
    emptied = sim.with_reader([](Reader& r) { return r.card_count() == 0; });
    if (!emptied) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(emptied);
  // Must come before the check and before rmdir(), which removes only an empty folder.
  control.stop();
  EXPECT_NE(access(fifo.c_str(), F_OK), 0);
  rmdir(folder);
}

TEST(FieldControlTest, RefusesAPathThatIsNotAFifo) {
  Simulator sim;
  // mkstemp() creates a regular file and writes its name over the X's, hence the array.
  char path[] = "/tmp/tqsim_control_file_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  FieldControl control;
  std::string error;
  EXPECT_FALSE(control.start(sim, path, error));
  EXPECT_NE(error.find("not a FIFO"), std::string::npos) << error;
  EXPECT_EQ(access(path, F_OK), 0);  // left alone
  unlink(path);
}

}  // namespace
}  // namespace tq::sim
