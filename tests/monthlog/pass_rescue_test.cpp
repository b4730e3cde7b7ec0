/*
 * Checks the two halves of rescuing a day that could not be saved: PassAsImportJson turns its
 * record into JSON text, and KeepAside writes bytes to a new file. KeepAside tries the current
 * folder first and the home folder next, and reports either the path used or a refusal for each
 * folder. The fixture points HOME at a scratch folder, so the fallback never reaches the real one.
 */
#include "monthlog/pass_rescue.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gfx/charset.h"
#include "platform/dos_file.h"
#include "platform/dos_test_support.h"
#include "support/scratch_dir.h"

namespace monthlog {
namespace {

SlotEntry Entry(std::span<const std::uint8_t> code) { return SlotEntry(code); }

TEST(PassRescue, TheDayAsOneImportObject) {
  DayRecord record;
  const std::uint8_t quoted[] = {'S', 'a', 'y', ' ', '"', 'h', 'i', '"'};
  record.slots[0] = Entry(quoted);
  const std::uint8_t thai[] = {0xA1};  // the first Thai letter
  record.slots[1] = Entry(thai);
  const std::uint8_t noCharacter[] = {'a', 0};
  // Slots count from 0 here and from 1 in the JSON. An unreadable slot is omitted, whereas the
  // empty slots 4 to 10 are written with empty text.
  record.slots[2] = Entry(noCharacter);
  const std::string json = PassAsImportJson("JAN2026.DTA", 5, record);
  std::string expected = R"({"file":"JAN2026.DTA","day":5,"entries":[{"slot":1,"text":"Say \"hi\""},)"
                         R"({"slot":2,"text":")" +
                         gfx::DecodeToUtf8(thai) + R"("})";
  for (int slot = 4; slot <= 10; ++slot) expected += R"(,{"slot":)" + std::to_string(slot) + R"(,"text":""})";
  EXPECT_EQ(json, expected + "]}\n") << "slot 3, which holds a code with no character, is left out";
}

class KeepAsideTest : public dos_test::InTempDirectory {
 protected:
  void SetUp() override {
    InTempDirectory::SetUp();
    std::filesystem::create_directory(home_.path() / "h");
    const char* old = getenv("HOME");
    // Copied into a string, because setenv may invalidate the pointer getenv returned. An unset
    // HOME is remembered apart from an empty one, so that TearDown can restore either.
    oldHome_ = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("HOME", (home_.path() / "h").c_str(), 1);
  }
  void TearDown() override {
    if (oldHome_)
      setenv("HOME", oldHome_->c_str(), 1);
    else
      unsetenv("HOME");
    InTempDirectory::TearDown();
  }
  std::filesystem::path Home() const { return home_.path() / "h"; }

  testing_support::ScratchDir home_;
  std::optional<std::string> oldHome_;
};

std::span<const std::uint8_t> Bytes(std::string_view text) {
  // Only a view: the text must outlive the span, as the string literals passed here do.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST_F(KeepAsideTest, ANewFileBesideTheMonthElseAtHome) {
  MakeFile("K.json", "the user's own");
  // The link's target does not exist, so following the link would make K-2.json look free.
  std::filesystem::create_symlink(Home() / "elsewhere", "K-2.json");
  const platform::KeptAside first = platform::KeepAside("K", ".json", Bytes("one"));
  ASSERT_TRUE(first.path);
  EXPECT_EQ(*first.path, (dir_ / "K-3.json").string()) << "neither a file nor a link of that name is taken";
  EXPECT_EQ(Contents("K.json"), "the user's own");
  EXPECT_FALSE(std::filesystem::exists(Home() / "elsewhere"));
  EXPECT_EQ(Contents("K-3.json"), "one");
  EXPECT_EQ(first.currentFolder, dir_.string());

  // The folder refuses it: the home folder has it, under the first free name there.
  dos_test::MachineWith full({{platform::FileOp::Create, "K.json", ENOSPC, 1}});
  const platform::KeptAside second = platform::KeepAside("K", ".json", Bytes("two"));
  ASSERT_TRUE(second.path);
  EXPECT_EQ(*second.path, (Home() / "K.json").string());
  EXPECT_EQ(Contents(*second.path), "two");
}

TEST_F(KeepAsideTest, NowhereSaysWhyForEachFolder) {
  // A count of 2 makes the write fail in both folders.
  dos_test::MachineWith refusing({{platform::FileOp::Write, "K.json", EIO, 2}});
  const platform::KeptAside kept = platform::KeepAside("K", ".json", Bytes("lost"));
  EXPECT_FALSE(kept.path);
  ASSERT_EQ(kept.refusals.size(), 2u);
  EXPECT_NE(kept.refusals[1].find(Home().string()), std::string::npos) << kept.refusals[1];
  EXPECT_FALSE(std::filesystem::exists("K.json")) << "a file cut short is removed";
  EXPECT_FALSE(std::filesystem::exists(Home() / "K.json"));
}

}  // namespace
}  // namespace monthlog
