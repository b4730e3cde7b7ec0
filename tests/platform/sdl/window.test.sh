#!/usr/bin/env bash
# The real window under Xvfb: keys from the X server reach the program as the BIOS
# gives them, the picture is scaled and centred whatever full screen and resizes did,
# the title is in Thai, the icon is the log book's, and the close button, SIGTERM,
# SIGINT and SIGHUP end the program with exit code 0. Last, the X server dies under a
# pass of day entry: what was typed is written back, and the program ends with exit
# code 0 as after the close button.
# Usage: window.test.sh LOGBOOK_BINARY BUILD_DIR
set -euo pipefail
binary=$(realpath "$1")
build=$(realpath "$2")
probe=$build/sdl-probe
source "$(dirname "$0")/../../support/xvfb.sh"
command -v xprop >/dev/null || { echo "FAIL: xprop is not installed (x11-utils)"; exit 1; }

mkdir -p "$work/scratch"
head -c 13950 /dev/zero >"$work/scratch/TITLE6.FIG"
if [ -f "$build/data/TITLE6.FIG" ]; then cp "$build/data/TITLE6.FIG" "$work/scratch/"; fi

# --- Keys end to end, on a window that shows what it is given (the window probe).
launch "$probe" clock
keys=(a shift+a ctrl+c alt+x F1 Down Caps_Lock a Caps_Lock Num_Lock KP_Left Num_Lock KP_Left
      ctrl+Pause shift+Tab grave BackSpace Return KP_Enter F12 Escape)
# Esc ends the probe, so it goes last.
expected=("97 30" "65 30" "3 46" "0 45" "0 59" "0 80" "65 30" "52 75" "0 75"
          "0 0" "0 15" "96 41" "8 14" "13 28" "13 28" "27 1")
for key in "${keys[@]}"; do xdotool key "$key"; done
await_end
[ "$rc" = 0 ] || fail "Esc did not end the probe ($rc)"
got=$(awk '/^key/ {print $3, $4}' "$trace")
want=$(printf '%s\n' "${expected[@]}")
[ "$got" = "$want" ] || fail "keys through the X server: got $(echo $got | tr '\n' '|'), expected $(echo $want | tr '\n' '|')"

# --- The picture: scale 2 on a 1280 x 1024 desktop, crisp, centred in full screen.
launch "$probe" clock
xdotool key Down
sleep 0.3
import -window "$win" "$work/window.png"
[ "$(size_of "$work/window.png")" = 1280x700 ] || fail "window is $(size_of "$work/window.png"), expected 1280x700"
expect_pixel "$work/window.png" 10 10 0,0,170 "background colour 1 is blue"
expect_pixel "$work/window.png" 400 200 255,255,85 "the highlight moved to item 2 (screen 200,100 at 2x)"
expect_pixel "$work/window.png" 399 200 0,0,170 "one screen pixel is two window pixels (left edge)"
expect_pixel "$work/window.png" 881 201 255,255,85 "one screen pixel is two window pixels (right edge)"
expect_pixel "$work/window.png" 400 120 170,170,170 "item 1 is back to grey"
# A taller window (full screen needs a window manager, which Xvfb lacks) centres the
# picture between black bands; F11 must not reach the program either way.
xdotool key F11 F11
xdotool windowmove "$win" 0 0 windowsize "$win" 1280 1024
sleep 0.5
import -window "$win" "$work/tall.png"
if [ "$(size_of "$work/tall.png")" = 1280x1024 ]; then
  expect_pixel "$work/tall.png" 640 100 0,0,0 "black band above the picture"
  expect_pixel "$work/tall.png" 640 1000 0,0,0 "black band below the picture"
  expect_pixel "$work/tall.png" 10 172 0,0,170 "picture centred down"
  expect_pixel "$work/tall.png" 400 362 255,255,85 "the highlight in the taller window"
else
  fail "resized window is $(size_of "$work/tall.png")"
fi
# Any run of F11, Alt+Enter and resizes leaves the picture centred in the window at the
# largest whole scale that fits (here, with no window manager, full screen changes
# nothing on the X server, and SDL must not be believed that it did).
centred() {
  local shot=$work/steps.png size w h scale x y
  sleep 0.4
  import -window "$win" "$shot"
  size=$(size_of "$shot"); w=${size%x*}; h=${size#*x}
  scale=$(( w / 640 < h / 350 ? w / 640 : h / 350 ))
  if [ $scale -lt 1 ]; then scale=1; fi
  x=$(( (w - 640 * scale) / 2 )); y=$(( (h - 350 * scale) / 2 ))
  expect_pixel "$shot" $x $y 0,0,170 "after $1: top-left corner of the picture"
  expect_pixel "$shot" $((x + 640 * scale - 1)) $((y + 350 * scale - 1)) 0,0,170 "after $1: bottom-right corner"
  if [ $y -gt 0 ]; then expect_pixel "$shot" $x $((y - 1)) 0,0,0 "after $1: black band above"; fi
  if [ $x -gt 0 ]; then expect_pixel "$shot" $((x - 1)) $y 0,0,0 "after $1: black band left"; fi
  expect_pixel "$shot" $((x + 200 * scale)) $((y + 100 * scale)) 255,255,85 "after $1: the highlight at scale $scale"
  expect_pixel "$shot" $((x + 200 * scale - 1)) $((y + 100 * scale)) 0,0,170 "after $1: left of the highlight"
}
steps=("key F11" "key F11" "key alt+Return" "key F11" "key alt+Return" "windowsize 1280 1024"
       "key F11" "windowsize 900 600" "key alt+Return" "key F11" "key F11" "windowsize 1280 700")
done_steps=""
for step in "${steps[@]}"; do
  read -r -a args <<<"$step"
  if [ "${args[0]}" = key ]; then xdotool key "${args[1]}"; else xdotool windowsize "$win" "${args[1]}" "${args[2]}"; fi
  done_steps="$done_steps, $step"
  centred "${done_steps#, }"
done
close_window "$win"
await_end
[ "$rc" = 0 ] || fail "closing the probe's window gave $rc, expected 0"
[ "$(grep -c '^key' "$trace")" = 1 ] || fail "F11 or Alt+Enter reached the program: $(grep '^key' "$trace" | tr '\n' '|')"

# --- 4:3: integer across, nearest rows down.
LOGBOOK_ASPECT=4:3 launch "$probe" clock
import -window "$win" "$work/aspect.png"
[ "$(size_of "$work/aspect.png")" = 1280x960 ] || fail "4:3 window is $(size_of "$work/aspect.png"), expected 1280x960"
# Screen rows 60-90 (the first item) are window rows 165-249: row r shows r * 350 / 960.
expect_pixel "$work/aspect.png" 400 164 0,0,170 "4:3: row above the first item"
expect_pixel "$work/aspect.png" 400 165 255,255,85 "4:3: first row of the first item"
expect_pixel "$work/aspect.png" 400 249 255,255,85 "4:3: last row of the first item"
expect_pixel "$work/aspect.png" 400 250 0,0,170 "4:3: row below the first item"
close_window "$win"
await_end
[ "$rc" = 0 ] || fail "closing the 4:3 window gave $rc, expected 0"

# --- Idle: the clock loop polls the time and the keyboard without spinning a core.
launch "$probe" clock
cpu_us() { cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {printf "%d", s / 1000}'; }
sleep 0.5
before=$(cpu_us $pid)
sleep 2
after=$(cpu_us $pid)
[ $((after - before)) -lt 60000 ] || fail "the clock loop used $(((after - before) / 20000)) % of a core"
kill -TERM $pid
await_end

# --- The program itself.
launch "$binary"
import -window "$win" "$work/program.png"
[ "$(size_of "$work/program.png")" = 1280x700 ] || fail "program window is $(size_of "$work/program.png")"
# At the menu the live clock polls without spinning a core (a key first stops the tune).
xdotool key space
sleep 1
before=$(cpu_us $pid)
sleep 2
after=$(cpu_us $pid)
[ $((after - before)) -lt 60000 ] || fail "the menu used $(((after - before) / 20000)) % of a core"
import -window "$win" "$work/menu.png"
expect_pixel "$work/menu.png" 640 400 0,0,170 "the menu's work area is blue"
# Esc asks whether to end, Esc again ends through the closing pause, 1-3 s here.
xdotool key Escape
sleep 0.3
xdotool key Escape
start=$(date +%s%N)
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
paused_ms=$((($(date +%s%N) - start) / 1000000))
await_end
[ "$rc" = 0 ] || fail "ending from the menu gave $rc, expected 0"
[ $paused_ms -ge 1000 ] && [ $paused_ms -le 3500 ] || fail "the closing pause took $paused_ms ms"
[ -s "$work/err" ] && fail "the program wrote to stderr"

# The title reaches the window manager as UTF-8 (_NET_WM_NAME), also when the program
# starts under the C locale.
LC_ALL=C LANG=C launch "$binary"
title=$(LC_ALL=C.UTF-8 xprop -id "$win" -notype _NET_WM_NAME)
[ "$title" = "_NET_WM_NAME = \"สมุดบันทึก — $work/scratch\"" ] || fail "the window's title: $title"
# Its icon, for task bars (_NET_WM_ICON, which xprop draws).
icon=$(xprop -id "$win" -notype _NET_WM_ICON | head -n 1)
[[ $icon == *"Icon (48 x 48)"* ]] || fail "the window's icon: $icon"
close_window "$win"
await_end
[ "$rc" = 0 ] || fail "closing the program's window gave $rc, expected 0"

for signal in TERM INT HUP; do
  launch "$binary"
  kill -$signal $pid
  await_end
  [ "$rc" = 0 ] || fail "SIG$signal gave $rc, expected 0"
done

# --- The X server dies while a slot of day 5 is being typed.
month=$work/scratch/JAN2026.DTA
head -c $((31 * 1310)) /dev/zero >"$month"
launch "$binary"
# The first key stops the tune; item 3 opens JAN2026, item 1 shows day 5, "1" starts a
# pass, Space opens slot 1 and the backquote switches to ASCII.
keys=(space Right Right Return j a n 2 0 2 6 Return Left Left Return 5 Return 1 space grave
      L o s t Return space grave T y p e d)
for key in "${keys[@]}"; do
  xdotool key "$key"
  sleep 0.05
done
for _ in $(seq 100); do [ "$(grep -c '^key' "$trace")" -ge ${#keys[@]} ] && break; sleep 0.05; done
sleep 0.5
kill -KILL $xvfb
wait $xvfb 2>/dev/null || true
xvfb=""
# Killed outright, the X server leaves its lock and socket behind.
rm -f "/tmp/.X${DISPLAY#:}-lock" "/tmp/.X11-unix/X${DISPLAY#:}"
await_end 5
[ "$rc" = 0 ] || fail "the X server's end gave $rc, expected 0"
[ -s "$work/err" ] && fail "the X server's end wrote to stderr"
got=$(python3 -c '
import sys
day = open(sys.argv[1], "rb").read()[4 * 1310:5 * 1310]
print(" ".join(day[s * 131 + 1:s * 131 + 1 + day[s * 131]].decode("latin-1") or "-" for s in range(10)))' "$month")
[ "$got" = "Lost Typed - - - - - - - -" ] || fail "after the X server's end day 5 holds: $got"
[ "$(stat -c %s "$month")" = $((31 * 1310)) ] || fail "the month has $(stat -c %s "$month") bytes"

# --- No display: one line that points to the headless driver, exit code 1.
rc=0
(cd "$work/scratch" && env -u DISPLAY -u WAYLAND_DISPLAY "$binary") >/dev/null 2>"$work/err" || rc=$?
[ "$rc" = 1 ] || fail "without a display the exit code is $rc, expected 1"
[ "$(wc -l <"$work/err")" = 1 ] && grep -q 'LOGBOOK_VIDEO=headless' "$work/err" ||
  fail "without a display stderr is: $(cat "$work/err")"

[ $failures = 0 ] && echo "window: all checks passed"
exit $((failures > 0))
