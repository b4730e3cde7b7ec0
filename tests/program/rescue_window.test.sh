#!/usr/bin/env bash
# A pass whose write-back fails in the real window: the month is deleted while the pass
# is under way. The run ends with the run-time report, a second stderr line names the
# file the pass is kept in, and a desktop notice names it too.
# Usage: rescue_window.test.sh LOGBOOK_BINARY BUILD_DIR
set -euo pipefail
binary=$(realpath "$1")
build=$(realpath "$2")
source "$(dirname "$0")/../support/xvfb.sh"

# A notify-send that writes down what it was asked to show, and a session bus to ask.
mkdir -p "$work/bin" "$work/scratch"
printf '#!/bin/sh\nprintf "%%s|" "$@" >>"%s/notices"\necho >>"%s/notices"\n' "$work" "$work" >"$work/bin/notify-send"
chmod +x "$work/bin/notify-send"
head -c $((31 * 1310)) /dev/zero >"$work/scratch/JAN2026.DTA"

# Waits until the program has taken COUNT keys (its trace has a line for each).
await_keys() {
  for _ in $(seq 200); do
    [ "$(grep -c '^key' "$trace" 2>/dev/null || true)" -ge "$1" ] && return 0
    sleep 0.05
  done
  fail "the program took $(grep -c '^key' "$trace" || true) keys, not $1"
  exit 1
}

PATH=$work/bin:$PATH DBUS_SESSION_BUS_ADDRESS=unix:path=$work/bus HOME=$work/home LOGBOOK_DATA_DIR=$build/data \
  LOGBOOK_VIDEO=sdl launch "$binary" || exit 1
# The tune's key, item 3 with the month, item 1 with day 5, a pass with a text in slot 1
# up to its last slot (29 keys), the month gone, and the Enter that ends the pass.
xdotool key --delay 30 space Right Right Return
xdotool type --delay 30 jan2026
xdotool key --delay 30 Return Left Left Return 5 Return 1 space x Return Return Return Return Return Return Return \
  Return Return
await_keys 29
rm "$work/scratch/JAN2026.DTA"
xdotool key --delay 30 Return
await_end 10
kept=$work/scratch/JAN2026-day05-rescued.json
[ "$rc" = 2 ] || fail "the failed write-back gave exit code $rc, expected 2"
[ "$(sed -n 1p "$work/err")" = "Runtime error 2: file not found (JAN2026.DTA)" ] || fail "no run-time report first"
sed -n 2p "$work/err" | grep -qF "kept in $kept; put them back with: logbook-tool import $kept" ||
  fail "the second stderr line does not name $kept"
grep -q '"slot":1,"text":"' "$kept" 2>/dev/null || fail "$kept does not hold the pass"
grep -qF "$kept" "$work/notices" 2>/dev/null || fail "no notice names $kept ($(cat "$work/notices" 2>/dev/null))"
[ "$failures" -eq 0 ] && echo "the pass is kept, and said so on stderr and in a notice"
exit $((failures > 0))
