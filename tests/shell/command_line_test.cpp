/*
 * Checks how a command-line argument becomes a number and how that number becomes the tune's
 * slowness. Leading blanks, a sign and a $ for hexadecimal are accepted, but any character left
 * over makes the whole argument 0.
 */
#include <gtest/gtest.h>

#include "shell/program.h"

namespace shell {
namespace {

TEST(CommandLineNumber, ReadAsTheRunTimeReadsANumber) {
  struct Case {
    const char* argument;
    // Held at the 16-bit limits instead of wrapping: $FFFF gives 32767, not -1.
    std::int16_t number;
    // The number plus one, kept within 1 to 7: 3 gives 4, 25 gives 7 and -3 gives 1.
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

}  // namespace
}  // namespace shell
