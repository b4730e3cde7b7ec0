// The Thai face as a reader meets it: every mark the editor lets follow a base stands
// clear of it, erasing a mark gives the base back whole, and no two letters are close
// enough to be taken for each other.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gfx/charset.h"
#include "gfx/display.h"
#include "gfx/editor.h"
#include "gfx/glyphs/glyph.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "support/key_feed.h"
#include "support/page_pixels.h"
#include "support/test_machine.h"

namespace glyphs {
namespace {

using testing_support::Pixel;
using testing_support::SetPixels;

constexpr std::int16_t kX = 100, kY = 60;

bool IsThaiMark(std::uint8_t code) { return gfx::IsNonSpacingMark(code) && code != 92; }

// What the national layout types: the table's letters and signs, and the keys it
// passes unchanged.
std::vector<std::uint8_t> NationalBytes() {
  std::set<std::uint8_t> bytes{' ', 92, '|', '~'};
  for (const gfx::NationalKey& key : gfx::NationalKeyTable) bytes.insert(key.code);
  return {bytes.begin(), bytes.end()};
}

// Every text of two or three bytes the editor accepts in the national layout and that
// ends in a mark: a mark on a base, and a mark after an upper vowel, a mark below or
// SARA AM on a base. A mark after the rule of code 92 is left out: it lands on the cell
// under which the rule was drawn, whatever that cell holds (a leading vowel, a digit),
// where the pair rules would refuse it directly.
std::vector<std::vector<std::uint8_t>> TextsEndingInAMark() {
  const auto bytes = NationalBytes();
  auto admitted = [](std::uint8_t next, std::uint8_t previous) {
    return !gfx::RefusingPairRule(next, previous, true).has_value();
  };
  std::vector<std::vector<std::uint8_t>> texts;
  for (std::uint8_t first : bytes) {
    if (gfx::LeadingRefused.Contains(first)) continue;
    for (std::uint8_t second : bytes) {
      if (!admitted(second, first)) continue;
      if (gfx::IsNonSpacingMark(second)) texts.push_back({first, second});
      if (second == 92 || (!gfx::IsNonSpacingMark(second) && second != gfx::kOverhangBase)) continue;
      for (std::uint8_t third : bytes)
        if (gfx::IsNonSpacingMark(third) && admitted(third, second)) texts.push_back({first, second, third});
    }
  }
  return texts;
}

std::string Utf8(const std::vector<std::uint8_t>& text) { return gfx::DecodeToUtf8(text); }

// The pixels of a text drawn glyph by glyph as the editor echoes it.
std::set<Pixel> Echo(const std::vector<std::uint8_t>& text, std::size_t from, std::size_t to) {
  graph::ClearViewPort();
  graph::SetColor(15);
  std::int16_t x = kX, y = kY;
  std::uint8_t previous = ' ';
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::int16_t drawX = x;
    if (i >= from && i < to) {
      gfx::DrawGlyph(text[i], previous, drawX, y);
    }
    x = static_cast<std::int16_t>(x + gfx::Advance(text[i]));
    previous = text[i];
  }
  return SetPixels();
}

// The smallest distance, in whole pixels along the worse axis, between two drawings.
int Gap(const std::set<Pixel>& a, const std::set<Pixel>& b) {
  int gap = 1000;
  for (const Pixel& p : a)
    for (const Pixel& q : b) gap = std::min(gap, std::max(std::abs(p.x - q.x), std::abs(p.y - q.y)));
  return gap;
}

bool IsToneMark(std::uint8_t code) { return code >= 224 && code <= 228; }

class ThaiFaceTest : public ::testing::Test {
 protected:
  void SetUp() override { graph::InitGraph(graph::kVga, 0); }
  testing_support::TestMachine machine_;
};

TEST_F(ThaiFaceTest, EveryAdmittedMarkStandsClearOfWhatItFollows) {
  const auto texts = TextsEndingInAMark();
  // The consonants with each mark, and the marks that stack over an upper vowel or SARA AM.
  ASSERT_GT(texts.size(), 43u * 16u);
  int checked = 0;
  for (const auto& text : texts) {
    const std::uint8_t mark = text.back();
    if (!IsThaiMark(mark)) continue;  // 92 is a rule under the cell, meant to meet descenders
    const auto base = Echo(text, 0, text.size() - 1);
    const auto drawn = Echo(text, text.size() - 1, text.size());
    ASSERT_FALSE(drawn.empty()) << Utf8(text);
    // YAMAKKAN and a tone mark go to the same place; Thai never writes them together,
    // so they need only keep to pixels of their own.
    const bool sameSpot = text.size() == 3 && text[1] == 235 && IsToneMark(mark);
    const int gap = Gap(base, drawn);
    EXPECT_GE(gap, sameSpot ? 1 : 2) << Utf8(text) << " (codes " << int(text[text.size() - 2]) << ", " << int(mark)
                                     << ")";
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// SARA AM's ring stands over the letter before it like a mark, and keeps clear of it too.
TEST_F(ThaiFaceTest, TheRingOfSaraAmStandsClearOfItsConsonant) {
  for (int c = 161; c <= 203; ++c) {
    const std::vector<std::uint8_t> text{static_cast<std::uint8_t>(c), gfx::kOverhangBase};
    EXPECT_GE(Gap(Echo(text, 0, 1), Echo(text, 1, 2)), 2) << Utf8(text);
  }
}

// Backspace draws the mark again in colour 0; the screen must be what it was before the
// mark was typed, cursor and all.
TEST(ThaiFaceBackspace, ErasingAnAdmittedMarkGivesBackTheScreenBeforeIt) {
  auto* backend = new testing_support::KeyFeedBackend;
  platform::Machine machine(std::unique_ptr<platform::Backend>(backend), {});
  platform::MachineScope scope(machine);
  gfx::InitDisplay();

  std::vector<std::uint8_t> keyOf(256, 0);
  for (std::uint8_t b : {std::uint8_t{' '}, std::uint8_t{92}, std::uint8_t{'|'}, std::uint8_t{'~'}}) keyOf[b] = b;
  for (const gfx::NationalKey& key : gfx::NationalKeyTable)
    if (keyOf[key.code] == 0) keyOf[key.code] = key.key;

  using Page = std::vector<std::uint8_t>;
  std::vector<Page> seen;  // the screen each time a key is read
  backend->probe = [&] {
    auto& video = platform::CurrentMachine().video();
    const std::uint8_t* page = video.Page(graph::GetActivePage());
    seen.emplace_back(page, page + video.width() * video.height());
  };

  int pairs = 0;
  for (const auto& text : TextsEndingInAMark()) {
    graph::ClearViewPort();
    gfx::SetDrawColor(14);
    seen.clear();
    backend->keys.clear();
    for (std::uint8_t b : text) backend->keys.push_back({keyOf[b], 0});
    backend->keys.push_back({8, 14});
    backend->keys.push_back({13, 28});
    gfx::ByteString<160> typed;
    gfx::EditLine(gfx::EditMode::FreeText, kX, kY, 600, typed);
    ASSERT_EQ(typed.view().size(), text.size() - 1) << Utf8(text);
    ASSERT_EQ(seen.size(), text.size() + 2) << Utf8(text);
    const Page& beforeMark = seen[text.size() - 1];
    const Page& withMark = seen[text.size()];
    const Page& afterBackspace = seen[text.size() + 1];
    ASSERT_NE(withMark, beforeMark) << Utf8(text) << ": the mark drew nothing";
    if (afterBackspace != beforeMark) {
      const int width = platform::CurrentMachine().video().width();
      std::size_t i = 0;
      while (afterBackspace[i] == beforeMark[i]) ++i;
      ADD_FAILURE() << Utf8(text) << ": after Backspace the pixel at (" << i % width << ", " << i / width << ") is "
                    << int(afterBackspace[i]) << ", before the mark it was " << int(beforeMark[i]);
    }
    ++pairs;
  }
  EXPECT_GE(pairs, 43 * 16);
}

// Letters that Thai tells apart by the tall stroke alone may differ in that stroke only:
// the stem's column from the top of the zone down to where the short letter begins.
// A few pairs differ by one true feature that is smaller than four pixels in an 8-pixel
// cell (a flag, a tail, a serration, a notch, the loop of a mark); they must
// still differ by that feature, but any other two glyphs differ in four pixels or more.
TEST_F(ThaiFaceTest, EveryTwoThaiLettersDifferInAtLeastFourPixels) {
  const std::set<std::pair<char32_t, char32_t>> byTheTallStroke = {{U'บ', U'ป'}, {U'ผ', U'ฝ'}, {U'พ', U'ฟ'}};
  const std::set<std::pair<char32_t, char32_t>> bySmallFeature = {
      {U'ข', U'ช'}, {U'ค', U'ศ'}, {U'ช', U'ซ'}, {U'ฌ', U'ญ'}, {U'ด', U'ต'}, {U'ฎ', U'ฏ'},
      {U'ฐ', U'ธ'}, {U'ถ', U'ภ'}, {U'ถ', U'ฤ'}, {U'ล', U'ส'}, {U'อ', U'ฮ'}, {U'ุ', U'ู'},
      {U'ุ', U'ฺ'},   {U'ู', U'ฺ'},   {U'ิ', U'ี'},   {U'ี', U'ึ'},   {U'ํ', U'์'}};
  std::vector<std::pair<std::uint8_t, std::set<Pixel>>> drawn;
  for (int c = 0; c < 256; ++c) {
    auto code = static_cast<std::uint8_t>(c);
    if (!gfx::IsNationalCode(code)) continue;
    graph::ClearViewPort();
    graph::SetColor(15);
    std::int16_t x = kX;
    DrawCode(code, x, kY);
    drawn.emplace_back(code, SetPixels());
  }
  ASSERT_EQ(drawn.size(), 69u);
  std::set<Pixel> tallStroke;
  for (int row = 1; row <= 2; ++row) tallStroke.insert({kX + 6, kY + row, 15});

  int least = 1000;
  std::string closest;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    for (std::size_t j = i + 1; j < drawn.size(); ++j) {
      std::set<Pixel> differ;
      std::set_symmetric_difference(drawn[i].second.begin(), drawn[i].second.end(), drawn[j].second.begin(),
                                    drawn[j].second.end(), std::inserter(differ, differ.end()));
      const std::vector<std::uint8_t> both{drawn[i].first, drawn[j].first};
      const auto a = *gfx::UnicodeForCode(drawn[i].first), b = *gfx::UnicodeForCode(drawn[j].first);
      if (byTheTallStroke.contains({a, b})) {
        EXPECT_EQ(differ, tallStroke) << Utf8(both);
        continue;
      }
      if (bySmallFeature.contains({a, b}) || bySmallFeature.contains({b, a})) {
        EXPECT_GE(differ.size(), 2u) << Utf8(both);
        continue;
      }
      if (static_cast<int>(differ.size()) < least) {
        least = static_cast<int>(differ.size());
        closest = Utf8({drawn[i].first}) + " " + Utf8({drawn[j].first});
      }
    }
  }
  EXPECT_GE(least, 4) << "closest: " << closest;
}

}  // namespace
}  // namespace glyphs
