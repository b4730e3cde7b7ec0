#include "gfx/screen_image.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "gfx/byte_string.h"
#include "gfx/graph/graph.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/errors.h"

namespace gfx {
namespace {

constexpr std::string_view kHeaderText = "ORU_*.FIG  save screen for  ORU ";
static_assert(kHeaderText.size() == 32);

using platform::Io;

std::uint16_t Word(std::span<const std::uint8_t, 2> bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

}  // namespace

void LoadScreenImage(std::int16_t x, std::int16_t y, std::string_view fileName) {
  platform::DosFile file;
  file.AssignDataFile(fileName);
  file.Reset(1, platform::FileAccess::ReadOnly, Io::Unchecked);
  if (platform::IoResult() != 0) {
    graph::CloseGraph();
    platform::WriteStdout("\nfile " + std::string(fileName) + " not found\n\n");
    throw platform::ProgramExit(0, "");
  }

  // The stored header string: length byte, then its 32 bytes. The raw length byte is
  // compared, not the clamped one, so a longer length with the right text is refused.
  ByteString<32> header;
  std::array<std::uint8_t, 33> headerBytes{};
  file.Read(headerBytes, headerBytes.size());
  header.length = headerBytes[0];
  std::copy(headerBytes.begin() + 1, headerBytes.end(), header.bytes.begin());
  if (header.length != kHeaderText.size() || !(header == ByteString<32>(AsciiBytes(kHeaderText)))) {
    file.Close();
    return;
  }

  std::array<std::uint8_t, 9> fields{};  // reserved byte, reserved double word, S, L
  file.Read(fields, fields.size());
  const std::uint16_t recordSize = Word(std::span(fields).subspan<5, 2>());
  const auto lastRow = static_cast<std::int16_t>(Word(std::span(fields).subspan<7, 2>()));
  // A record longer than a screen row cannot be one of ours; reading it would overrun
  // the row buffer.
  if (recordSize > kScreenImageRowBytes) {
    file.Close();
    return;
  }

  std::array<std::uint8_t, kScreenImageRowBytes> row{};
  const int last = y + lastRow;
  for (int i = y; i <= last; ++i) {
    file.Read(row, recordSize);
    graph::PutImage(x, i, std::span(row).first(recordSize), graph::kCopyPut);
  }
  file.Close();
}

}  // namespace gfx
