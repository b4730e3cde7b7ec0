#include "platform/printing/private/escp.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace platform::printing {
namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::int32_t kFeedStep = kUnitsPerInch / 216;
constexpr std::int32_t kPicaWidth = kUnitsPerInch / 10;
constexpr std::int32_t kEliteWidth = kUnitsPerInch / 12;
constexpr std::int32_t kMicronWidth = kUnitsPerInch / 15;
constexpr std::int32_t kDefaultLineSpacing = kUnitsPerInch / 6;
constexpr std::int32_t kTabEveryChars = 8;
// Far beyond any sheet: keeps head positions from overflowing on endless feeds.
constexpr std::int32_t kFarAway = 1 << 26;

// Column pitch of the 8-pin bit-image densities, by ESC * mode 0 ... 7
// (60, 120, 120, 240, 80, 72, 90 and 144 dots per inch).
constexpr std::array<std::int32_t, 8> kColumnPitch = {36, 18, 18, 9, 27, 30, 24, 15};

// Commands that take a fixed number of parameter bytes and whose effect does not show
// on paper; every other command not handled below takes none.
constexpr std::array<std::uint8_t, 128> FixedParameterCounts() {
  std::array<std::uint8_t, 128> counts{};
  for (char c : {'!', '-', 'Q', 'N', 'R', 'S', 'U', 'W', 'w', 'p', 'r', 's',   't',
                 'a', 'k', 'x', 'I', 'i', 'm', '%', '/', '+', 'q', ' ', '\x19'})
    counts[static_cast<std::uint8_t>(c)] = 1;
  for (char c : {'e', 'f', 'c'}) counts[static_cast<std::uint8_t>(c)] = 2;
  counts[':'] = 3;
  return counts;
}
constexpr std::array<std::uint8_t, 128> kFixedParameterCounts = FixedParameterCounts();

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  std::size_t Remaining() const { return bytes_.size() - pos_; }
  std::uint8_t Take() { return bytes_[pos_++]; }
  // The next `count` bytes, or fewer when the stream ends first.
  std::span<const std::uint8_t> TakeUpTo(std::size_t count) {
    std::size_t n = std::min(count, Remaining());
    auto part = bytes_.subspan(pos_, n);
    pos_ += n;
    return part;
  }
  void SkipPastNul() {
    while (!AtEnd() && Take() != 0) {
    }
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

class Printer {
 public:
  explicit Printer(Paper& paper) : paper_(paper) {}

  void Run(Reader& in) {
    while (!in.AtEnd()) {
      std::uint8_t b = in.Take();
      if (b == kEsc) {
        if (in.AtEnd()) return;
        Command(in.Take(), in);
      } else {
        Control(b);
      }
    }
  }

 private:
  void Control(std::uint8_t b) {
    switch (b) {
      case '\n':
      case '\v':  // no vertical tabs are set, so it feeds one line
        Feed(lineSpacing_);
        x_ = margin_;
        break;
      case '\r': x_ = margin_; break;
      case '\f':
        ejected_ = true;
        x_ = margin_;
        break;
      case '\b': x_ = std::max(margin_, x_ - charWidth_); break;
      case '\t': {
        std::int32_t tab = kTabEveryChars * charWidth_;
        Advance(tab - (x_ - margin_) % tab);
        break;
      }
      default:
        // Text prints as blanks: the carriage moves on by one character.
        if ((b >= 0x20 && b < 0x7F) || b >= 0xA0) Advance(charWidth_);
        break;
    }
  }

  void Command(std::uint8_t c, Reader& in) {
    switch (c) {
      case '@':
        lineSpacing_ = kDefaultLineSpacing;
        margin_ = 0;
        charWidth_ = kPicaWidth;
        imageModes_ = kDefaultImageModes;
        x_ = 0;
        return;
      case '0': lineSpacing_ = kUnitsPerInch / 8; return;
      case '1': lineSpacing_ = kUnitsPerInch * 7 / 72; return;
      case '2': lineSpacing_ = kDefaultLineSpacing; return;
      case 'P': charWidth_ = kPicaWidth; return;
      case 'M': charWidth_ = kEliteWidth; return;
      case 'g': charWidth_ = kMicronWidth; return;
      case '3':
      case 'A':
      case 'J':
      case 'j':
      case 'l': {
        if (in.AtEnd()) return;
        std::int32_t n = in.Take();
        if (c == '3') lineSpacing_ = n * kFeedStep;
        if (c == 'A') lineSpacing_ = n * kPinPitchUnits;
        if (c == 'J') Feed(n * kFeedStep);
        if (c == 'j') y_ = std::max(0, y_ - n * kFeedStep);
        if (c == 'l') x_ = margin_ = n * charWidth_;
        return;
      }
      case '$':
      case '\\':
      case '?': {
        if (in.Remaining() < 2) return (void)in.TakeUpTo(2);
        std::uint8_t lo = in.Take(), hi = in.Take();
        if (c == '$') x_ = std::min(margin_ + (lo + 256 * hi) * (kUnitsPerInch / 60), kFarAway);
        if (c == '\\') {
          std::int32_t to = x_ + static_cast<std::int16_t>(lo | hi << 8) * (kUnitsPerInch / 120);
          if (to >= margin_) x_ = std::min(to, kFarAway);
        }
        if (c == '?' && hi < kColumnPitch.size()) {
          std::size_t slot = std::string_view("KLYZ").find(static_cast<char>(lo));
          if (slot != std::string_view::npos) imageModes_[slot] = hi;
        }
        return;
      }
      case 'K':
      case 'L':
      case 'Y':
      case 'Z': BitImage(imageModes_[std::string_view("KLYZ").find(static_cast<char>(c))], 1, in); return;
      case '*': {
        if (in.AtEnd()) return;
        std::uint8_t mode = in.Take();
        // Modes for 24-pin heads (three bytes a column) mean nothing to nine pins.
        BitImage(mode, mode < kColumnPitch.size() ? 1 : mode < 64 ? 3 : 6, in);
        return;
      }
      case '^': {
        if (in.AtEnd()) return;
        BitImage(in.Take() == 0 ? 0 : 1, 2, in);
        return;
      }
      case 'C':
        if (!in.AtEnd() && in.Take() == 0) in.TakeUpTo(1);
        return;
      case 'D':
      case 'B': in.SkipPastNul(); return;
      case 'b':
        in.TakeUpTo(1);
        in.SkipPastNul();
        return;
      case '&': {  // user-defined characters: a0 and 11 column bytes each
        if (in.Remaining() < 3) return (void)in.TakeUpTo(3);
        in.Take();
        std::size_t first = in.Take(), last = in.Take();
        if (last >= first) in.TakeUpTo((last - first + 1) * 12);
        return;
      }
      case '(': {  // ESC ( c nL nH and nL + 256 nH bytes
        auto head = in.TakeUpTo(3);
        if (head.size() == 3) in.TakeUpTo(head[1] + 256u * head[2]);
        return;
      }
      default:
        if (c < kFixedParameterCounts.size()) in.TakeUpTo(kFixedParameterCounts[c]);
        return;
    }
  }

  // nL nH, then that many columns of `bytes_per_column`; the first byte of a column
  // fires pins 1 (bit 7) to 8 (bit 0), the second byte's bit 7 fires pin 9. Modes a
  // nine-pin head has no density for take their bytes and print nothing.
  void BitImage(std::uint8_t mode, std::size_t bytes_per_column, Reader& in) {
    auto count = in.TakeUpTo(2);
    if (count.size() < 2) return;
    std::size_t columns = count[0] + 256u * count[1];
    auto data = in.TakeUpTo(columns * bytes_per_column);
    bool prints = bytes_per_column <= 2 && mode < kColumnPitch.size();
    if (!prints) return;
    std::int32_t pitch = kColumnPitch[mode];
    std::size_t whole = data.size() / bytes_per_column;
    for (std::size_t col = 0; col < whole && !ejected_; ++col) {
      std::int32_t x = x_ + static_cast<std::int32_t>(col) * pitch;
      std::uint8_t pins = data[col * bytes_per_column];
      for (int pin = 0; pin < 8; ++pin)
        if (pins & (0x80 >> pin)) paper_.StrikeDot(x, y_ + pin * kPinPitchUnits);
      if (bytes_per_column == 2 && (data[col * 2 + 1] & 0x80)) paper_.StrikeDot(x, y_ + 8 * kPinPitchUnits);
    }
    Advance(static_cast<std::int32_t>(columns) * pitch);
  }

  void Advance(std::int32_t units) { x_ = std::min(x_ + units, kFarAway); }
  void Feed(std::int32_t units) { y_ = std::min(y_ + units, kFarAway); }

  static constexpr std::array<std::uint8_t, 4> kDefaultImageModes = {0, 1, 2, 3};

  Paper& paper_;
  std::int32_t x_ = 0;
  std::int32_t y_ = kTopOfFormUnits;
  std::int32_t margin_ = 0;
  std::int32_t lineSpacing_ = kDefaultLineSpacing;
  std::int32_t charWidth_ = kPicaWidth;
  std::array<std::uint8_t, 4> imageModes_ = kDefaultImageModes;
  bool ejected_ = false;
};

}  // namespace

Paper PrintStream(std::span<const std::uint8_t> bytes) {
  Paper paper;
  Reader in(bytes);
  Printer(paper).Run(in);
  return paper;
}

}  // namespace platform::printing
