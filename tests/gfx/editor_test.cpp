/*
 * Tests the one-line text editor by feeding it scripted keys and looking at the resulting text,
 * the tones sounded and the pixels drawn. The fixture's Edit loads the keys into the backend, runs
 * EditLine and checks that all keys were used, so a script has to end with the Enter that closes
 * the edit. WatchCursor, called before an edit, records the cursor at each key read, and
 * ExpectScreenShows compares the finished line with a plain drawing of the same text. The last
 * tests check the pair rules and the national key table without a machine.
 */
#include "gfx/editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "gfx/charset.h"
#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "platform/errors.h"
#include "support/key_feed.h"

namespace gfx {
namespace {

using platform::KeyEvent;
using testing_support::KeyFeedBackend;

// A typed character carries scan code 0 here, so the editor has to go by the character. Extended
// keys such as kUp are the reverse: character 0 and a scan code.
KeyEvent Ch(char c) { return {static_cast<std::uint8_t>(c), 0}; }
const KeyEvent kEnter{13, 28}, kBackspace{8, 14}, kEsc{27, 1}, kTab{9, 15}, kCtrlC{3, 46};
const KeyEvent kUp{0, 72}, kAltC{0, 46}, kAltQ{0, 16}, kAltY{0, 21}, kBackquote{'`', 41};

std::vector<KeyEvent> Typed(std::string_view text) {
  std::vector<KeyEvent> keys;
  for (char c : text) keys.push_back(Ch(c));
  return keys;
}
std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The lower tone answers a key that the text cannot take, because of a full field, a pair rule or
// a backspace on empty text, and also the layout switch. The higher one answers a key that the
// mode does not accept.
constexpr std::uint32_t kAlert = 440, kRefuse = 1500;

class EditorTest : public ::testing::Test {
 protected:
  // The machine takes ownership of the backend, and backend_ stays as a plain pointer for loading
  // keys and reading tones. Members are initialised in the order of their declaration, so backend_
  // must stay declared before machine_, and machine_ before scope_.
  EditorTest()
      : backend_(new KeyFeedBackend), machine_(std::unique_ptr<platform::Backend>(backend_), {}), scope_(machine_) {
    InitDisplay();
    SetDrawColor(14);
  }

  template <std::size_t N>
  void Edit(EditMode mode, std::int16_t x, std::int16_t y, std::int16_t maxX, const std::vector<KeyEvent>& keys,
            ByteString<N>& text) {
    backend_->keys.assign(keys.begin(), keys.end());
    EditLine(mode, x, y, maxX, text);
    // Leftover keys mean that the edit ended earlier than the script expects.
    EXPECT_TRUE(backend_->keys.empty()) << "keys left over";
  }
  ByteString<160> Edit(EditMode mode, const std::vector<KeyEvent>& keys, std::int16_t maxX = 600) {
    ByteString<160> text;
    Edit(mode, kX, kY, maxX, keys, text);
    return text;
  }

  // The block cursor fills row 3 of its cell, the bar only rows 10 and 11.
  enum class Cursor { None, Bar, Block };
  Cursor CursorAt(int x) const {
    // Row 3 is tested first, as it tells the block from the bar even if the block covers rows 10
    // and 11 too. x + 4 lies in the middle of the 8-pixel cell.
    if (graph::GetPixel(x + 4, kY + 3) == 14) return Cursor::Block;
    if (graph::GetPixel(x + 4, kY + 10) == 14 && graph::GetPixel(x + 4, kY + 11) == 14) return Cursor::Bar;
    return Cursor::None;
  }
  // Where the cursor is, and its shape, each time a key is read.
  struct CursorSeen {
    int x;
    Cursor shape;
    bool operator==(const CursorSeen&) const = default;
  };
  // Returns the list that fills up while a later edit runs. Entry n is the state when key n,
  // counted from 0, is read, and so shows the effect of the keys before it.
  std::vector<CursorSeen>& WatchCursor() {
    // The cursor stands right of everything typed, so the rightmost match is it and
    // not a glyph that happens to cover the probed pixels.
    backend_->probe = [this] {
      // The search starts 64 cells right of kX, so a cursor beyond that would not be found.
      for (int x = kX + 8 * 64; x >= kX; x -= 8) {
        if (Cursor c = CursorAt(x); c != Cursor::None) {
          cursors_.push_back({x, c});
          return;
        }
      }
      // Recorded even without a cursor, to keep one entry per key read.
      cursors_.push_back({-1, Cursor::None});
    };
    return cursors_;
  }

  // After Enter the line must look exactly as DrawText shows the text.
  void ExpectScreenShows(std::span<const std::uint8_t> text) {
    // The band reaches above and below the letters to take in the marks. The screen is saved
    // first, because it is then cleared and replaced by the reference drawing.
    std::vector<int> edited;
    for (int y = kY - 10; y < kY + 19; ++y)
      for (int x = 0; x < 640; ++x) edited.push_back(graph::GetPixel(x, y));
    graph::ClearViewPort();
    SetDrawColor(14);
    DrawText(kX, kY, ByteString<160>(text));
    // Counting the differences gives one failure message instead of one for each wrong pixel.
    std::size_t i = 0, differences = 0;
    for (int y = kY - 10; y < kY + 19; ++y)
      for (int x = 0; x < 640; ++x) differences += edited[i++] != graph::GetPixel(x, y);
    EXPECT_EQ(differences, 0u);
  }

  std::vector<std::uint32_t>& tones() { return backend_->tones; }
  static std::vector<std::uint8_t> Bytes(const ByteString<160>& t) { return {t.view().begin(), t.view().end()}; }

  static constexpr std::int16_t kX = 100, kY = 60;
  KeyFeedBackend* backend_;
  platform::Machine machine_;
  platform::MachineScope scope_;
  std::vector<CursorSeen> cursors_;
};

// For letters known to have a code; the optional is dereferenced unchecked.
constexpr std::uint8_t Code(char32_t letter) { return *CodeForUnicode(letter); }

TEST_F(EditorTest, FileNameFieldRefusesTheEighthLetter) {
  // Seven letters bring the pen to 140 + 56 = 196. An eighth would bring it to 204, past the limit
  // of 203.
  ByteString<160> name;
  Edit(EditMode::LettersAndDigits, 140, kY, 203, Typed("JAN1995X") + std::vector{kEnter}, name);
  EXPECT_EQ(name, ByteString<160>(AsciiBytes("JAN1995")));
  EXPECT_EQ(tones(), std::vector<std::uint32_t>{kAlert});
  // Neither the refused letter nor the cursor may leave a trace in the cell after the seventh.
  for (int x = 196; x <= 210; ++x)
    for (int y = kY - 9; y <= kY + 17; ++y) EXPECT_EQ(graph::GetPixel(x, y), 0) << x << "," << y;
}

TEST_F(EditorTest, DayFieldHoldsTwoCharactersAndNumberCharactersOnly) {
  ByteString<160> day;
  // Two characters end at 52 + 16 = 68, exactly the limit, which is still allowed. The letter is
  // refused by the mode and does not use up any room.
  Edit(EditMode::Number, 52, kY, 68, Typed("1a3") + std::vector{kEnter}, day);
  EXPECT_EQ(day, ByteString<160>(AsciiBytes("13")));
  EXPECT_EQ(tones(), std::vector<std::uint32_t>{kRefuse});
  tones().clear();
  // The variable still holds 13 from the first edit, and the result shows that an edit starts from
  // empty text. The mode checks single characters, not whether they form a number, so "-." is
  // accepted.
  Edit(EditMode::Number, 52, kY, 68, Typed("-.5") + std::vector{kEnter}, day);
  EXPECT_EQ(day, ByteString<160>(AsciiBytes("-.")));
  EXPECT_EQ(tones(), std::vector<std::uint32_t>{kAlert});
}

TEST_F(EditorTest, ExtendedKeyInARestrictedModeIsOneRefusal) {
  for (EditMode mode : {EditMode::LettersAndDigits, EditMode::Number, EditMode::LettersSpaceZero}) {
    tones().clear();
    EXPECT_TRUE(Edit(mode, {kUp, kAltC, kEnter}).empty());
    // One tone per key: an extended key must not be treated as a zero byte followed by a second
    // key.
    EXPECT_EQ(tones(), (std::vector<std::uint32_t>{kRefuse, kRefuse}));
  }
}

TEST_F(EditorTest, AnEditEndsOnAChosenKeyOnlyWhenAskedAndKeepsWhatWasTyped) {
  const KeyEvent kF2{0, 60}, kF3{0, 61}, kF4{0, 62}, kCtrlF{6, 33};
  // Without end keys, every edit refuses the keys the screens added.
  for (int mode : {0, 1, 2, 3, 4}) {
    tones().clear();
    EXPECT_TRUE(Edit(static_cast<EditMode>(mode), {kF2, kF3, kF4, kCtrlF, kEnter}).empty()) << mode;
    EXPECT_EQ(tones(), std::vector<std::uint32_t>(4, kRefuse)) << mode;
  }
  tones().clear();
  ByteString<160> text;
  backend_->keys.assign({Ch('a'), Ch('b'), kF3, kF2, Ch('c')});
  // The end keys are given by scan code, here that of F2.
  const std::array<std::uint8_t, 1> ends = {60};
  EXPECT_EQ(EditLineUntil(EditMode::LettersAndDigits, kX, kY, 600, text, ends), std::optional<std::uint8_t>(60));
  EXPECT_EQ(Bytes(text), (std::vector<std::uint8_t>{'a', 'b'}));
  EXPECT_EQ(tones(), std::vector<std::uint32_t>{kRefuse}) << "F3 is still refused";
  // F2 ends the edit at once, so the 'c' behind it stays unread.
  EXPECT_EQ(backend_->keys.size(), 1u);
  EXPECT_EQ(CursorAt(kX + 16), Cursor::None);
  ExpectScreenShows(text.view());

  backend_->keys.assign({Ch('x'), kEnter});
  // Enter still closes the edit when end keys are given, and the empty result tells the caller
  // which of the two happened.
  EXPECT_EQ(EditLineUntil(EditMode::LettersAndDigits, kX, kY, 600, text, ends), std::nullopt);
}

TEST_F(EditorTest, ControlKeysAreRefusedInEveryMode) {
  for (int mode : {0, 1, 2, 3, 4, 7}) {
    tones().clear();
    // Esc does not leave the editor: it is refused like the others, and the edit goes on until
    // Enter.
    EXPECT_TRUE(Edit(static_cast<EditMode>(mode), {kEsc, kTab, kCtrlC, kEnter}).empty()) << mode;
    EXPECT_EQ(tones(), std::vector<std::uint32_t>(3, kRefuse)) << mode;
  }
}

TEST_F(EditorTest, ModeSetsOfTheRestrictedModes) {
  // The minus, the 1 and the full stop are refused; 0 is the one digit that this mode lets
  // through.
  EXPECT_EQ(Edit(EditMode::LettersSpaceZero, Typed("Ab 0-1.z") + std::vector{kEnter}),
            ByteString<160>(AsciiBytes("Ab 0z")));
  // In this mode the backquote is an ordinary character, unlike in free text, and Alt+Q types code
  // 131.
  EXPECT_EQ(tones(), std::vector<std::uint32_t>(3, kRefuse));
  EXPECT_EQ(Edit(EditMode::AsciiText, Typed("`~{") + std::vector{kAltQ, kEnter}),
            ByteString<160>(std::vector<std::uint8_t>{'`', '~', '{', 131}));
}

TEST_F(EditorTest, FreeTextStartsNationalAndBackquoteSwitchesToAscii) {
  auto& seen = WatchCursor();
  ByteString<160> text =
      Edit(EditMode::FreeText, Typed("d") + std::vector{kBackquote} + Typed("d") + std::vector{kEnter});
  EXPECT_EQ(Bytes(text), (std::vector<std::uint8_t>{Code(U'ก'), 'd'}));
  EXPECT_EQ(tones(), std::vector<std::uint32_t>{kAlert});
  // The block stands for the national layout and the bar for ASCII. The backquote changes the
  // shape without moving the cursor or adding to the text.
  EXPECT_EQ(seen, (std::vector<CursorSeen>{
                      {kX, Cursor::Block}, {kX + 8, Cursor::Block}, {kX + 8, Cursor::Bar}, {kX + 16, Cursor::Bar}}));
  ExpectScreenShows(text.view());
}

TEST_F(EditorTest, EveryFreeTextEditStartsInTheNationalLayout) {
  // Leaves the first edit in the ASCII layout, which must not carry over to the next.
  Edit(EditMode::FreeText, {kBackquote, kEnter});
  EXPECT_EQ(Bytes(Edit(EditMode::FreeText, Typed("d") + std::vector{kEnter})), std::vector<std::uint8_t>{Code(U'ก')});
}

TEST_F(EditorTest, AltLetterTypesOnlyInTheAsciiLayout) {
  ByteString<160> text = Edit(EditMode::FreeText, {kAltC, kBackquote, kAltC, kAltY, kEnter});
  EXPECT_EQ(Bytes(text), std::vector<std::uint8_t>{135});
  // The first Alt+C comes while the national layout is on and is refused, then the switch sounds
  // its alert. The second one types 135, and Alt+Y types nothing even in ASCII.
  EXPECT_EQ(tones(), (std::vector<std::uint32_t>{kRefuse, kAlert, kRefuse}));
  ExpectScreenShows(text.view());
}

TEST_F(EditorTest, MarkIsRefusedFirstAndSitsUnderTheLetterAfterIt) {
  auto& seen = WatchCursor();
  // 6 gives SARA U, d KO KAI.
  ByteString<160> text = Edit(EditMode::FreeText, Typed("6d6") + std::vector{kEnter});
  EXPECT_EQ(Bytes(text), (std::vector<std::uint8_t>{Code(U'ก'), Code(U'ุ')}));
  EXPECT_EQ(tones(), std::vector<std::uint32_t>{kAlert});
  // The mark is drawn at the letter without advancing, so the cursor is one cell on after two
  // codes.
  EXPECT_EQ(seen.back(), (CursorSeen{kX + 8, Cursor::Block}));
  ExpectScreenShows(text.view());
}

TEST_F(EditorTest, BackslashTwiceInARowIsRefusedButNotAfterABackspace) {
  ByteString<160> text =
      Edit(EditMode::AsciiText, Typed("\\a\\\\") + std::vector{kBackspace} + Typed("\\") + std::vector{kEnter});
  // The first backslash has no letter before it and is refused, as is the second in a row later.
  // Once the backspace has removed the accepted one, the previous character is 'a' again and a new
  // backslash is taken.
  EXPECT_EQ(text, ByteString<160>(AsciiBytes("a\\")));
  EXPECT_EQ(tones(), (std::vector<std::uint32_t>{kAlert, kAlert}));
  tones().clear();
  Edit(EditMode::FreeText, {kBackquote, Ch('a'), Ch('\\'), Ch('\\'), kEnter});
  // Here the first alert is the layout switch and the second is the repeated backslash.
  EXPECT_EQ(tones(), (std::vector<std::uint32_t>{kAlert, kAlert}));
}

TEST_F(EditorTest, BackspaceAfterAMarkKeepsThePenAfterALetterMovesIt) {
  auto& seen = WatchCursor();
  ByteString<160> text = Edit(EditMode::FreeText, Typed("dd6") + std::vector{kBackspace, kBackspace, kEnter});
  EXPECT_EQ(Bytes(text), std::vector<std::uint8_t>{Code(U'ก')});
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[3], (CursorSeen{kX + 16, Cursor::Block}));  // after the mark
  EXPECT_EQ(seen[4], (CursorSeen{kX + 16, Cursor::Block}));  // mark erased
  EXPECT_EQ(seen[5], (CursorSeen{kX + 8, Cursor::Block}));   // letter erased
  ExpectScreenShows(text.view());
}

TEST_F(EditorTest, ErasingALiftedToneMarkLeavesTheRestIntact) {
  // d KO KAI, e SARA AM, u SARA II, j MAI EK: the tone mark is lifted over both.
  for (std::string_view keys : {"dej", "duj", "dujd"}) {
    ByteString<160> text = Edit(EditMode::FreeText, Typed(keys) + std::vector{kBackspace, kEnter});
    // A backspace removes one code, not a whole letter with its marks.
    EXPECT_EQ(text.size(), keys.size() - 1) << keys;
    ExpectScreenShows(text.view());
    // The comparison leaves its reference drawing on the screen, where the next case would draw
    // over it.
    graph::ClearViewPort();
  }
}

TEST_F(EditorTest, BackspaceOnEmptyTextAlerts) {
  EXPECT_TRUE(Edit(EditMode::FreeText, {kBackspace, kEnter}).empty());
  EXPECT_EQ(tones(), std::vector<std::uint32_t>{kAlert});
}

TEST_F(EditorTest, TextStopsAtTheCallersCapacityMarksIncluded) {
  ByteString<3> entry;
  // The keys give a letter, a vowel below it and a tone mark: three codes in a single cell. The
  // fourth key is refused for lack of capacity, although the line has plenty of width left.
  Edit(EditMode::FreeText, kX, kY, 600, Typed("d6hd") + std::vector{kEnter}, entry);
  EXPECT_EQ(entry.size(), 3u);
  EXPECT_EQ(tones(), std::vector<std::uint32_t>{kAlert});
  ExpectScreenShows(entry.view());
}

TEST_F(EditorTest, QuitRequestLeavesTheTypedTextWithTheCaller) {
  ByteString<160> text;
  backend_->keys.assign({Ch('a'), Ch('b')});
  backend_->quitWhenOut = true;
  // The exception passes through the editor, so the text must be up to date after each key and not
  // just on return.
  EXPECT_THROW(EditLine(EditMode::AsciiText, kX, kY, 600, text), platform::QuitRequest);
  EXPECT_EQ(text, ByteString<160>(AsciiBytes("ab")));
}

TEST_F(EditorTest, DrawingColourIsKeptAndCursorRemovedOnReturn) {
  Edit(EditMode::FreeText, {kEnter});
  EXPECT_EQ(graph::GetColor(), 14);
  EXPECT_EQ(CursorAt(kX), Cursor::None);
}

TEST(PairRules, EachRuleInItsOrder) {
  struct Case {
    std::uint8_t next, previous;
    bool national;
    // The number of the first rule that refuses the pair, or empty when it is allowed. For
    // example, 215 after 92 meets rule 5 in the national layout and passes in ASCII.
    std::optional<int> rule;
  } cases[] = {
      {205, 215, true, 1},  {222, 222, true, 2},  // 222 after 222 would also meet rule 3
      {205, 161, true, {}}, {222, 215, true, {}}, {205, 50, true, 3},   {222, 207, true, 3}, {92, 92, true, 4},
      {92, 92, false, 4},   {215, 92, true, 5},   {215, 92, false, {}}, {92, 216, true, 6},  {218, 161, true, {}},
      {218, 32, true, {}},  {218, 206, true, 7},  {207, 126, true, 7},  {235, 235, true, 7}, {224, 218, true, {}},
      {224, 207, true, {}}, {224, 222, true, 8},  {228, 224, true, 8},  {224, 210, true, 8}, {224, 57, true, 8},
      {224, 65, true, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RefusingPairRule(c.next, c.previous, c.national), c.rule)
        << int(c.next) << " after " << int(c.previous) << (c.national ? " national" : " ascii");
  }
}

TEST(NationalKeyTable, CoversEveryNationalGlyphFromTheNinetyKeys) {
  std::set<std::uint8_t> keys;
  std::vector<int> reached(256, 0);
  for (const NationalKey& entry : NationalKeyTable) {
    keys.insert(entry.key);
    ++reached[entry.code];
  }
  // 33 to 126 are 94 codes, and leaving out the backslash, backquote, bar and tilde makes 90.
  std::set<std::uint8_t> expectedKeys;
  for (int k = 33; k <= 126; ++k)
    if (k != 92 && k != 96 && k != 124 && k != 126) expectedKeys.insert(static_cast<std::uint8_t>(k));
  EXPECT_EQ(keys, expectedKeys);

  // Digits and punctuation that the national layout also has to offer, often on other keys: '@'
  // types 1, for example.
  const std::set<int> asciiTargets = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
                                      34,  37,  40,  41,  44,  45,  46,  47,  63};
  int twice = 0;
  for (int code = 0; code < 256; ++code) {
    // Each national code with a glyph must be reachable, and a code outside both groups must not
    // be.
    bool target = (IsNationalCode(static_cast<std::uint8_t>(code)) && HasGlyph(static_cast<std::uint8_t>(code))) ||
                  asciiTargets.contains(code);
    if (target) {
      EXPECT_GE(reached[code], 1) << code << " cannot be typed";
    } else {
      EXPECT_EQ(reached[code], 0) << code << " should not be a target";
    }
    EXPECT_LE(reached[code], 2) << code;
    twice += reached[code] == 2;
  }
  // Exactly two codes sit on two keys each; a third would point to a wrong entry.
  EXPECT_EQ(twice, 2);
}

TEST(NationalKeyTable, KeysByPositionAndKeysOutsideIt) {
  struct Case {
    char key;
    char32_t gives;
  } cases[] = {{'d', U'ก'}, {'v', U'อ'}, {'h', U'้'},    {'V', U'ฮ'}, {'@', U'1'}, {'Q', U'0'},
               {'2', U'/'}, {' ', U' '}, {'\\', U'\\'}, {'|', U'|'}, {'~', U'~'}};
  for (const Case& c : cases) {
    // The Unicode backslash has no code in the table, so Code would dereference an empty optional.
    // Space, backslash, bar and tilde are not in the key table and come back unchanged.
    std::uint8_t expected = c.gives == U'\\' ? 92 : Code(c.gives);
    EXPECT_EQ(NationalKeyCode(static_cast<std::uint8_t>(c.key)), expected) << c.key;
  }
}

}  // namespace
}  // namespace gfx
