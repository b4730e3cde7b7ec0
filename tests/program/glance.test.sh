#!/usr/bin/env bash
# Our additions on the real binary in headless mode, on both displays: --month at
# start-up, and the key scripts that reach each new screen (the calendar page, the
# search question, a found day, the box when nothing more is found, today's day form).
# Each screen must be taken and differ from the one before it.
# Usage: glance.test.sh LOGBOOK_BINARY BUILD_DIR
set -u
bin=$(realpath "$1")
data=$(realpath "$2")/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# day_record TEXT: one day whose first slot holds TEXT (ASCII), the other nine empty.
day_record() {
  printf "\\$(printf '%03o' ${#1})%s" "$1"
  head -c $((130 - ${#1} + 9 * 131)) /dev/zero
}
empty_days() { head -c $(($1 * 1310)) /dev/zero; }

# run NAME EXPECTED_CODE KEYS [VAR=VALUE...] -- ARGS...: in $work/NAME, with the folder
# of month files every case starts from.
run() {
  local name=$1 expected=$2 keys=$3; shift 3
  local env=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do env+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  local dir="$work/$name"
  mkdir -p "$dir/shots"
  { empty_days 2; day_record "Meeting A"; empty_days 28; } >"$dir/JAN2024.DTA"
  { empty_days 9; day_record "at the MEETING"; empty_days 19; } >"$dir/FEB2024.DTA"
  printf '%s' "$keys" >"$dir/keys.txt"
  (cd "$dir" && env -u LOGBOOK_FAULTS -u LOGBOOK_DISK_FREE LOGBOOK_VIDEO=headless LOGBOOK_DATA_DIR="$data" \
      LOGBOOK_KEYS=keys.txt LOGBOOK_SHOTS=shots LOGBOOK_CLOCK="2024-01-15 10:00:00" LOGBOOK_SOUND_LOG=sound.log \
      "${env[@]}" "$bin" "$@" >out.txt 2>err.txt)
  local code=$?
  [ "$code" -eq "$expected" ] || { fail "$name: exit code $code, expected $expected"; cat "$dir/err.txt"; }
}
# differ NAME SHOT...: every shot exists and differs from the one before it.
differ() {
  local name=$1; shift
  local previous=""
  for shot in "$@"; do
    [ -s "$work/$name/shots/$shot.png" ] || { fail "$name: no $shot.png"; continue; }
    [ -n "$previous" ] && cmp -s "$work/$name/shots/$previous.png" "$work/$name/shots/$shot.png" &&
      fail "$name: $shot looks like $previous"
    previous=$shot
  done
}

# --month takes a month code and year, or "this"; anything else is refused before start.
for bad in "--month" "--month jan24" "--month=JAN2024x" "--month 2024JAN" "--month thisx"; do
  # shellcheck disable=SC2086
  run bad_month 2 "" -- $bad
  grep -q -- "--month" "$work/bad_month/err.txt" || fail "'$bad': no message"
done

# --month this opens (here: creates) the current month as the chooser would, and the
# tune number is read as before, wherever the option stands.
leave='<wait 20000><Esc><Esc>'
run month_this 0 "$leave" -- --month this
[ "$(stat -c %s "$work/month_this/JAN2024.DTA" 2>/dev/null)" = 40610 ] || fail "month_this: JAN2024.DTA changed"
run month_new 0 "$leave" -- --month mar2024
[ "$(stat -c %s "$work/month_new/MAR2024.DTA" 2>/dev/null)" = 40610 ] || fail "month_new: MAR2024.DTA not made"
slow='<wait 40000><Esc><Esc>'
run tune_plain 0 "$slow" -- 1
run tune_after 0 "$slow" -- --month this 1
run tune_before 0 "$slow" -- 1 --month=this
run tune_none 0 "$slow" -- --month this
cmp -s "$work/tune_plain/sound.log" "$work/tune_after/sound.log" || fail "the number after --month is not the tune's"
cmp -s "$work/tune_plain/sound.log" "$work/tune_before/sound.log" || fail "the number before --month is not the tune's"
cmp -s "$work/tune_plain/sound.log" "$work/tune_none/sound.log" && fail "the tune does not depend on the number"

# The new screens, reached by keys alone, on both displays. These scripts are the ones
# the golden pictures take.
to_browser='<wait 20000><Right><Enter>'
for adapter in vga herc; do
  run "calendar_$adapter" 0 "$to_browser<shot browser><F3><shot calendar><Right><Down><shot calendar-moved><PgDn><shot calendar-next><Enter><shot browser-chosen><Esc><Enter><Esc><Esc>" \
      LOGBOOK_ADAPTER=$adapter -- --month jan2024
  differ "calendar_$adapter" browser calendar calendar-moved calendar-next browser-chosen

  run "search_$adapter" 0 "$to_browser<shot browser><F4><shot search-ask>\`meeting<Enter><shot search-found><Ctrl+F><shot search-next><F4><shot search-none><Enter><Esc><Enter><Esc><Esc>" \
      LOGBOOK_ADAPTER=$adapter -- --month jan2024
  differ "search_$adapter" browser search-ask search-found search-next search-none

  run "today_$adapter" 0 "$to_browser<shot browser><F2><shot browser-today><Esc><Enter><Left><Enter><shot day-prompt><F2><shot day-today><Enter>0<Enter><Esc><Esc>" \
      LOGBOOK_ADAPTER=$adapter -- --month jan2024
  differ "today_$adapter" browser browser-today day-prompt day-today
done
# Browsing, the calendar and the search write no month file.
for name in calendar_vga calendar_herc search_vga search_herc; do
  { empty_days 2; day_record "Meeting A"; empty_days 28; } | cmp -s - "$work/$name/JAN2024.DTA" || fail "$name: JAN2024 changed"
  { empty_days 9; day_record "at the MEETING"; empty_days 19; } | cmp -s - "$work/$name/FEB2024.DTA" ||
    fail "$name: FEB2024 changed"
done

[ "$failures" -eq 0 ] && echo "the month option and the new screens work on both displays" || exit 1
