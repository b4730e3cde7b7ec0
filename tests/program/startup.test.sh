#!/usr/bin/env bash
# The ways a run starts and ends, on the real binary in headless mode (each run given
# 20 s, so that one that hangs fails rather than stops the test).
# Usage: startup.test.sh LOGBOOK_BINARY BUILD_DIR
set -u
bin=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# run NAME EXPECTED_CODE [VAR=VALUE...] -- ARGS...: runs the program in a fresh directory
# $work/NAME holding what setup_NAME put there; stderr goes to $work/NAME.err.
run() {
  local name=$1 expected=$2; shift 2
  local env=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do env+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  (cd "$work/$name" && env -u LOGBOOK_DATA_DIR LOGBOOK_VIDEO=headless LOGBOOK_DATA_DIR="$work/empty" \
      LOGBOOK_CLOCK="2024-01-15 10:00:00" "${env[@]}" timeout -s KILL 20 "$bin" "$@" >"$work/$name.out" 2>"$work/$name.err")
  local code=$?
  if [ "$code" -ne "$expected" ]; then
    echo "FAIL $name: exit code $code, expected $expected"; cat "$work/$name.err"
    failures=$((failures + 1))
  fi
}
expect_in() {  # NAME FILE TEXT
  if ! grep -qF -- "$3" "$work/$1.$2"; then
    echo "FAIL $1: \"$3\" not in its std$2:"; cat "$work/$1.$2"
    failures=$((failures + 1))
  fi
}
dir() { mkdir -p "$work/$1"; }
title() { head -c "$2" /dev/zero >"$work/$1/TITLE6.FIG"; }
keys() { printf '%s' "$2" >"$work/$1/keys.txt"; }
mkdir -p "$work/empty"

dir help; run help 0 -- --help; expect_in help out "LOGBOOK_PRINTER"; expect_in help out "NUMBER"
dir version; run version 0 -- --version; expect_in version out "logbook "

dir adapter; run adapter 2 LOGBOOK_ADAPTER=cga; expect_in adapter err "LOGBOOK_ADAPTER"
expect_in adapter err "vga or herc"

dir badkey; title badkey 13950; keys badkey $'ab\n<Enterr>'
run badkey 2 LOGBOOK_KEYS=keys.txt; expect_in badkey err "keys.txt:2: unknown key name: \"<Enterr>\""

# A key script that is no regular file of a sensible size is refused at once with one
# line and exit 2: a device read without end, a FIFO with no writer, a directory.
dir oddkeys; title oddkeys 13950; mkfifo "$work/oddkeys/fifo"; mkdir "$work/oddkeys/folder"
head -c $((4 * 1024 * 1024 + 1)) /dev/zero | tr '\0' x >"$work/oddkeys/huge.txt"
for script in /dev/zero fifo folder huge.txt gone.txt; do
  run oddkeys 2 LOGBOOK_KEYS=$script
  [ "$(wc -l <"$work/oddkeys.err")" = 1 ] && expect_in oddkeys err "LOGBOOK_KEYS: the key script $script" ||
    { echo "FAIL oddkeys: LOGBOOK_KEYS=$script said:"; cat "$work/oddkeys.err"; failures=$((failures + 1)); }
done
# Just within the bound is a script like any other.
head -c $((4 * 1024 * 1024 - 11)) /dev/zero | tr '\0' '\n' >"$work/oddkeys/large.txt"; printf "x<Esc><Esc>" >>"$work/oddkeys/large.txt"
run oddkeys 0 LOGBOOK_KEYS=large.txt

dir missing; run missing 2; expect_in missing err "Runtime error 2"; expect_in missing err "TITLE6.FIG"

for size in 13949 13951; do
  dir "short$size"; title "short$size" "$size"; keys "short$size" "x<Esc><Enter>"
  run "short$size" 0 LOGBOOK_KEYS=keys.txt  # only Enter closes the notice, and the run ends
done

# The right size reaches the menu, which reads a key: none left ends the script run.
dir menu_end; title menu_end 13950; run menu_end 3 LOGBOOK_SHOTS=shots
expect_in menu_end err "key script ended"
[ -s "$work/menu_end/shots/final.png" ] || { echo "FAIL menu_end: no final.png"; failures=$((failures + 1)); }

# x stops the tune and is dropped; Esc in the menu asks, Esc at the question ends.
dir menu_key; title menu_key 13950; keys menu_key "x<Esc><Esc>"; run menu_key 0 LOGBOOK_KEYS=keys.txt -- 3

[ "$failures" -eq 0 ] && echo "all start-up paths behave" || exit 1
