// The files of dump and restore: an image replaces its file only whole, the
// companion of a partial dump says which blocks are known, and restore's
// check refuses sectors it cannot stand behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/dump_companion.h"
#include "files/replace_file.h"
#include "files/restore_check.h"
#include "format/card_image.h"

namespace tqtool {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// A fresh folder of the test's own, removed with everything in it.
class Folder : public ::testing::Test {
 protected:
  Folder()
      : folder_(fs::path(::testing::TempDir()) /
                ("tqtool_files_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  ~Folder() override { fs::remove_all(folder_); }

  fs::path path(const std::string& name) const { return folder_ / name; }

  static std::string read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  static void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // The names in the folder, so a temporary file left behind shows.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  fs::path folder_;
};

using ReplaceFileTest = Folder;

TEST_F(ReplaceFileTest, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  write(path("card.mfd"), "old");
  fs::permissions(path("card.mfd"), fs::perms::owner_read | fs::perms::owner_write);
  const Bytes bytes(1024, 0xA5);
  ASSERT_EQ(replace_file(path("card.mfd"), bytes), "");
  EXPECT_EQ(read(path("card.mfd")), std::string(1024, '\xA5'));
  EXPECT_EQ(names(), std::vector<std::string>{"card.mfd"});
#ifndef _WIN32
  // The file keeps the permissions it had (POSIX permission bits; Windows
  // has only a read-only flag, which an image being replaced does not have).
  EXPECT_EQ(fs::status(path("card.mfd")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
#endif
}

// Symbolic links to image files are a POSIX habit; Windows needs a privilege
// to make one.
#ifndef _WIN32
TEST_F(ReplaceFileTest, ASymbolicLinkStaysAndItsTargetIsReplaced) {
  write(path("target.mfd"), "old");
  fs::create_symlink("target.mfd", path("link.mfd"));
  ASSERT_EQ(replace_file(path("link.mfd"), Bytes{1, 2, 3}), "");
  EXPECT_TRUE(fs::is_symlink(path("link.mfd")));
  EXPECT_EQ(read(path("target.mfd")), std::string("\x01\x02\x03", 3));
}
#endif

TEST_F(ReplaceFileTest, AFailureNamesTheFileAndTheReasonAndLeavesTheOldFile) {
  // A folder stands where the file would go: the rename is refused.
  fs::create_directories(path("card.mfd"));
  const std::string error = replace_file(path("card.mfd"), Bytes(16, 0));
  EXPECT_NE(error.find("Cannot write " + path("card.mfd").string() + ": "), std::string::npos)
      << error;
  EXPECT_NE(error.find("The file was left as it was."), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(path("card.mfd")));
  EXPECT_EQ(names(), std::vector<std::string>{"card.mfd"});

  const std::string missing = replace_file(path("no/such/folder/card.mfd"), Bytes(16, 0));
  EXPECT_NE(missing.find("Cannot write"), std::string::npos) << missing;
}

// An image of a 1K card with sector 0 read (key A FF..FF opened it) and the
// factory trailer in every sector; sector 2 was not read and holds zeros.
CardImage dumped_image() {
  CardImage image(*CardLayout::for_image_size(kImage1k));
  const Bytes trailer{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07,
                      0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (int sector = 0; sector < 16; ++sector) {
    if (sector == 2) continue;
    std::copy(trailer.begin(), trailer.end(), image.block(CardLayout::trailer_block(sector)));
    image.sectors[static_cast<std::size_t>(sector)].done = true;
    image.sectors[static_cast<std::size_t>(sector)].key_a = Key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  }
  image.block(4)[0] = 0x42;
  return image;
}

const CardIdentity kCard{0x0004, {0x11, 0x22, 0x33, 0x44}, 0x44332211, 0x08};

using CompanionTest = Folder;

TEST_F(CompanionTest, HoldsOnlyTheBlocksThatWereRead) {
  const CardImage image = dumped_image();
  const std::string text = companion_text(image, kCard);
  EXPECT_NE(text.find("\"FileType\":\"mfcard\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"UID\":\"11223344\",\"ATQA\":\"0400\",\"SAK\":\"08\""), std::string::npos)
      << text;
  EXPECT_NE(text.find("\"4\":\"42000000000000000000000000000000\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"0\":{\"KeyA\":\"FFFFFFFFFFFF\",\"AccessConditions\":\"FF078069\"}"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"MissingSectors\":[2]"), std::string::npos) << text;
  EXPECT_EQ(text.find("\"8\":\""), std::string::npos) << "block 8 was not read: " << text;

  write(path("card.mfd.json"), text);
  EXPECT_EQ(companion_path(path("card.mfd")), path("card.mfd.json"));
  EXPECT_TRUE(companion_exists(path("card.mfd")));
  const CompanionLoad load = load_companion(path("card.mfd"), image.bytes);
  ASSERT_TRUE(load.companion) << load.error;
  for (int block = 0; block < 64; ++block) {
    EXPECT_EQ(load.companion->known_blocks[static_cast<std::size_t>(block)],
              CardLayout::sector_of(block) != 2)
        << block;
  }
}

TEST_F(CompanionTest, NoCompanionIsNoError) {
  const CompanionLoad load = load_companion(path("card.mfd"), Bytes(kImage1k, 0));
  EXPECT_FALSE(load.companion);
  EXPECT_EQ(load.error, "");
  EXPECT_FALSE(companion_exists(path("card.mfd")));
}

TEST_F(CompanionTest, ACompanionThatDoesNotFitIsRefused) {
  const CardImage image = dumped_image();
  const std::string good = companion_text(image, kCard);
  Bytes other = image.bytes;
  other[4 * 16] = 0x43;  // the image changed after the dump
  const std::pair<std::string, std::string> cases[] = {
      {"not json", "it is not JSON"},
      {"{\"FileType\":\"other\",\"blocks\":{}}", "not the JSON of a Mifare Classic dump"},
      {"{\"FileType\":\"mfcard\",\"Size\":4096,\"blocks\":{}}", "an image of 4096 bytes"},
      {"{\"FileType\":\"mfcard\",\"blocks\":{\"64\":\"00000000000000000000000000000000\"}}",
       "block \"64\" is not a block of this image"},
      {"{\"FileType\":\"mfcard\",\"blocks\":{\"1\":\"00\"}}", "block \"1\" is not a block"},
  };
  for (const auto& [text, words] : cases) {
    write(path("card.mfd.json"), text);
    const CompanionLoad load = load_companion(path("card.mfd"), image.bytes);
    EXPECT_FALSE(load.companion) << text;
    EXPECT_NE(load.error.find(words), std::string::npos) << text << ": " << load.error;
  }
  write(path("card.mfd.json"), good);
  const CompanionLoad changed = load_companion(path("card.mfd"), other);
  EXPECT_NE(changed.error.find("its block 4 differs from the image"), std::string::npos)
      << changed.error;
}

TEST(RestoreCheckTest, ASectorOfZerosOrAnUnknownSectorFails) {
  const CardImage image = dumped_image();
  // Without a companion the zeros of sector 2 give themselves away: access
  // bytes 00 00 00 contradict their inverted copies.
  const auto checks = check_image(image, nullptr);
  ASSERT_EQ(checks.size(), 16u);
  for (const SectorCheck& check : checks) {
    EXPECT_EQ(check.ok, check.sector != 2) << check.sector;
  }
  EXPECT_NE(checks[2].reason.find("access bytes contradict themselves"), std::string::npos);

  // With a companion a sector counts as unknown even with a good trailer.
  CardImage restored = image;
  const Bytes trailer{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07,
                      0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::copy(trailer.begin(), trailer.end(), restored.block(11));
  Companion companion;
  companion.known_blocks.assign(64, true);
  companion.known_blocks[9] = false;
  const auto with_companion = check_image(restored, &companion);
  for (const SectorCheck& check : with_companion) {
    EXPECT_EQ(check.ok, check.sector != 2) << check.sector;
  }
  EXPECT_NE(with_companion[2].reason.find("not read when the image was dumped"), std::string::npos);
}

}  // namespace
}  // namespace tqtool
