// logbook-tool diff: two copies of the diary compared slot by slot.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "backup_files.h"
#include "command.h"
#include "gfx/charset.h"
#include "month_data.h"
#include "month_merge.h"

namespace {

// The JSON samples here mirror the keys and their order in Report, and the statuses mirror what
// Diff returns; a change there belongs here too.
constexpr char kDetails[] =
    "Compares two copies of the diary slot by slot and prints every day and slot that\n"
    "differs, with both texts in UTF-8 (as export writes them): A's after \"<\", B's after\n"
    "\">\". Each of A and B is a month file, a folder of month files or a backup archive;\n"
    "folders and archives are compared month by month (names without regard to case),\n"
    "and a month file against a folder or an archive is compared with the month of its\n"
    "name there. A month only one side holds, or held with another number of days, is one\n"
    "line. A slot whose length byte is past 130 is marked damaged.\n"
    "\n"
    "--format json writes one object per line:\n"
    "  {\"file\":\"JAN2026.DTA\",\"date\":\"2026-01-05\",\"day\":5,\"slot\":2,\"from\":\"08.00\",\n"
    "   \"to\":\"09.59\",\"a\":\"...\",\"b\":\"...\",\"a_damaged\":false,\"b_damaged\":false}\n"
    "  {\"file\":\"FEB2026.DTA\",\"only_in\":\"a\"}   {\"file\":...,\"days\":[31,30]}\n"
    "\n"
    "An encrypted archive's passphrase is asked on the terminal, or read from the file\n"
    "descriptor N.\n"
    "\n"
    "Exit status: 0 when the two are the same, 1 when they differ, 2 for trouble (a file\n"
    "that cannot be read, a damaged archive, wrong arguments).\n";

// One side of the comparison: a single month, or months by their upper-case names.
struct Side {
  // The path as the user gave it, kept for messages and as the last resort for a label.
  std::string path;
  // Tells which fields count: singleName and singleBytes when true, months when false. Diff moves
  // a single month into `months` when the other side holds many.
  bool single = false;
  std::string singleName;  // the month a single file stands for, when its name tells
  std::vector<std::uint8_t> singleBytes;
  backup::MonthBytes months;
};

// Decides by what is found at the path: a folder, then an archive, and anything else is read as
// one month file. Failures carry the path in front, so Diff can print them as they are. The key is
// derived only in the archive branch, and both sides share the one object.
tool::Result<Side> LoadSide(const std::string& path, backup::KeyFromPassphrase& key) {
  Side side;
  side.path = path;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return tool::Failure{path + ": " + std::strerror(errno)};
  if (S_ISDIR(info.st_mode)) {
    const auto entries = monthlog::MonthEntriesIn(path);
    if (!entries) return tool::Failure{path + ": " + std::strerror(errno)};
    for (const monthlog::MonthFileEntry& entry : *entries) {
      // The key is built from the month, not from the spelling on disk, so jan2026.dta in one copy
      // meets JAN2026.DTA in the other. The file itself is opened by its listed name.
      const gfx::ByteString<130> fileName = monthlog::MonthFileNameOf(entry.month);
      const std::string name(fileName.view().begin(), fileName.view().end());
      // The name the log book opens, as the folder lists it first.
      if (!entry.regularFile || side.months.count(name)) continue;
      tool::FileBytes bytes = tool::ReadMonthBytes(path + "/" + entry.name);
      // One unreadable month fails the whole side; going on without it would show it as missing.
      if (!bytes.ok()) return tool::Failure{path + "/" + entry.name + ": " + bytes.message()};
      side.months[name] = std::move(bytes.value());
    }
    return side;
  }
  if (backup::LooksLikeArchive(path)) {
    tool::Result<backup::MonthBytes> months = backup::ReadArchiveMonths(path, key.Derive());
    if (!months.ok()) return tool::Failure{path + ": " + months.message()};
    side.months = std::move(months.value());
    return side;
  }
  tool::FileBytes bytes = tool::ReadMonthBytes(path);
  if (!bytes.ok()) return tool::Failure{path + ": " + bytes.message()};
  side.single = true;
  // May come out empty. Diff accepts that between two single files, but not against a folder or an
  // archive.
  side.singleName = tool::MonthOfCopy(path);
  side.singleBytes = std::move(bytes.value());
  return side;
}

// Prints each difference as it is found, as text or as one JSON object per line, and remembers
// that there was one. Diff turns differs() into the exit status; nothing sets it back to false.
class Report {
 public:
  explicit Report(bool json) : json_(json) {}
  bool differs() const { return differs_; }

  // `side` is "a" or "b": the JSON value as it stands, and its letter picks A or B for the text.
  void OnlyIn(const std::string& file, const char* side) {
    differs_ = true;
    if (json_)
      Put(nlohmann::ordered_json{{"file", file}, {"only_in", side}});
    else
      std::printf("%s: only in %s\n", file.c_str(), side[0] == 'a' ? "A" : "B");
  }

  void Month(const std::string& file, std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    // Whole records only: bytes after the last full day do not count as a day.
    const std::size_t daysA = a.size() / monthlog::kDayRecordBytes, daysB = b.size() / monthlog::kDayRecordBytes;
    // A differing number of days is a difference of its own; the slots are still compared after
    // it.
    if (daysA != daysB) {
      differs_ = true;
      if (json_)
        Put(nlohmann::ordered_json{{"file", file}, {"days", {daysA, daysB}}});
      else
        std::printf("%s: %zu days in A, %zu in B\n", file.c_str(), daysA, daysB);
    }
    // Diff may pass a label that is no month name. The day is then given by number alone, and the
    // JSON line has no "date".
    const std::optional<tool::MonthName> month = tool::ParseMonthName(file);
    for (const tool::SlotDifference& d : tool::DifferingSlots(a, b)) {
      differs_ = true;
      const std::string date = month ? tool::IsoDate(month->year, month->month, d.day) : "";
      const std::string textA = gfx::DecodeToUtf8(d.a.text), textB = gfx::DecodeToUtf8(d.b.text);
      if (json_) {
        // ordered_json writes keys in the order they are added, so the order of these lines is the
        // order of the output.
        nlohmann::ordered_json line{{"file", file}};
        if (month) line["date"] = date;
        line["day"] = d.day;
        line["slot"] = d.slot;
        line["from"] = tool::SlotFrom(d.slot);
        line["to"] = tool::SlotTo(d.slot);
        line["a"] = textA;
        line["b"] = textB;
        line["a_damaged"] = d.a.damaged;
        line["b_damaged"] = d.b.damaged;
        Put(line);
        continue;
      }
      // The strings behind these c_str() calls are temporaries that live until printf returns. A
      // line starts like "JAN2026.DTA day 5 (2026-01-05), " and goes on with the slot's times.
      std::printf("%s day %d%s, %s\n%s\n%s\n", file.c_str(), d.day, month ? (" (" + date + ")").c_str() : "",
                  tool::SlotRange(d.slot).c_str(), Shown('<', d.a, textA).c_str(), Shown('>', d.b, textB).c_str());
    }
  }

 private:
  // "< text", or the mark alone for an empty slot.
  static std::string Shown(char mark, const tool::SlotSide& side, const std::string& text) {
    std::string line(1, mark);
    // A damaged slot may still have text; both are shown, as "< [damaged] text".
    if (side.damaged) line += " [damaged]";
    if (!text.empty()) line += " " + text;
    return line;
  }
  static void Put(const nlohmann::ordered_json& line) {
    // An indent of -1 keeps the object on one line. The replace handler writes U+FFFD for bytes
    // that are not valid UTF-8, which a file name may hold; the default handler would throw.
    std::printf("%s\n", line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  }
  bool json_;
  bool differs_ = false;
};

struct DiffOptions {
  std::string a, b, format = "text", passphraseFd;
};

int Diff(const DiffOptions& options) {
  const backup::PassphraseSource source = backup::PassphraseFrom(options.passphraseFd);
  // libsodium must be initialised before its other functions are used, so this comes before either
  // side is loaded.
  if (!backup::InitCrypto()) {
    std::fprintf(stderr, "logbook-tool diff: libsodium cannot start\n");
    return 2;
  }
  backup::KeyFromPassphrase key(source);
  tool::Result<Side> a = LoadSide(options.a, key);
  // When A fails, B is not opened and takes a copy of A's failure. The loop below returns at the
  // first failure, so it is told once.
  tool::Result<Side> b = a.ok() ? LoadSide(options.b, key) : a;
  for (const tool::Result<Side>* side : {&a, &b})
    if (!side->ok()) {
      std::fprintf(stderr, "logbook-tool diff: %s\n", side->message().c_str());
      return 2;
    }
  Side& sideA = a.value();
  Side& sideB = b.value();
  Report report(options.format == "json");
  if (sideA.single && sideB.single) {
    // Two single files are compared whatever their names say. The label is A's month, else B's,
    // else A's file name.
    const std::string name = !sideA.singleName.empty() ? sideA.singleName : sideB.singleName;
    report.Month(name.empty() ? tool::BaseName(sideA.path) : name, sideA.singleBytes, sideB.singleBytes);
  } else {
    // A single month against many is that month against its namesake there.
    for (Side* side : {&sideA, &sideB}) {
      if (!side->single) continue;
      if (side->singleName.empty()) {
        std::fprintf(stderr, "logbook-tool diff: %s: the name tells no month to compare it with\n", side->path.c_str());
        return 2;
      }
      // From here the lone month is handled like a folder of one. At most one side is single in
      // this branch.
      side->months[side->singleName] = std::move(side->singleBytes);
      Side& other = side == &sideA ? sideB : sideA;
      // Drops the other side's remaining months, which would otherwise each be reported as held by
      // one side only. JAN2026.DTA against a folder of twelve months leaves January; if the folder
      // lacks it, nothing is left and January is "only in" the file's side.
      for (auto it = other.months.begin(); it != other.months.end();)
        it = it->first == side->singleName ? std::next(it) : other.months.erase(it);
    }
    std::set<std::string> names;
    for (const Side* side : {&sideA, &sideB})
      for (const auto& [name, bytes] : side->months) names.insert(name);
    // Calendar order, as the log book lists months.
    std::vector<std::string> ordered(names.begin(), names.end());
    std::sort(ordered.begin(), ordered.end(),
              [](const std::string& x, const std::string& y) { return monthlog::ListedBefore(x, y); });
    for (const std::string& name : ordered) {
      const auto inA = sideA.months.find(name), inB = sideB.months.find(name);
      // Each name came from at least one side, so one missing from B must be in A.
      if (inB == sideB.months.end())
        report.OnlyIn(name, "a");
      else if (inA == sideA.months.end())
        report.OnlyIn(name, "b");
      else
        report.Month(name, inA->second, inB->second);
    }
  }
  // Output is buffered, so a full disk may show only at the flush. Without this check a lost
  // report would still end with status 0 or 1.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "logbook-tool diff: cannot write the standard output\n");
    return 2;
  }
  return report.differs() ? 1 : 0;
}

std::function<int()> DefineDiff(CLI::App& app) {
  // Shared with the returned function, because CLI11 writes into these fields after DefineDiff has
  // returned.
  auto options = std::make_shared<DiffOptions>();
  app.add_option("A", options->a, "a month file, a folder of month files or a backup archive")->required();
  app.add_option("B", options->b, "the same")->required();
  // Other values are refused during parsing, so Diff need only test for "json".
  app.add_option("--format", options->format, "text (the default) or json")
      ->type_name("text|json")
      ->check(CLI::IsMember({"text", "json"}));
  backup::AddPassphraseFd(app, options->passphraseFd);
  app.footer(kDetails);
  return [options] { return Diff(*options); };
}

const tool::Registration kRegistration("diff", "show the slots in which two copies of the diary differ", DefineDiff);

}  // namespace
