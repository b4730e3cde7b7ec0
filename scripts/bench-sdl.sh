#!/usr/bin/env bash
# Measures the SDL window under Xvfb against a bare SDL2 program that opens the same
# window (bench/sdl_floor, built here against SDL2 alone): start-up to the first picture, peak RSS, idle CPU and
# wake-ups over 10 s of the menu's clock loop, how close to the real second the clock turns, key-to-picture
# latency over 200 keys, the closing pause and Delay's accuracy.
# Usage: scripts/bench-sdl.sh [BUILD_DIR]   (a Release build gives the figures to quote)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
probe=$build/sdl-probe
program=$build/logbook
for tool in Xvfb xdotool /usr/bin/time c++ pkg-config "$probe" "$program"; do
  command -v "$tool" >/dev/null || { echo "bench-sdl: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d)
floor=$work/sdl-floor
# shellcheck disable=SC2046
c++ -O2 -std=c++20 "$(dirname "$0")/../bench/sdl_floor/main.cpp" $(pkg-config --cflags --libs sdl2) -o "$floor"
source "$(dirname "$0")/../tests/support/own_x_server.sh"
start_own_x_server
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
now_us() { date +%s%6N; }
# The program starts in a directory of its own, with a title picture.
mkdir -p "$work/run"
head -c 13950 /dev/zero >"$work/run/TITLE6.FIG"
[ -f "$build/data/TITLE6.FIG" ] && cp "$build/data/TITLE6.FIG" "$work/run/"
cd "$work/run"

# Runs "$@" until its first picture; prints the microseconds from launch to it.
first_picture_us() {
  local trace=$work/start.trace start pid
  rm -f "$trace"
  start=$(now_us)
  LOGBOOK_TRACE_PRESENT=$trace "$@" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 500); do grep -q '^present' "$trace" 2>/dev/null && break; sleep 0.01; done
  kill -TERM $pid; wait $pid || true
  echo $(( $(awk '/^present/ {print $2; exit}' "$trace") - start ))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
startup_us() { for _ in $(seq 15); do first_picture_us "$@"; done | median; }

# Peak RSS in kB of a run of 2 s ended by SIGTERM.
peak_rss_kb() {
  /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null 2>&1 &
  local timer=$!
  sleep 2
  kill -TERM "$(pgrep -P $timer)"
  wait $timer || true
  tail -1 "$work/rss"
}

# CPU time in µs of all threads of a process.
cpu_us() { cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {printf "%d", s / 1000}'; }
# Times all threads of a process were woken: every switch to it, asked for or not.
wakes() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {s += $2} END {print s}'; }

# Idle CPU (% of one core) and wake-ups over 10 s, after 2 s to settle (and a key to stop
# the program's tune, whose sound device closes 2 s after it): prints "CPU WAKES".
idle_cpu() {
  "$@" >/dev/null 2>&1 &
  local pid=$! before after woken win
  sleep 1
  win=$(xdotool search --pid $pid | head -1)
  xdotool windowfocus --sync "$win" key space
  sleep 3
  before=$(cpu_us $pid); woken=$(wakes $pid)
  sleep 10
  after=$(cpu_us $pid); woken=$(($(wakes $pid) - woken))
  kill -TERM $pid; wait $pid || true
  awk -v c=$((after - before)) -v w=$woken 'BEGIN {printf "%.3f %d\n", c / 100000, w}'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2fx", a / b; else print "-"}'; }

echo "start-up to first picture (median of 15)"
s_floor=$(startup_us "$floor"); s_win=$(startup_us "$probe" clock); s_prog=$(startup_us "$program")
echo "  floor $((s_floor / 1000)) ms, window $((s_win / 1000)) ms ($(ratio $s_win $s_floor)), program $((s_prog / 1000)) ms ($(ratio $s_prog $s_floor))"

echo "peak RSS"
r_floor=$(peak_rss_kb "$floor"); r_win=$(peak_rss_kb "$probe" clock); r_prog=$(peak_rss_kb "$program")
echo "  floor $r_floor kB, window $r_win kB ($(ratio $r_win $r_floor)), program $r_prog kB ($(ratio $r_prog $r_floor))"

echo "idle CPU over 10 s (% of one core)"
read -r c_floor w_floor < <(idle_cpu "$floor")
read -r c_win w_win < <(idle_cpu "$probe" clock)
read -r c_prog w_prog < <(idle_cpu "$program")
echo "  floor $c_floor %, window probe's clock loop $c_win %, program at the menu (live clock) $c_prog %"
echo "wake-ups over 10 s"
echo "  floor $w_floor, window probe's clock loop $w_win, program at the menu (live clock) $w_prog wakes"

# Keys: 200 presses of KEY, 30 ms apart; prints how close to the real second the
# clock turned before them, and the key-to-picture latency.
keys_and_clock() {
  local key=$1 trace=$work/keys.trace pid win n
  shift
  LOGBOOK_TRACE_PRESENT=$trace "$@" >/dev/null 2>&1 &
  pid=$!
  sleep 1
  win=$(xdotool search --pid $pid | head -1)
  xdotool windowfocus --sync "$win" key space
  sleep 3.2
  for _ in $(seq 200); do xdotool key "$key"; sleep 0.03; done
  sleep 0.5
  kill -TERM $pid; wait $pid || true
  # From 1 s after the first key to the next key, every picture is the clock turning.
  awk '/^key/ {k++; if (k > 1) exit; tk = $2; next}
       /^present/ { if (k == 1 && $2 - tk > 1000000) {
         f = $2 % 1000000; if (f > 500000) f = 1000000 - f; print f } }' \
      "$trace" | sort -n | tail -1 |
    awk '{printf "  clock turns at most %.1f ms from the real second\n", $1 / 1000}'
  awk 'BEGIN {skip = 1} /^key/ { if (skip) { skip = 0; next } if (!waiting) { k = $2; waiting = 1 } next }
       /^present/ { if (waiting) print $2 - k; waiting = 0 }' "$trace" | sort -n > "$work/latency"
  n=$(wc -l < "$work/latency")
  awk -v n="$n" '{a[NR] = $1} END {printf "  key to picture over %d keys: median %.2f ms, p99 %.2f ms, worst %.2f ms\n",
      n, a[int((n + 1) / 2)] / 1000, a[int(n * 0.99 + 0.5)] / 1000, a[n] / 1000}' "$work/latency"
}
echo "clock and keys: the window probe (Down moves its bar)"
keys_and_clock Down "$probe" clock
echo "clock and keys: the program's menu (Right moves the highlight)"
keys_and_clock Right "$program"

echo "closing pause (19999 empty looks)"
for _ in 1 2 3; do echo "  $("$probe" pause) ms"; done
echo "Delay accuracy"
"$probe" sleep | sed 's/^/  /'
