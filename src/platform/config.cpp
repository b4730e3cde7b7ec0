/*
 * Turns the LOGBOOK_* strings, fetched one by one through the caller's lookup, into a single
 * Config. ParseConfig starts from the defaults and replaces a field only when its variable has
 * text; fault, printer and clock values go through parsers of their own. A value that a check
 * refuses ends in Reject, whose exception abandons the whole Config, so a caller gets a complete
 * one or none. Paths and directories are taken as written, without a look at the disk. Nothing is
 * remembered between calls.
 */
#include "platform/config.h"

#include <cerrno>
#include <charconv>
#include <string>
#include <utility>

#include "platform/civil_time.h"

namespace platform {
namespace {

// Always throws, and callers build on that: ParsePrinter ends in it without a return value, and
// ParseFault reads its optionals right after a failed check.
[[noreturn]] void Reject(std::string_view variable, std::string_view value, std::string_view accepts) {
  throw ConfigError(std::string(variable) + "=\"" + std::string(value) + "\" is not understood; it takes " +
                    std::string(accepts));
}

template <typename Number>
std::optional<Number> ParseWhole(std::string_view text) {
  Number value{};
  if (text.empty()) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

struct ErrnoName {
  std::string_view name;
  int number;
};
// The numbers come from the system's own errno header. The names are repeated by hand in
// kFaultSyntax, so a new entry here belongs there too.
constexpr ErrnoName kErrnoNames[] = {
    {"EROFS", EROFS},   {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"ENXIO", ENXIO},
    {"EACCES", EACCES}, {"ENOENT", ENOENT}, {"ENODEV", ENODEV}, {"ENOMEDIUM", ENOMEDIUM},
    {"EPERM", EPERM},   {"EBUSY", EBUSY},   {"EMFILE", EMFILE}, {"EBADF", EBADF},
};

struct OpName {
  std::string_view name;
  FileOp op;
};
constexpr OpName kOpNames[] = {{"open", FileOp::Open},   {"create", FileOp::Create}, {"read", FileOp::Read},
                               {"write", FileOp::Write}, {"close", FileOp::Close},   {"flush", FileOp::Flush},
                               {"erase", FileOp::Erase}};

constexpr std::string_view kFaultSyntax =
    "comma-separated OP:NAME=ERRNO*COUNT@FIRST items, OP one of open create read write close flush erase, "
    "ERRNO one of EROFS EIO ENOSPC ENXIO EACCES ENOENT ENODEV ENOMEDIUM EPERM EBUSY EMFILE "
    "EBADF, COUNT a whole number from 1 (\"*COUNT\" may be left out for 1), FIRST the "
    "number from 1 of the first such operation that fails (\"@FIRST\" may be left out for 1)";

// Splits one item from the outside in. "write:A.DTA=EIO*2@3" gives Write, "A.DTA", EIO, count 2
// and first 3: the third and fourth writes fail. `whole` serves only the error message, which
// quotes the full setting.
FaultRule ParseFault(std::string_view whole, std::string_view item) {
  auto reject = [&]() { Reject("LOGBOOK_FAULTS", whole, kFaultSyntax); };
  FaultRule rule;
  std::size_t colon = item.find(':');
  // Searching from the colon on keeps the name's length below from going negative when an "="
  // stands before the colon.
  std::size_t equals = item.find('=', colon == std::string_view::npos ? 0 : colon);
  if (colon == std::string_view::npos || equals == std::string_view::npos) reject();
  std::string_view op = item.substr(0, colon);
  std::string_view name = item.substr(colon + 1, equals - colon - 1);
  std::string_view rest = item.substr(equals + 1);
  // "@FIRST" is cut off before "*" is looked for, which fixes the order of the two: in "EIO@3*2"
  // the part after "@" is "3*2", not a whole number, and the item is refused.
  if (std::size_t at = rest.find('@'); at != std::string_view::npos) {
    auto first = ParseWhole<int>(rest.substr(at + 1));
    if (!first || *first < 1) reject();
    rule.first = *first;
    rest = rest.substr(0, at);
  }
  std::string_view errnoName = rest;
  std::size_t star = rest.find('*');
  if (star != std::string_view::npos) {
    errnoName = rest.substr(0, star);
    auto count = ParseWhole<int>(rest.substr(star + 1));
    if (!count || *count < 1) reject();
    rule.count = *count;
  }
  bool opKnown = false;
  for (const auto& o : kOpNames) {
    if (o.name == op) {
      rule.op = o.op;
      opKnown = true;
    }
  }
  bool errnoKnown = false;
  for (const auto& e : kErrnoNames) {
    if (e.name == errnoName) {
      rule.errorNumber = e.number;
      errnoKnown = true;
    }
  }
  // Both tables are compared exactly, so "Write" or "eio" is refused as unknown.
  if (!opKnown || !errnoKnown || name.empty()) reject();
  rule.name = std::string(name);
  return rule;
}

std::vector<FaultRule> ParseFaults(std::string_view text) {
  std::vector<FaultRule> rules;
  std::size_t start = 0;
  // The bound includes the text's end, so a trailing comma yields one more, empty item, which
  // ParseFault refuses. After the last item start is size + 1 and the loop ends.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    rules.push_back(ParseFault(text, text.substr(start, comma - start)));
    start = comma + 1;
  }
  return rules;
}

PrinterSetting ParsePrinter(std::string_view text) {
  constexpr std::string_view kAccepts = "dir:PATH, file:PATH, lp, lp:QUEUE, offline or nopaper";
  auto target = [&](std::string_view prefix) -> std::optional<std::string> {
    if (!text.starts_with(prefix)) return std::nullopt;
    return std::string(text.substr(prefix.size()));
  };
  if (text == "offline") return {PrinterKind::Offline, ""};
  if (text == "nopaper") return {PrinterKind::NoPaper, ""};
  if (text == "lp") return {PrinterKind::Lp, ""};
  // A prefix with nothing after it falls through to Reject; the default queue is asked for with
  // plain "lp".
  if (auto queue = target("lp:"); queue && !queue->empty()) return {PrinterKind::Lp, *queue};
  if (auto dir = target("dir:"); dir && !dir->empty()) return {PrinterKind::Directory, *dir};
  if (auto file = target("file:"); file && !file->empty()) return {PrinterKind::File, *file};
  Reject("LOGBOOK_PRINTER", text, kAccepts);
}

}  // namespace

std::optional<LocalDateTime> ParseClockSetting(std::string_view text) {
  // YYYY-MM-DD HH:MM:SS, every field with exactly its digits.
  constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  if (text.size() != kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  // Dereferenced unchecked: the shape test has left only digits here, and four at most fit an int.
  auto field = [&](std::size_t at, std::size_t length) { return *ParseWhole<int>(text.substr(at, length)); };
  LocalDateTime t;
  t.year = field(0, 4);
  t.month = field(5, 2);
  t.day = field(8, 2);
  t.hour = field(11, 2);
  t.minute = field(14, 2);
  t.second = field(17, 2);
  // The month is tested before DaysInMonth uses it. Leap years count, so 2024-02-29 passes and
  // 2023-02-29 does not.
  if (t.year < 1980 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) ||
      t.hour > 23 || t.minute > 59 || t.second > 59)
    return std::nullopt;
  // The weekday is derived through the day count: 1980-01-01 is day 3652, and (3652 % 7 + 11) % 7
  // = 2, a Tuesday.
  t.weekday = LocalFromMicros(SecondsFromLocal(t) * 1000000).weekday;
  return t;
}

std::optional<std::string> BackupDirSetting(const EnvLookup& lookup) {
  const char* value = lookup("LOGBOOK_BACKUP_DIR");
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

Config ParseConfig(const EnvLookup& lookup) {
  // An empty value counts as not set.
  auto get = [&](const char* name) -> std::optional<std::string> {
    const char* value = lookup(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    // Copied at once, so the lookup's pointer need not outlive this call.
    return std::string(value);
  };
  Config config;
  if (auto v = get("LOGBOOK_VIDEO")) {
    if (*v == "sdl")
      config.video = VideoKind::Sdl;
    else if (*v == "headless")
      config.video = VideoKind::Headless;
    else
      Reject("LOGBOOK_VIDEO", *v, "sdl or headless");
  }
  if (auto v = get("LOGBOOK_ADAPTER")) {
    if (*v == "vga")
      config.adapter = Adapter::Vga;
    else if (*v == "herc")
      config.adapter = Adapter::Hercules;
    else
      Reject("LOGBOOK_ADAPTER", *v, "vga or herc");
  }
  config.keysPath = get("LOGBOOK_KEYS");
  if (auto v = get("LOGBOOK_SHOTS")) config.shotsDir = *v;
  if (auto v = get("LOGBOOK_CLOCK")) {
    if (!ParseClockSetting(*v))
      Reject("LOGBOOK_CLOCK", *v, "a local time as YYYY-MM-DD HH:MM:SS, from the year 1980 on");
    // The text is kept, not the parsed moment; having passed the check, it will parse again later.
    config.clockStart = *v;
  }
  config.soundLogPath = get("LOGBOOK_SOUND_LOG");
  config.tracePresentPath = get("LOGBOOK_TRACE_PRESENT");
  config.backupDir = BackupDirSetting(lookup);
  if (auto v = get("LOGBOOK_PRINTER")) config.printer = ParsePrinter(*v);
  config.dataDir = get("LOGBOOK_DATA_DIR");
  if (auto v = get("LOGBOOK_FAULTS")) config.faults = ParseFaults(*v);
  if (auto v = get("LOGBOOK_DISK_FREE")) {
    // Zero is accepted and stands for a full disk; a number beyond 64 bits is refused like any
    // other unreadable one.
    auto bytes = ParseWhole<std::int64_t>(*v);
    if (!bytes || *bytes < 0) Reject("LOGBOOK_DISK_FREE", *v, "a whole number of bytes, 0 or more");
    config.diskFreeBytes = *bytes;
  }
  if (auto v = get("LOGBOOK_TEXT")) {
    if (*v == "on")
      config.drawText = true;
    else if (*v == "off")
      config.drawText = false;
    else
      Reject("LOGBOOK_TEXT", *v, "on or off");
  }
  if (auto v = get("LOGBOOK_ASPECT")) {
    if (*v == "square")
      config.aspect4x3 = false;
    else if (*v == "4:3")
      config.aspect4x3 = true;
    else
      Reject("LOGBOOK_ASPECT", *v, "square or 4:3");
  }
  return config;
}

}  // namespace platform
