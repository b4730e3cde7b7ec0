#!/usr/bin/env bash
# Opening and creating months on the real binary in headless mode: a new month from the
# menu, too little room, a write-protected disk answered with Retry, a write fault that
# ends the run with the report; and the browser over a month and over an empty file.
# Usage: month.test.sh LOGBOOK_BINARY BUILD_DIR
set -u
bin=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# The wait lets the tune play out; two Rights and Enter choose the month item.
to_month='<wait 20000><Right><Right><Enter>'
leave='<Esc><Esc>'

# run NAME EXPECTED_CODE KEYS [VAR=VALUE...]: runs the program in $work/NAME.
run() {
  local name=$1 expected=$2 keys=$3; shift 3
  local dir="$work/$name"
  mkdir -p "$dir/shots"
  head -c 13950 /dev/zero >"$dir/TITLE6.FIG"
  printf '%s' "$keys" >"$dir/keys.txt"
  (cd "$dir" && env -u LOGBOOK_DATA_DIR -u LOGBOOK_FAULTS -u LOGBOOK_DISK_FREE LOGBOOK_VIDEO=headless \
      LOGBOOK_KEYS=keys.txt LOGBOOK_SHOTS=shots LOGBOOK_CLOCK="2024-01-15 10:00:00" "$@" \
      "$bin" >out.txt 2>err.txt)
  local code=$?
  [ "$code" -eq "$expected" ] || { fail "$name: exit code $code, expected $expected"; cat "$dir/err.txt"; }
}
size_of() { stat -c %s "$work/$1" 2>/dev/null || echo none; }
files_in() { (cd "$work/$1" && ls | grep -v -e '^shots$' -e '^keys.txt$' -e '^TITLE6.FIG$' -e '^out.txt$' -e '^err.txt$' | tr '\n' ' '); }

run create 0 "$to_month<shot chooser>feb2024<Enter>$leave" LOGBOOK_DISK_FREE=37990
[ "$(size_of create/FEB2024.DTA)" = 37990 ] || fail "create: FEB2024.DTA is $(size_of create/FEB2024.DTA) bytes"
[ "$(size_of create/DUMMY.FIL)" = 0 ] || fail "create: DUMMY.FIL is not empty"
[ "$(files_in create)" = "DUMMY.FIL FEB2024.DTA " ] || fail "create: left $(files_in create)"
[ -s "$work/create/shots/chooser.png" ] || fail "create: no chooser.png"

run no_room 0 "$to_month""JAN1995<Enter><Enter>$leave" LOGBOOK_DISK_FREE=40609
[ "$(files_in no_room)" = "DUMMY.FIL " ] || fail "no_room: left $(files_in no_room)"

run retry 0 "$to_month<shot protected>r<shot chooser>JAN1995<Enter>$leave" LOGBOOK_FAULTS='create:DUMMY.FIL=EROFS*1'
[ "$(size_of retry/JAN1995.DTA)" = 40610 ] || fail "retry: JAN1995.DTA is $(size_of retry/JAN1995.DTA) bytes"
cmp -s "$work/retry/shots/protected.png" "$work/retry/shots/chooser.png" && fail "retry: no Retry/Abort box"

run write_fault 29 "$to_month""JAN1995<Enter>" 'LOGBOOK_FAULTS=write:JAN1995.$$$=EIO*1'
grep -q "Runtime error 29" "$work/write_fault/err.txt" || { fail "write_fault: no report"; cat "$work/write_fault/err.txt"; }
[ "$(files_in write_fault)" = "DUMMY.FIL " ] || fail "write_fault: left $(files_in write_fault)"

# The browser over the month just made: day 1, End to day 31, Esc to the closing box.
run browse 0 "$to_month""JAN1995<Enter><Left><Enter><shot day1><End><shot day31><PgUp><shot day30><Esc><shot closing>x<Enter>$leave" LOGBOOK_DISK_FREE=100000
for a in "day1 day31" "day31 day30" "day30 closing"; do
  set -- $a
  cmp -s "$work/browse/shots/$1.png" "$work/browse/shots/$2.png" && fail "browse: $2 looks like $1"
done
[ "$(size_of browse/JAN1995.DTA)" = 40610 ] || fail "browse: the month changed size"

# A month file of no records shows the closing box at once.
mkdir -p "$work/empty_month"; : >"$work/empty_month/JUN2024.DTA"
run empty_month 0 "$to_month""JUN2024<Enter><Left><Enter><shot closing><Enter>$leave"

[ "$failures" -eq 0 ] && echo "months open, refuse, fail and page as they should" || exit 1
