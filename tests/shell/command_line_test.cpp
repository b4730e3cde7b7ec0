/*
 * Runs the command-line readers over tables of inputs and expected results, with no machine or
 * screen set up. One table feeds the number reader and passes its result on to the tune's
 * slowness. Another builds whole argument lists and checks the action, month and leftover words
 * that come back. The last checks on its own which values the month option accepts.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/program.h"

namespace shell {
namespace {

// Leading blanks, one sign and then a $ for hexadecimal are accepted, but anything after the
// digits, even a blank, makes the whole argument 0. Values out of range stop at the 16-bit limits
// instead of wrapping, so $FFFF gives 32767 and not -1. The slowness is the number plus one, held
// to 1 to 7: 3 gives 4, 25 gives 7 and -3 gives 1.
TEST(CommandLineNumber, ReadAsTheRunTimeReadsANumber) {
  struct Case {
    const char* argument;
    std::int16_t number;
    std::int16_t slowness;
  } cases[] = {
      {"", 0, 1},          {"0", 0, 1},           {"3", 3, 4},         {"6", 6, 7},     {"25", 25, 7},
      {"abc", 0, 1},       {"   5", 5, 6},        {"\t2", 2, 3},       {"+4", 4, 5},    {"-3", -3, 1},
      {"$A", 10, 7},       {"$3", 3, 4},          {"-$2", -2, 1},      {"$", 0, 1},     {"+", 0, 1},
      {"3x", 0, 1},        {"3 ", 0, 1},          {"$G", 0, 1},        {" ", 0, 1},     {"32767", 32767, 7},
      {"99999", 32767, 7}, {"-99999", -32768, 1}, {"$FFFF", 32767, 7}, {"00002", 2, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadCommandLineNumber(c.argument), c.number) << '"' << c.argument << '"';
    EXPECT_EQ(TuneSlownessFor(ReadCommandLineNumber(c.argument)), c.slowness) << '"' << c.argument << '"';
  }
}

// The last --month wins and keeps its letter case. Help and version win even after an unknown
// option, and -- turns everything behind it into plain words.
TEST(CommandLineWords, OptionsAnywhereAndTheOtherWordsInOrder) {
  using Action = Arguments::Action;
  struct Case {
    std::vector<const char*> words;  // after the program's name
    Action action;
    std::optional<std::string> month;
    std::vector<std::string> rest;  // the words left for the tune's number
    // Only a fragment of the message, so its remaining wording can change without breaking a row.
    const char* wrong = "";
  } cases[] = {
      {{}, Action::Run, {}, {}},
      {{"3"}, Action::Run, {}, {"3"}},
      {{"--month", "jan2026", "4"}, Action::Run, "jan2026", {"4"}},
      {{"4", "--month=This"}, Action::Run, "This", {"4"}},
      {{"--month", "JAN2026", "--month", "feb2026"}, Action::Run, "feb2026", {}},
      {{"-3", "abc", "-"}, Action::Run, {}, {"-3", "abc", "-"}},
      {{"--", "--help", "--bogus"}, Action::Run, {}, {"--help", "--bogus"}},
      {{"--month", "this", "--help"}, Action::Help, {}, {}},
      {{"5", "-h"}, Action::Help, {}, {}},
      {{"--bogus", "--version"}, Action::Version, {}, {}},
      {{"--bogus"}, Action::Wrong, {}, {}, "unknown option --bogus"},
      {{"3", "--mnth", "JAN2026"}, Action::Wrong, {}, {}, "unknown option --mnth"},
      {{"--month", "XYZ2026"}, Action::Wrong, {}, {}, "not \"XYZ2026\""},
      {{"--month=JAN26"}, Action::Wrong, {}, {}, "not \"JAN26\""},
      {{"--month"}, Action::Wrong, {}, {}, "--month needs"},
  };
  for (const Case& c : cases) {
    // ReadArguments expects the program's name first and hands it back first in its words, which
    // is why the expected rest starts with it too.
    std::vector<const char*> argv = {"logbook"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    std::string shown;
    for (const char* word : c.words) shown += std::string(word) + " ";
    const Arguments read = ReadArguments(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(read.action, c.action) << shown;
    if (c.action == Action::Wrong) {
      EXPECT_NE(read.wrong.find(c.wrong), std::string::npos) << shown << read.wrong;
      continue;
    }
    // For help and version only the action counts; month and words are not compared.
    if (c.action != Action::Run) continue;
    EXPECT_EQ(read.month, c.month) << shown;
    std::vector<std::string> rest = {"logbook"};
    rest.insert(rest.end(), c.rest.begin(), c.rest.end());
    EXPECT_EQ(read.words, rest) << shown;
  }
}

// A good value is "this" or a three-letter month code with exactly four digits, in upper, lower or
// mixed case.
TEST(CommandLineWords, MonthValuesNameOneOfTheTwelveMonths) {
  for (const char* good : {"this", "THIS", "JAN2026", "dec1999", "Sep0001", "feb2400"})
    EXPECT_TRUE(IsMonthOptionValue(good)) << good;
  for (const char* bad : {"", "XYZ2026", "JAN26", "JAN20266", "JA12026", "JAN202x", "thisx", "2026JAN"})
    EXPECT_FALSE(IsMonthOptionValue(bad)) << bad;
}

}  // namespace
}  // namespace shell
