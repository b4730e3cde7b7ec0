#!/usr/bin/env bash
# The end of a desktop session: the program gets SIGTERM while its X server goes away,
# the two a few milliseconds apart in either order, at each moment of its start-up
# (before the first picture, while the title is read, during the tune, at the first
# menu, at the exit question) and in a day's form, where it holds the month's lock.
# Each time it ends, leaves no process behind and leaves the month unlocked. Last, an X
# server that stops answering does not keep the program from ending after SIGTERM.
# Usage: desktop_end.test.sh LOGBOOK_BINARY BUILD_DIR [ROUNDS]
set -euo pipefail
binary=$(realpath "$1")
build=$(realpath "$2")
rounds=${3:-2}
hold=$build/liblogbook_hold_stage.so
for tool in Xvfb xdotool flock; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (xvfb, xdotool, util-linux)"; exit 1; }
done
[ -f "$hold" ] || { echo "FAIL: $hold is not built"; exit 1; }
source "$(dirname "$0")/../support/own_x_server.sh"

work=$(mktemp -d)
pid=""
xvfb=""
end_x_server() {
  [ -n "$xvfb" ] || return 0
  kill -KILL "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  # Killed outright, the X server leaves its lock and socket behind.
  rm -f "/tmp/.X${DISPLAY#:}-lock" "/tmp/.X11-unix/X${DISPLAY#:}"
  xvfb=""
}
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; wait "$pid" 2>/dev/null || true; fi
  end_x_server
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  [ -s "$dir/err" ] && sed 's/^/  stderr: /' "$dir/err" | head -10
  true
  failures=$((failures + 1))
}

# Waits until "$@" holds while the program runs, at most 10 s.
await() {
  for _ in $(seq 500); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.02
  done
  return 1
}
exists() { [ -e "$1" ]; }
has_lines() { [ -s "$1" ]; }
# The trace shows a picture after the COUNT-th key: that key has been answered.
answered() { awk -v n="$1" '/^key/ {k++} k >= n && /^present/ {ok = 1} END {exit !ok}' "$dir/trace"; }
month_locked() { ! flock -n "$dir/JAN2026.DTA" true; }
keys() {
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.05
  done
}

# Starts the program on an X server of its own and brings it to STAGE.
start_at() {
  local stage=$1
  start_own_x_server
  dir=$(mktemp -d -p "$work")
  cp "$build/data/TITLE6.FIG" "$dir/"
  head -c $((31 * 1310)) /dev/zero >"$dir/JAN2026.DTA"
  local preload=()
  case $stage in
    picture | title) preload=(LD_PRELOAD="$hold" LOGBOOK_TEST_HOLD=$stage LOGBOOK_TEST_HOLD_FILE="$dir/held") ;;
  esac
  (cd "$dir" && exec env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    LOGBOOK_TRACE_PRESENT="$dir/trace" LOGBOOK_SOUND_LOG="$dir/sound" "${preload[@]}" \
    "$binary" --month JAN2026) >"$dir/out" 2>"$dir/err" &
  pid=$!
  win=""
  case $stage in
    picture | title)
      await exists "$dir/held"
      return
      ;;
  esac
  await has_lines "$dir/sound" || return 1
  [ "$stage" = tune ] && return 0
  win=$(xdotool search --pid "$pid" | head -1)
  xdotool windowfocus --sync "$win"
  # The first key stops the tune.
  keys space
  await answered 1 || return 1
  case $stage in
    menu) sleep 0.2 ;;
    exit | frozen)
      keys Escape
      await answered 2 || return 1
      ;;
    form)
      keys Return 5 Return
      await month_locked || return 1
      ;;
  esac
}

# SIGTERM to the program and the end of its X server, FIRST first, GAP seconds apart.
# A program held at a moment of its start-up goes on after the first of them.
end_together() {
  local first=$1 gap=$2
  local signal="kill -TERM $pid" server="kill -TERM $xvfb"
  [ "$first" = frozen ] && server="kill -STOP $xvfb"
  # The second may find the program already gone.
  if [ "$first" = signal ]; then $signal; else $server; fi
  rm -f "$dir/held"
  [ "$gap" = 0 ] || sleep "$gap"
  if [ "$first" = signal ]; then $server; else $signal; fi 2>/dev/null || true
}

# Waits up to 10 s for the program to end; sets rc (or "running") and ended_ms, the
# time from the second of the two ends.
await_end() {
  local from
  from=$(date +%s%N)
  for _ in $(seq 1000); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
  ended_ms=$((($(date +%s%N) - from) / 1000000))
  if kill -0 "$pid" 2>/dev/null; then
    rc=running
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
  else
    rc=0
    wait "$pid" || rc=$?
  fi
  pid=""
}

# What every case leaves: no process of ours (none works in the case's folder), an
# unlocked month, nothing on stderr.
check_left() {
  local what=$1 proc
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/cwd" 2>/dev/null)" = "$dir" ] || continue
    fail "$what: process ${proc#/proc/} ($(tr '\0' ' ' <"$proc/cmdline" 2>/dev/null)) is left"
    kill -KILL "${proc#/proc/}" 2>/dev/null || true
  done
  flock -n "$dir/JAN2026.DTA" true || fail "$what: the month is still locked"
  # Xlib's own note on the bytes of a server that ended while it was sending is no fault.
  grep -v '^Xlib: ignoring invalid extension event' "$dir/err" | grep -q . && fail "$what: stderr is not empty"
  return 0
}

stages=(picture title tune menu exit form)
longest_ms=0
for round in $(seq "$rounds"); do
  # None or a few milliseconds, different from round to round.
  gaps=(0 0.003 0.001 0.005 0.002)
  gap=${gaps[(round - 1) % 5]}
  for stage in "${stages[@]}" frozen; do
    orders=(signal server)
    [ "$stage" = frozen ] && orders=(frozen)
    for first in "${orders[@]}"; do
      what="round $round, $stage, $first first"
      [ "$stage" = frozen ] && what="round $round, exit question, X server frozen, then SIGTERM"
      started=$(date +%s%N)
      if ! start_at "$stage"; then
        fail "$what: the program did not reach the stage (X server $(kill -0 "$xvfb" 2>/dev/null && echo alive || echo gone))"
        [ -n "$pid" ] && { kill -KILL "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; pid=""; }
        end_x_server
        continue
      fi
      [ -n "${DESKTOP_END_VERBOSE:-}" ] && echo "$what: at the stage after $((($(date +%s%N) - started) / 1000000)) ms"
      end_together "$first" "$gap"
      await_end
      case "$first:$rc" in
        # A signal after the X server's end can come when the program has already given
        # its signals back, a moment before it ends.
        signal:0 | frozen:0 | server:0 | server:143) ;;
        *:running) fail "$what: still running 10 s later" ;;
        *) fail "$what: exit code $rc" ;;
      esac
      [ "$ended_ms" -gt "$longest_ms" ] && longest_ms=$ended_ms
      check_left "$what"
      end_x_server
    done
  done
done

echo "desktop end: $rounds round(s), the longest end took $longest_ms ms"
[ $failures = 0 ] && echo "desktop end: all checks passed"
exit $((failures > 0))
