#!/usr/bin/env bash
# The main menu on the real binary in headless mode, in both adapters: the tune at the
# first display, a move, the exit question with Esc, back with Enter, the end with Esc Esc.
# Usage: menu.test.sh LOGBOOK_BINARY BUILD_DIR
set -u
bin=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# The wait lets the tune (about ten seconds) play out before the first key.
keys='<wait 20000><Right><shot moved><Esc><shot question><Enter><shot back><Esc><Esc>'

for adapter in vga herc; do
  dir="$work/$adapter"
  mkdir -p "$dir/shots"
  head -c 13950 /dev/zero >"$dir/TITLE6.FIG"
  printf '%s' "$keys" >"$dir/keys.txt"
  (cd "$dir" && env -u LOGBOOK_DATA_DIR LOGBOOK_VIDEO=headless LOGBOOK_ADAPTER=$adapter LOGBOOK_KEYS=keys.txt \
      LOGBOOK_SHOTS=shots LOGBOOK_SOUND_LOG=sound.log LOGBOOK_CLOCK="2024-01-15 10:00:00" \
      "$bin" >out.txt 2>err.txt)
  code=$?
  [ "$code" -eq 0 ] || { fail "$adapter: exit code $code"; cat "$dir/err.txt"; }

  for shot in moved question back; do
    [ -s "$dir/shots/$shot.png" ] || fail "$adapter: no $shot.png"
  done
  # Enter at the question brings back the menu exactly as it was left, highlight and all.
  cmp -s "$dir/shots/moved.png" "$dir/shots/back.png" || fail "$adapter: the menu came back changed"
  cmp -s "$dir/shots/moved.png" "$dir/shots/question.png" && fail "$adapter: Esc showed no question"

  # The tune plays before the first key only; later there are just the boxes' 440 Hz beeps
  # (two exit questions and the closing screen).
  awk '$1 < 20000 { tune++ } $1 >= 20000 { if ($2 == 440) beeps++; else other++ }
       END { exit !(tune > 30 && beeps == 3 && other == 0) }' "$dir/sound.log" ||
    { fail "$adapter: sound log"; cat "$dir/sound.log"; }
done

[ "$failures" -eq 0 ] && echo "the menu runs, asks and ends" || exit 1
