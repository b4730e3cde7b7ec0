#!/usr/bin/env bash
# The printing notice is on view in the real window while a printout goes out: with a
# print queue whose lp takes its time, the window shows the notice until lp is done,
# and then the browser's next day.
# Usage: printing_window.test.sh LOGBOOK_BINARY BUILD_DIR
set -euo pipefail
binary=$(realpath "$1")
build=$(realpath "$2")
source "$(dirname "$0")/../support/xvfb.sh"

# An lp that holds the job until it is released, and a queue that takes jobs.
mkdir -p "$work/bin" "$work/scratch"
printf '#!/bin/sh\ntouch "%s/spooling"\nwhile [ ! -e "%s/release" ]; do sleep 0.05; done\n' "$work" "$work" >"$work/bin/lp"
printf '#!/bin/sh\necho "$2 accepting requests"\n' >"$work/bin/lpstat"
chmod +x "$work/bin/lp" "$work/bin/lpstat"
head -c $((31 * 1310)) /dev/zero >"$work/scratch/JAN2026.DTA"

blue=0,0,170 cyan=0,170,170 grey=170,170,170 light_magenta=255,85,255 yellow=255,255,85
capture() {
  import -window "$win" "$work/window.png"
  convert "$work/window.png" -sample 640x350 "$1"
}
# The count of pixels of colour RGB within REGION of IMAGE.
ink() {
  convert "$1" -crop "$2" +repage -format %c histogram:info:- | awk -v c="($3)" '$2 == c {sub(":", "", $1); n = $1} END {print n + 0}'
}
# await WHAT X,Y=RGB...: captures until every pixel holds (10 s at most).
await() {
  local what=$1 deadline=$((SECONDS + 10)) check ok; shift
  while :; do
    ok=1
    capture "$work/now.png"
    for check in "$@"; do
      local xy=${check%%=*}
      [ "$(pixel "$work/now.png" "${xy%,*}" "${xy#*,}")" = "${check#*=}" ] || { ok=0; break; }
    done
    [ $ok = 1 ] && return 0
    [ $SECONDS -ge $deadline ] && { fail "$what: not on view ($check)"; exit 1; }
    sleep 0.1
  done
}

PATH=$work/bin:$PATH LOGBOOK_PRINTER=lp:office LOGBOOK_DATA_DIR=$build/data LOGBOOK_VIDEO=sdl launch "$binary" || exit 1
await "the menu" "320,340=$grey" "320,200=$blue" "190,115=$cyan"
xdotool key --delay 30 space Right Right Return
await "the month prompt" "320,200=$grey" "320,340=$grey"
xdotool type --delay 30 jan2026
xdotool key --delay 30 Return Left Return
await "the browser" "320,5=$cyan" "65,200=$cyan" "195,123=$blue"
xdotool key --delay 30 ctrl+p
for _ in $(seq 200); do [ -e "$work/spooling" ] && break; sleep 0.05; done
[ -e "$work/spooling" ] || { fail "lp was never started"; exit 1; }
# lp is holding the job: nothing looks at the keyboard now, and the notice must show.
sleep 0.3
capture "$work/printing.png"
expect_pixel "$work/printing.png" 195 123 "$light_magenta" "the printing notice's panel"
[ "$(ink "$work/printing.png" 240x14+200+143 "$yellow")" -ge 20 ] || fail "the printing notice's first line is not on view"
touch "$work/release"
await "the browser's next day" "320,5=$cyan" "195,123=$blue"
xdotool key --delay 30 Escape
await "the closing box" "320,5=$cyan" "320,200=170,0,170"
xdotool key --delay 30 Return Escape Escape
await_end 20
[ "$rc" = 0 ] || fail "leaving gave exit code $rc, expected 0"
# One line says where the printout went, and nothing else is said.
[ "$(grep -vc '^logbook: printout sent to the queue office as "บันทึกประจำวัน: ' "$work/err")" = 0 ] &&
  [ "$(wc -l <"$work/err")" = 1 ] || fail "the program wrote to stderr: $(cat "$work/err")"
[ "$failures" -eq 0 ] && echo "the printing notice is on view while the printout goes out"
exit $((failures > 0))
