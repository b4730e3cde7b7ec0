/*
 * Checks how LOGBOOK_ settings become a Config, using a made-up environment in place of the real
 * one. The parsing tests hand a map of names and values to one helper, which gives ParseConfig a
 * lookup into that map, and then compare the fields of the result. Refused values go through the
 * same helper in a table, where the text of the ConfigError is what is checked. The last test
 * calls ParseClockSetting directly, to look at the date parts and the weekday it works out.
 */
#include "platform/config.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

namespace platform {
namespace {

// A name that is not in the map gives null, which keeps an unset variable apart from one set to an
// empty string. The pointers handed out belong to the strings in env, and a braced argument is
// gone once the calling statement ends, so a Config that kept such a pointer would dangle in the
// checks that follow.
Config Parse(const std::map<std::string, std::string>& env) {
  return ParseConfig([&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

TEST(Config, NothingSetGivesTheDefaults) {
  Config c = Parse({});
  EXPECT_EQ(c.video, VideoKind::Sdl);
  EXPECT_EQ(c.adapter, Adapter::Vga);
  EXPECT_EQ(c.shotsDir, ".");
  EXPECT_EQ(c.printer.kind, PrinterKind::Directory);
  EXPECT_EQ(c.printer.target, "PRINTOUT");
  // These settings have no default value; the chain asks whether each is present, not what it
  // holds, so a disk limit of 0 would count as set.
  EXPECT_FALSE(c.keysPath || c.clockStart || c.soundLogPath || c.tracePresentPath || c.backupDir || c.dataDir ||
               c.diskFreeBytes);
  EXPECT_TRUE(c.faults.empty());
  EXPECT_FALSE(c.aspect4x3);
  EXPECT_TRUE(c.drawText);
}

TEST(Config, GoodValues) {
  Config c = Parse({{"LOGBOOK_VIDEO", "headless"},
                    {"LOGBOOK_ADAPTER", "herc"},
                    {"LOGBOOK_KEYS", "k.txt"},
                    {"LOGBOOK_SHOTS", "shots"},
                    {"LOGBOOK_CLOCK", "2024-02-29 23:59:59"},
                    {"LOGBOOK_SOUND_LOG", "s.log"},
                    {"LOGBOOK_TRACE_PRESENT", "t.log"},
                    {"LOGBOOK_BACKUP_DIR", "/b"},
                    {"LOGBOOK_DATA_DIR", "/d"},
                    {"LOGBOOK_DISK_FREE", "123456"},
                    {"LOGBOOK_ASPECT", "4:3"},
                    {"LOGBOOK_TEXT", "off"}});
  EXPECT_EQ(c.video, VideoKind::Headless);
  EXPECT_EQ(c.adapter, Adapter::Hercules);
  EXPECT_EQ(*c.keysPath, "k.txt");
  EXPECT_EQ(c.shotsDir, "shots");
  EXPECT_EQ(*c.clockStart, "2024-02-29 23:59:59");
  EXPECT_EQ(*c.soundLogPath, "s.log");
  EXPECT_EQ(*c.tracePresentPath, "t.log");
  EXPECT_EQ(*c.backupDir, "/b");
  EXPECT_EQ(*c.dataDir, "/d");
  EXPECT_EQ(*c.diskFreeBytes, 123456);
  EXPECT_TRUE(c.aspect4x3);
  EXPECT_FALSE(c.drawText);
}

TEST(Config, PrinterSettings) {
  // What follows the first colon is the target, so "lp:office" gives "office", while a plain "lp"
  // is accepted with an empty target.
  struct Case {
    const char* value;
    PrinterKind kind;
    const char* target;
  } cases[] = {
      {"dir:out/prints", PrinterKind::Directory, "out/prints"},
      {"file:/tmp/p.prn", PrinterKind::File, "/tmp/p.prn"},
      {"lp", PrinterKind::Lp, ""},
      {"lp:office", PrinterKind::Lp, "office"},
      {"offline", PrinterKind::Offline, ""},
      {"nopaper", PrinterKind::NoPaper, ""},
  };
  for (const auto& c : cases) {
    Config config = Parse({{"LOGBOOK_PRINTER", c.value}});
    EXPECT_EQ(config.printer.kind, c.kind) << c.value;
    EXPECT_EQ(config.printer.target, c.target) << c.value;
  }
}

TEST(Config, FaultRules) {
  // Commas separate the rules, and *COUNT and @FIRST may each be left out. In close:X=ENOSPC*1@7
  // the seventh close of X is the one to fail; read:Y=EIO@3 gives no count and gets 1.
  Config c =
      Parse({{"LOGBOOK_FAULTS", "write:JAN2024.DTA=EROFS*2,open:dummy.fil=ENOMEDIUM,close:X=ENOSPC*1@7,read:Y=EIO@3"}});
  // Has to stop the test on a mismatch, because the lines below index up to element 3.
  ASSERT_EQ(c.faults.size(), 4u);
  EXPECT_EQ(c.faults[0].op, FileOp::Write);
  EXPECT_EQ(c.faults[0].name, "JAN2024.DTA");
  EXPECT_EQ(c.faults[0].errorNumber, EROFS);
  EXPECT_EQ(c.faults[0].count, 2);
  EXPECT_EQ(c.faults[0].first, 1);
  EXPECT_EQ(c.faults[1].op, FileOp::Open);
  EXPECT_EQ(c.faults[1].errorNumber, ENOMEDIUM);
  EXPECT_EQ(c.faults[1].count, 1);
  EXPECT_EQ(c.faults[2].op, FileOp::Close);
  EXPECT_EQ(c.faults[2].errorNumber, ENOSPC);
  EXPECT_EQ(c.faults[2].count, 1);
  EXPECT_EQ(c.faults[2].first, 7);
  EXPECT_EQ(c.faults[3].errorNumber, EIO);
  EXPECT_EQ(c.faults[3].count, 1);
  EXPECT_EQ(c.faults[3].first, 3);
}

TEST(Config, BadValuesNameTheVariableAndWhatItTakes) {
  // The near misses matter most here: "VGA" shows that values are matched with case, hour 24 is
  // one past the last, and "2024-1-01" lacks a digit. In the fault rules a count or first of 0, an
  // empty name, a trailing comma and @FIRST placed before *COUNT are all refused.
  struct Case {
    const char* variable;
    const char* value;
    const char* accepts;  // part of the message
  } cases[] = {
      {"LOGBOOK_VIDEO", "window", "sdl or headless"},
      {"LOGBOOK_ADAPTER", "cga", "vga or herc"},
      {"LOGBOOK_ADAPTER", "VGA", "vga or herc"},
      {"LOGBOOK_CLOCK", "2024-02-30 10:00:00", "YYYY-MM-DD HH:MM:SS"},
      {"LOGBOOK_CLOCK", "2024-01-01 24:00:00", "YYYY-MM-DD HH:MM:SS"},
      {"LOGBOOK_CLOCK", "2024-1-01 10:00:00", "YYYY-MM-DD HH:MM:SS"},
      {"LOGBOOK_PRINTER", "dir:", "dir:PATH"},
      {"LOGBOOK_PRINTER", "usb", "dir:PATH"},
      {"LOGBOOK_DISK_FREE", "-1", "whole number of bytes"},
      {"LOGBOOK_DISK_FREE", "10k", "whole number of bytes"},
      {"LOGBOOK_ASPECT", "16:9", "square or 4:3"},
      {"LOGBOOK_TEXT", "no", "on or off"},
      {"LOGBOOK_FAULTS", "delete:A=EIO", "OP:NAME=ERRNO*COUNT"},
      {"LOGBOOK_FAULTS", "read:A=EWHAT", "OP:NAME=ERRNO*COUNT"},
      {"LOGBOOK_FAULTS", "read:=EIO", "OP:NAME=ERRNO*COUNT"},
      {"LOGBOOK_FAULTS", "read:A=EIO*0", "OP:NAME=ERRNO*COUNT"},
      {"LOGBOOK_FAULTS", "read:A=EIO,", "OP:NAME=ERRNO*COUNT"},
      {"LOGBOOK_FAULTS", "readA", "OP:NAME=ERRNO*COUNT"},
      {"LOGBOOK_FAULTS", "read:A=EIO@0", "@FIRST"},
      {"LOGBOOK_FAULTS", "read:A=EIO*2@", "@FIRST"},
      {"LOGBOOK_FAULTS", "read:A=EIO@3*2", "@FIRST"},
  };
  for (const auto& c : cases) {
    try {
      Parse({{c.variable, c.value}});
      // Reached only when Parse returns normally. The failure is recorded without leaving the
      // loop, so the remaining rows are still tried.
      ADD_FAILURE() << c.variable << "=" << c.value << " was accepted";
    } catch (const ConfigError& e) {
      std::string message = e.what();
      EXPECT_NE(message.find(c.variable), std::string::npos) << message;
      EXPECT_NE(message.find(c.value), std::string::npos) << message;
      EXPECT_NE(message.find(c.accepts), std::string::npos) << message;
    }
  }
}

TEST(Config, ClockSettingGivesTheWeekday) {
  auto t = ParseClockSetting("2024-01-15 10:20:30");  // a Monday
  // The result is dereferenced next, so an empty one must end the test here.
  ASSERT_TRUE(t);
  EXPECT_EQ(t->weekday, 1);
  EXPECT_EQ(t->minute, 20);
  // 2000 divides by 400 and is a leap year, and its 29 February was a Tuesday, hence 2. 1900
  // divides by 100 but not by 400, so the same day does not exist there and the setting is
  // refused.
  EXPECT_EQ(ParseClockSetting("2000-02-29 00:00:00")->weekday, 2);
  EXPECT_FALSE(ParseClockSetting("1900-02-29 00:00:00"));
}

}  // namespace
}  // namespace platform
