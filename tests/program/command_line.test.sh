#!/usr/bin/env bash
# The command lines of the three programs: --help and --version wherever they stand,
# unknown options and bad --month values refused with status 2 in one form (what is
# wrong, the usage line, where to read more) before anything is made; and the launcher's
# run-time error report shown on the desktop as well as on stderr.
# Usage: command_line.test.sh LOGBOOK_BINARY BUILD_DIR
set -u
build=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

bin=$work/bin
mkdir -p "$bin"
cp "$source_dir/assets/logbook-launch" "$bin/"
ln -s "$build/logbook" "$bin/logbook"
ln -s "$build/logbook-tool" "$bin/logbook-tool"

# PROGRAM EXPECTED_CODE STDOUT_TEXT STDERR_TEXT ARGS...: run in an empty folder with an
# empty HOME, which must stay empty (nothing made before the words are read).
check() {
  local program=$1 expected=$2 out=$3 err=$4; shift 4
  local run=$work/run
  rm -rf "$run"; mkdir -p "$run/home"
  (cd "$run" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$run/home" LOGBOOK_VIDEO=headless \
     LOGBOOK_DATA_DIR="$build/data" timeout -s KILL 20 "$bin/$program" "$@" >"$work/out" 2>"$work/err")
  local code=$? what="$program $*"
  [ "$code" = "$expected" ] || fail "$what: exit code $code, expected $expected: $(cat "$work/err")"
  [ -z "$out" ] && [ -s "$work/out" ] && fail "$what: wrote to stdout: $(cat "$work/out")"
  [ -n "$out" ] && ! grep -qF -- "$out" "$work/out" && fail "$what: \"$out\" not in stdout: $(cat "$work/out")"
  if [ -n "$err" ]; then
    grep -qF -- "$err" "$work/err" || fail "$what: \"$err\" not in stderr: $(cat "$work/err")"
    # A usage error is three lines, never the whole help.
    [ "$(wc -l <"$work/err")" = 3 ] && [ "$(sed -n 2p "$work/err")" != "${err#*: }" ] &&
      grep -q "^usage: $program" "$work/err" && grep -qx "Try '$program.*--help' for more." "$work/err" ||
      fail "$what: not the usage error's form: $(cat "$work/err")"
  else
    [ -s "$work/err" ] && fail "$what: wrote to stderr: $(cat "$work/err")"
  fi
  [ -z "$(ls -A "$run/home")" ] && [ "$(ls -A "$run")" = home ] || fail "$what: made $(cd "$run" && find . -mindepth 1)"
}

#     program        code stdout                 stderr                                 words
check logbook        0    "usage: logbook "      ""                                     --help
check logbook        0    "usage: logbook "      ""                                     --month this --help
check logbook        0    "usage: logbook "      ""                                     3 -h
check logbook        0    "logbook 0."           ""                                     abc --version
check logbook        0    "usage: logbook "      ""                                     --bogus --help
check logbook        2    ""                     "logbook: unknown option --bogus"     --bogus
check logbook        2    ""                     "logbook: unknown option --bogus"     3 --bogus
check logbook        2    ""                     'not "XYZ2026"'                       --month XYZ2026
check logbook        2    ""                     'not "jan26"'                         --month=jan26
check logbook        2    ""                     "--month needs"                        --month
check logbook-launch 0    "usage: logbook-launch" ""                                    --help
check logbook-launch 0    "usage: logbook-launch" ""                                    --month this 2 --help
check logbook-launch 0    "logbook-launch 0."    ""                                     -3 --version
check logbook-launch 2    ""                     "logbook-launch: unknown option --bogus" --bogus
check logbook-launch 2    ""                     'not "XYZ2026"'                       --month XYZ2026
check logbook-tool   0    "usage: logbook-tool COMMAND" ""                              help
check logbook-tool   0    "usage: logbook-tool search" ""                               help search
check logbook-tool   0    "usage: logbook-tool export" ""                               export A.DTA --help
check logbook-tool   0    "logbook-tool 0."      ""                                     export A.DTA --version
check logbook-tool   0    "usage: logbook-tool COMMAND" ""                              --bogus --help
check logbook-tool   2    ""                     "logbook-tool: no command given"
check logbook-tool   2    ""                     "logbook-tool: unknown option --bogus" --bogus
check logbook-tool   2    ""                     "logbook-tool: unknown command frob"   frob
check logbook-tool   2    ""                     "logbook-tool: unknown command frob"   help frob
check logbook-tool   2    ""                     "logbook-tool search: unknown option --bogus" search x --bogus
check logbook-tool   2    ""                     "logbook-tool export: FILE.DTA is required" export

# The words that are no option reach the tune's number as before: the first one counts,
# whatever options stand before it (4 slows the tune, abc counts as 0). The tune's first
# note lasts longer the slower it is played.
first_note() {
  rm -rf "$work/tune"; mkdir -p "$work/tune"
  printf 'x<Esc><Esc>' >"$work/tune/keys"
  (cd "$work/tune" && LOGBOOK_VIDEO=headless LOGBOOK_DATA_DIR="$build/data" LOGBOOK_KEYS=keys \
     LOGBOOK_CLOCK="2024-01-15 10:00:00" LOGBOOK_SOUND_LOG=sound "$build/logbook" "$@" >/dev/null 2>&1)
  awk '$2 > 0 {print $3; exit}' "$work/tune/sound"
}
plain=$(first_note)
[ -n "$plain" ] || fail "no tune in the sound log"
[ "$(first_note abc)" = "$plain" ] || fail "abc did not count as 0"
[ "$(first_note -3)" = "$plain" ] || fail "-3 did not count as 0"
[ "$(first_note --month JAN2024 4)" = "$(first_note 4)" ] && [ "$(first_note 4)" != "$plain" ] ||
  fail "the number after --month JAN2024 is not the tune's"

# The launcher from the menu: the report of a run-time error also goes to a dialog (zenity
# or kdialog when there is one), else to a notification naming the desktop entry.
home=$work/launch/LogBook
mkdir -p "$home/JAN2024.DTA" "$work/stubs"
for stub in zenity notify-send; do
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/%s.args"\n' "$work" "$stub" >"$work/stubs/$stub"
  chmod +x "$work/stubs/$stub"
done
launch() {
  rm -f "$work"/*.args
  (cd / && env -u DISPLAY PATH="$1:/usr/bin:/bin" LOGBOOK_HOME="$home" LOGBOOK_VIDEO=headless \
     LOGBOOK_DATA_DIR="$build/data" LOGBOOK_CLOCK="2024-01-15 10:00:00" \
     timeout -s KILL 20 "$bin/logbook-launch" >/dev/null 2>"$work/launch.err")
  code=$?
  [ "$code" = 5 ] || fail "the launcher ended with $code, expected 5: $(cat "$work/launch.err")"
  grep -q '^Runtime error 5' "$work/launch.err" || fail "no report on stderr: $(cat "$work/launch.err")"
}
launch "$work/stubs"
grep -q 'Runtime error 5.*JAN2024.DTA' "$work/zenity.args" 2>/dev/null || fail "no dialog with the report"
[ -e "$work/notify-send.args" ] && fail "a notification besides the dialog"
rm "$work/stubs/zenity"
launch "$work/stubs"
grep -qx -- '--hint=string:desktop-entry:logbook' "$work/notify-send.args" 2>/dev/null &&
  grep -q 'Runtime error 5' "$work/notify-send.args" || fail "no notification with the report"
# A run that ends well shows nothing.
rmdir "$home/JAN2024.DTA"
rm -f "$work"/*.args
printf 'x<Esc><Esc>' >"$work/keys"
(cd / && env -u DISPLAY PATH="$work/stubs:/usr/bin:/bin" LOGBOOK_HOME="$home" LOGBOOK_VIDEO=headless \
   LOGBOOK_DATA_DIR="$build/data" LOGBOOK_KEYS="$work/keys" "$bin/logbook-launch" >/dev/null 2>&1) ||
  fail "the launcher's good run failed"
[ -e "$work/notify-send.args" ] && fail "a notification after a good run"

[ "$failures" -eq 0 ] && echo "command lines: all passed"
exit $((failures > 0))
