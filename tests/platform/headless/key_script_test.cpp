/*
 * Runs small key scripts through ParseKeyScript and checks both outcomes: the exact list of items
 * for a good script, and the exact message of the ScriptError for a bad one. The items keep script
 * order, so key strokes, waits and shots can be mixed in one text. The name passed beside the
 * script serves as the file name at the head of an error message.
 */
#include "platform/headless/key_script.h"

#include <gtest/gtest.h>

namespace platform::headless {
namespace {

using Kind = ScriptItem::Kind;

// Builds the expected key item; the wait time stays 0 and the shot name empty, since a key uses
// neither. A key without a character has ascii 0 and is told apart by its scan code alone.
ScriptItem Key(std::uint8_t ascii, std::uint8_t scan) { return {Kind::Key, {ascii, scan}, 0, {}}; }

// Shift changes the character but not the scan code: '/' and '?' both give 0x35. Function keys
// differ: F1 is 0x3B and Shift+F1 is 0x54. Ctrl with a letter gives its place in the alphabet, so
// Ctrl+C is 3, while Alt+X gives 0 with the scan code of x.
TEST(KeyScript, KeysAsTheBiosGivesThem) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<ScriptItem> items;
  } cases[] = {
      {"letters and digits", "aZ7", {Key('a', 0x1E), Key('Z', 0x2C), Key('7', 0x08)}},
      {"shifted punctuation",
       "!@:\"?~|{",
       {Key('!', 0x02), Key('@', 0x03), Key(':', 0x27), Key('"', 0x28), Key('?', 0x35), Key('~', 0x29), Key('|', 0x2B),
        Key('{', 0x1A)}},
      {"plain punctuation",
       "`-=[]\\;',./",
       {Key('`', 0x29), Key('-', 0x0C), Key('=', 0x0D), Key('[', 0x1A), Key(']', 0x1B), Key('\\', 0x2B), Key(';', 0x27),
        Key('\'', 0x28), Key(',', 0x33), Key('.', 0x34), Key('/', 0x35)}},
      {"space and <<", " <<", {Key(' ', 0x39), Key('<', 0x33)}},
      {"line breaks are no keys", "a\r\nb\n", {Key('a', 0x1E), Key('b', 0x30)}},
      {"control keys",
       "<Enter><Esc><Backspace><Tab><Space>",
       {Key(13, 0x1C), Key(27, 0x01), Key(8, 0x0E), Key(9, 0x0F), Key(32, 0x39)}},
      {"function keys", "<F1><F10>", {Key(0, 0x3B), Key(0, 0x44)}},
      {"shifted function keys", "<Shift+F1><shift+f4><Shift+F10>", {Key(0, 0x54), Key(0, 0x57), Key(0, 0x5D)}},
      {"cursor keys",
       "<Up><Down><Left><Right><Home><End><PgUp><PgDn><Ins><Del>",
       {Key(0, 0x48), Key(0, 0x50), Key(0, 0x4B), Key(0, 0x4D), Key(0, 0x47), Key(0, 0x4F), Key(0, 0x49), Key(0, 0x51),
        Key(0, 0x52), Key(0, 0x53)}},
      {"keypad with Num Lock", "<KP0><KP5><KP9>", {Key('0', 0x52), Key('5', 0x4C), Key('9', 0x49)}},
      {"ctrl and alt letters", "<Ctrl+C><Ctrl+a><Alt+X>", {Key(3, 0x2E), Key(1, 0x1E), Key(0, 0x2D)}},
      {"ctrl-break", "<CtrlBreak>", {Key(0, 0)}},
      {"names in any case", "<enter><f1>", {Key(13, 0x1C), Key(0, 0x3B)}},
      {"a day's wait", "<wait 86400000>", {{Kind::Wait, {}, 86400000, {}}}},
      {"wait and shot",
       "<wait 250><shot menu-1>x",
       {{Kind::Wait, {}, 250, {}}, {Kind::Shot, {}, 0, "menu-1"}, Key('x', 0x2D)}},
      {"byte-order mark", "\xEF\xBB\xBFq", {Key('q', 0x10)}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseKeyScript(c.script, "s"), c.items) << c.name;
}

TEST(KeyScript, ErrorsNameTheLineAndTheToken) {
  struct Case {
    const char* script;
    const char* expected;
  } cases[] = {
      {"ab\n<Enter>\nx<Foo>y", "keys.txt:3: unknown key name: \"<Foo>\""},
      {"<Ctrl+1>", "keys.txt:1: unknown key name: \"<Ctrl+1>\""},
      {"<F11>", "keys.txt:1: unknown key name: \"<F11>\""},
      {"<Shift+F11>", "keys.txt:1: unknown key name: \"<Shift+F11>\""},
      {"<Shift+F0>", "keys.txt:1: unknown key name: \"<Shift+F0>\""},
      {"\n<wait x>", "keys.txt:2: <wait MS> takes a whole number of milliseconds: \"<wait x>\""},
      {"<wait -5>", "keys.txt:1: <wait MS> takes a whole number of milliseconds: \"<wait -5>\""},
      {"<wait 86400001>", "keys.txt:1: <wait MS> waits at most a day (86400000 ms): \"<wait 86400001>\""},
      {"<wait 4294967295>", "keys.txt:1: <wait MS> waits at most a day (86400000 ms): \"<wait 4294967295>\""},
      {"<wait 4294967296>", "keys.txt:1: <wait MS> takes a whole number of milliseconds: \"<wait 4294967296>\""},
      {"<shot ../up>", "keys.txt:1: <shot NAME> takes a name of letters, digits, '-', '_' and '.': \"<shot ../up>\""},
      {"a<Enter\nb>", "keys.txt:1: a \"<\" without its \">\" (type \"<<\" for the key \"<\"): \"<Enter\""},
      {"ok\n\xE0\xB8\x81", "keys.txt:2: a character that is no key of a US keyboard: \"\xE0\xB8\x81\""},
      {"a\tb", "keys.txt:1: a character that is no key of a US keyboard: \"\t\""},
  };
  for (const auto& c : cases) {
    try {
      ParseKeyScript(c.script, "keys.txt");
      // Reached only if the parser did not throw; the failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << c.script << " was accepted";
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
  }
}

}  // namespace
}  // namespace platform::headless
