#!/usr/bin/env bash
# Printers that cannot print, on the real binary in headless mode: lp missing, lp whose
# queue refuses jobs, a folder that cannot be made, a file that cannot be opened. Each
# must end at the not-ready box, exactly as an off-line printer does, in day entry and
# in the browser, with Esc cancelling and nothing lost; and a queue that refuses the
# job after the bytes went out keeps the printout and says so in one line; one that takes
# it names the job by the page's title.
# Usage: printer_destinations.test.sh LOGBOOK_BINARY BUILD_DIR
set -u
bin=$(realpath "$1")
build=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# Create JAN2026, type an entry into day 5, and ask to print it; Esc in the box (alone,
# as a key of its own: the wait). Then
# the browser: Ctrl-P on day 1, Esc in the box, the next day, and out.
type_day='x<Right><Right><Enter>jan2026<Enter><wait 3000><Left><Left><Enter>5<Enter>1'
type_day+='<Space>`Meeting at 10<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Ctrl+C>'
cancelled="$type_day"'5<Enter><Ctrl+P><shot entry-box><Esc><wait 100>0<Enter>'
cancelled+='<Right><Enter><Ctrl+P><shot browser-box><Esc><wait 100><shot browser-next><Esc><Enter><Esc><Esc>'

# run NAME KEYS [VAR=VALUE...]: runs the program in $work/NAME.
run() {
  local name=$1 keys=$2; shift 2
  local dir="$work/$name"
  mkdir -p "$dir/shots"
  printf '%s' "$keys" >"$dir/keys.txt"
  (cd "$dir" && env -u LOGBOOK_FAULTS -u LOGBOOK_DISK_FREE LOGBOOK_VIDEO=headless LOGBOOK_KEYS=keys.txt \
      LOGBOOK_SHOTS=shots LOGBOOK_DATA_DIR="$build/data" LOGBOOK_CLOCK="2026-01-05 09:00:00" "$@" \
      "$bin" >out.txt 2>err.txt)
  echo $? >"$dir/code"
}
# fake NAME PROGRAM BODY: a shell script PROGRAM in $work/NAME-bin.
fake() {
  mkdir -p "$work/$1-bin"
  printf '#!/bin/sh\n%s\n' "$3" >"$work/$1-bin/$2"
  chmod +x "$work/$1-bin/$2"
}

run offline "$cancelled" LOGBOOK_PRINTER=offline
[ "$(cat "$work/offline/code")" = 0 ] || fail "offline: exit code $(cat "$work/offline/code"): $(cat "$work/offline/err.txt")"
for shot in entry-box browser-box browser-next; do
  [ -s "$work/offline/shots/$shot.png" ] || fail "offline: no $shot.png"
done

mkdir -p "$work/lp-missing-bin"
fake lp-failing lp 'echo "lp: Error - Scheduler is not running." >&2; exit 1'
fake lp-failing lpstat 'echo "lpstat: Scheduler is not running." >&2; exit 1'
rows=(
  "lp-missing|lp is not installed|LOGBOOK_PRINTER=lp PATH=$work/lp-missing-bin"
  "lp-failing|Scheduler is not running|LOGBOOK_PRINTER=lp PATH=$work/lp-failing-bin"
  "dir-not-creatable|is not a folder|LOGBOOK_PRINTER=dir:a-file/PRINTOUT"
  "file-not-openable|cannot open|LOGBOOK_PRINTER=file:no-such-folder/lpt1.prn"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name reason settings <<<"$row"
  mkdir -p "$work/$name"
  printf 'x' >"$work/$name/a-file"
  # shellcheck disable=SC2086
  run "$name" "$cancelled" $settings
  dir="$work/$name"
  [ "$(cat "$dir/code")" = 0 ] || fail "$name: exit code $(cat "$dir/code"): $(cat "$dir/err.txt")"
  for shot in entry-box browser-box browser-next; do
    cmp -s "$dir/shots/$shot.png" "$work/offline/shots/$shot.png" ||
      fail "$name: $shot.png is not what an off-line printer shows"
  done
  cmp -s "$dir/JAN2026.DTA" "$work/offline/JAN2026.DTA" || fail "$name: JAN2026.DTA differs from the off-line run"
  # Why, once, on stderr; nothing else.
  [ "$(grep -c '' "$dir/err.txt")" = 1 ] && grep -q "^logbook: the printer is not ready: .*$reason" "$dir/err.txt" ||
    fail "$name: stderr is not the one line saying why: $(cat "$dir/err.txt")"
  [ "$(ls "$dir" | grep -v -e '^shots$' -e '^keys.txt$' -e '^out.txt$' -e '^err.txt$' -e '^code$' -e '^a-file$' | tr '\n' ' ')" = \
    "DUMMY.FIL JAN2026.DTA " ] || fail "$name: left $(ls "$dir" | tr '\n' ' ')"
done

# A queue that says it takes jobs but refuses this one: printed, kept, said; the
# browser goes on to the next day.
fake lp-refusing lp 'echo "lp: The printer or class does not exist." >&2; exit 1'
fake lp-refusing lpstat 'echo "$2 accepting requests since Mon 05 Jan 2026"'
printed="$type_day"'5<Enter><Ctrl+P>0<Enter><Right><Enter><Ctrl+P><shot browser-next><Esc><Enter><Esc><Esc>'
run lp-refusing "$printed" LOGBOOK_PRINTER=lp:office PATH="$work/lp-refusing-bin"
dir="$work/lp-refusing"
[ "$(cat "$dir/code")" = 0 ] || fail "lp-refusing: exit code $(cat "$dir/code"): $(cat "$dir/err.txt")"
cmp -s "$dir/shots/browser-next.png" "$work/offline/shots/browser-next.png" || fail "lp-refusing: the browser did not go on to day 2"
cmp -s "$dir/JAN2026.DTA" "$work/offline/JAN2026.DTA" || fail "lp-refusing: JAN2026.DTA differs from the off-line run"
expected=""
for n in 1 2; do
  expected+="logbook: the printout did not reach the print queue (lp ended with status 1: lp: The printer or class does not exist.); kept in PRINTOUT: printout-000$n.prn, .png, .pdf"$'\n'
done
[ "$(cat "$dir/err.txt")"$'\n' = "$expected" ] || fail "lp-refusing: stderr: $(cat "$dir/err.txt")"
for n in 1 2; do
  [ "$(stat -c %s "$dir/PRINTOUT/printout-000$n.prn" 2>/dev/null)" = $((6 + 41 * 645 + 3 + 3)) ] ||
    fail "lp-refusing: printout $n was not kept whole"
done

# A queue that takes the jobs: each is named by the page's title, not by a temporary
# file, and said on stderr as a printout into a folder is.
fake lp-taking lp 'while [ $# -gt 1 ]; do printf "%s|" "$1"; shift; done >>jobs.txt; echo >>jobs.txt'
fake lp-taking lpstat 'echo "$2 accepting requests since Mon 05 Jan 2026"'
run lp-taking "$printed" LOGBOOK_PRINTER=lp:office PATH="$work/lp-taking-bin:/usr/bin:/bin"
dir="$work/lp-taking"
[ "$(cat "$dir/code")" = 0 ] || fail "lp-taking: exit code $(cat "$dir/code"): $(cat "$dir/err.txt")"
jobs=$(cat "$dir/jobs.txt" 2>/dev/null)
[ "$(grep -c '^-d|office|-t|บันทึกประจำวัน: วันที่ 5 เดือนมกราคม .*2569|$' <<<"$jobs")" = 1 ] &&
  [ "$(grep -c '^-d|office|-t|บันทึกประจำวัน: วันที่ 1 เดือนมกราคม .*2569|$' <<<"$jobs")" = 1 ] ||
  fail "lp-taking: the jobs were given as: $jobs"
[ "$(grep -c '^logbook: printout sent to the queue office as "บันทึกประจำวัน: ' "$dir/err.txt")" = 2 ] ||
  fail "lp-taking: stderr: $(cat "$dir/err.txt")"
[ -e "$dir/PRINTOUT" ] && fail "lp-taking: a printout that was printed was kept too"

[ "$failures" -eq 0 ] && echo "every printer that cannot print is not ready, and nothing is lost"
exit $((failures > 0))
