#!/usr/bin/env bash
# Every performance figure of README.md's "Performance" table in one run. First, side by
# side on one Xvfb and started the same way (fresh HOME, launched from a shell): the log
# book, the bare SDL2 floor (bench/sdl_floor) and a desktop journal program from Debian,
# RedNotebook: start-up to the first visible window and peak RSS. Then
# scripts/bench-sdl.sh (idle CPU, key-to-picture latency), bench/month_session.sh and the
# micro-benchmarks of logbook_bench. Prints the table's rows at the end.
# RedNotebook is needed only here, not to build or test: apt-get install rednotebook
# Usage: scripts/bench-compare.sh [BUILD_DIR]   (a Release build gives the figures to quote)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
program=$build/logbook
journal=$(command -v rednotebook || true)
for tool in Xvfb xdotool /usr/bin/time c++ pkg-config "$program" "$build/logbook_bench"; do
  command -v "$tool" >/dev/null || { echo "bench-compare: $tool is missing" >&2; exit 1; }
done
[ -n "$journal" ] || { echo "bench-compare: rednotebook is missing (apt-get install rednotebook)" >&2; exit 1; }
work=$(mktemp -d)
floor=$work/sdl-floor
# shellcheck disable=SC2046
c++ -O2 -std=c++20 "$here/../bench/sdl_floor/main.cpp" $(pkg-config --cflags --libs sdl2) -o "$floor"
source "$(dirname "$0")/../tests/support/own_x_server.sh"
start_own_x_server
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/run"
head -c 13950 /dev/zero >"$work/run/TITLE6.FIG"
[ -f "$build/data/TITLE6.FIG" ] && cp "$build/data/TITLE6.FIG" "$work/run/"
cd "$work/run"
now_us() { date +%s%6N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }

# The prefix of a command run with a HOME of its own and nothing of the caller's desktop
# settings (env execs the program, so $! is its process).
fresh() {
  fresh_env=(env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME
             HOME="$(mktemp -d "$work/home.XXXXXX")")
}
# Waits until process $1 has a visible window. xdotool's own --sync looks only every
# 0.5 s, too coarse for the floor, so it is asked as often as it answers.
await_window() {
  for _ in $(seq 20000); do
    xdotool search --onlyvisible --pid "$1" >/dev/null 2>&1 && return 0
    kill -0 "$1" 2>/dev/null || return 1
  done
  return 1
}
# Ends process $1 with SIGTERM, or SIGKILL when it is still there 5 s later (RedNotebook
# can miss a SIGTERM that comes early in its start-up).
stop() {
  kill -TERM "$1" 2>/dev/null || return 0
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
  kill -KILL "$1" 2>/dev/null || true
}
# Milliseconds from launch to the first visible window, median of 7.
startup_ms() {
  for _ in $(seq 7); do
    local start pid
    start=$(now_us)
    fresh
    "${fresh_env[@]}" "$@" >/dev/null 2>&1 &
    pid=$!
    await_window $pid || { echo "bench-compare: $1 showed no window" >&2; exit 1; }
    echo $(( ($(now_us) - start) / 1000 ))
    stop $pid; wait $pid 2>/dev/null || true
  done | median
}
# Peak RSS in kB as /usr/bin/time -v reports it for the process, over its start and 2 s
# shown; on stdout also the peaks of its helper processes added (RedNotebook's web view
# runs in two of its own).
peak_rss() {
  fresh
  "${fresh_env[@]}" /usr/bin/time -v -o "$work/time" "$@" >/dev/null 2>&1 &
  local timer=$! pid="" tree=0 p
  for _ in $(seq 500); do pid=$(pgrep -P $timer || true); [ -n "$pid" ] && break; sleep 0.01; done
  await_window "$pid" || { echo "bench-compare: $1 showed no window" >&2; exit 1; }
  sleep 2
  for p in $pid $(pgrep -P "$pid" || true); do
    tree=$((tree + $(awk '/^VmHWM/ {print $2}' /proc/"$p"/status 2>/dev/null || echo 0)))
  done
  stop "$pid"; wait $timer || true
  echo "$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time") $tree"
}

echo "== side by side: the floor, the log book, RedNotebook $(dpkg-query -W -f='${Version}' rednotebook 2>/dev/null || true)"
s_floor=$(startup_ms "$floor"); s_prog=$(startup_ms "$program"); s_rn=$(startup_ms "$journal")
read -r r_floor _ < <(peak_rss "$floor")
read -r r_prog _ < <(peak_rss "$program")
read -r r_rn r_rn_tree < <(peak_rss "$journal")
echo "start-up to a visible window: floor $s_floor ms, log book $s_prog ms, RedNotebook $s_rn ms"
echo "peak RSS: floor $r_floor kB, log book $r_prog kB, RedNotebook $r_rn kB (with its helper processes $r_rn_tree kB)"
kill $xvfb; wait $xvfb 2>/dev/null || true; xvfb=""

echo "== scripts/bench-sdl.sh"
"$here/bench-sdl.sh" "$build" | tee "$work/sdl"
echo "== bench/month_session.sh"
"$here/../bench/month_session.sh" "$build" 2>&1 | tee "$work/month"
echo "== logbook_bench"
"$build/logbook_bench" --benchmark_filter='FullPageBar|TenThousandPutPixels|TitlePanel|WholePrintout' \
  --benchmark_format=csv 2>/dev/null | tee "$work/bench"

# Wall time per iteration in µs.
bench_us() { awk -F, -v n="\"$1\"" '$1 == n {printf "%.1f", $3 * ($5 == "ms" ? 1000 : $5 == "ns" ? 0.001 : 1)}' "$work/bench"; }
idle=$(awk '/program at the menu/ && / %$/ {print $(NF - 1)}' "$work/sdl")
wakes=$(awk '/program at the menu/ && / wakes$/ {print $(NF - 1)}' "$work/sdl")
latency=$(awk '/the program.s menu/ {f = 1; next} f && /key to picture/ {print $(NF - 7), $(NF - 4); exit}' "$work/sdl" | tr -d ',')
month=$(awk '/ s wall/ {print $1 " s wall, " $(NF - 2) " kB peak"; exit}' "$work/month")
cat <<EOF

== the README's rows
| start-up to a visible window | ${s_prog} ms | floor ${s_floor} ms; RedNotebook ${s_rn} ms | $(ratio "$s_prog" "$s_floor") × floor; 1/$(ratio "$s_rn" "$s_prog") of RedNotebook |
| peak RSS | $((r_prog / 1024)).$(( (r_prog % 1024) * 10 / 1024 )) MB | floor $((r_floor / 1024)) MB; RedNotebook $((r_rn / 1024)) MB | $(ratio "$r_prog" "$r_floor") × floor; 1/$(ratio "$r_rn" "$r_prog") of RedNotebook |
| idle CPU at the menu (live clock), over 10 s | ${idle} % of a core, ${wakes} wake-ups | | |
| key to picture at the menu, median / p99 | ${latency/ / \/ } ms | | |
| a whole month typed headless | ${month} | | |
| one printout (stream, PNG, PDF) | $(awk -v u="$(bench_us BM_WholePrintout)" 'BEGIN {printf "%.1f", u / 1000}') ms | | |
| full-page Bar / 10 000 PutPixel / title panel Get+PutImage | $(bench_us FullPageBar) / $(bench_us TenThousandPutPixels) / $(bench_us TitlePanelGetAndPutImage) µs | | |
EOF
