#!/usr/bin/env bash
# The real window under Xvfb: keys from the X server reach the program as the BIOS
# gives them, the picture is scaled and centred, full screen toggles, and the close
# button, SIGTERM and SIGINT end the program with exit code 0.
# Usage: window.test.sh LOGBOOK_BINARY BUILD_DIR
set -euo pipefail
binary=$(realpath "$1")
build=$(realpath "$2")
probe=$build/sdl-probe
for tool in Xvfb xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (xvfb, xdotool, imagemagick, python3)"; exit 1; }
done

work=$(mktemp -d)
# A display of our own, at a random number well clear of the ones people and other
# test runs use; tried until one answers.
xvfb=""
for _ in $(seq 20); do
  n=$((100 + RANDOM % 800))
  [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] && continue
  Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=:$n
  for _ in $(seq 100); do
    kill -0 $xvfb 2>/dev/null || break
    xdotool getdisplaygeometry >/dev/null 2>&1 && break 2
    sleep 0.05
  done
  kill $xvfb 2>/dev/null || true
  xvfb=""
done
[ -n "$xvfb" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
cleanup() { [ -n "$xvfb" ] && kill $xvfb 2>/dev/null && wait $xvfb 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  [ -s "$work/err" ] && sed 's/^/  stderr: /' "$work/err" | head -20
  failures=$((failures + 1))
}

# Starts "$@" in the scratch directory; sets pid, win and trace.
launch() {
  # Under a fully loaded ctest -j the X connection is now and then refused at start
  # ("x11 not available"); a second start tells that apart from a real failure.
  for attempt in 1 2; do
    trace=$work/trace.$RANDOM
    (cd "$work/scratch" && LOGBOOK_TRACE_PRESENT=$trace exec "$@") >"$work/out" 2>"$work/err" &
    pid=$!
    win=""
    for _ in $(seq 200); do
      win=$(xdotool search --pid $pid 2>/dev/null | head -1 || true)
      [ -n "$win" ] && grep -q '^present' "$trace" 2>/dev/null && break
      kill -0 $pid 2>/dev/null || break
      sleep 0.05
    done
    [ -n "$win" ] && break
    wait $pid 2>/dev/null || true
    grep -q 'x11 not available' "$work/err" || break
    echo "note: the X connection was refused at start; starting again"
    sleep 0.2
  done
  if [ -z "$win" ]; then
    fail "no window from $* on $DISPLAY (X server $(kill -0 $xvfb 2>/dev/null && echo alive || echo gone))"
    return 1
  fi
  xdotool windowfocus --sync "$win"
}

# Waits up to 2 s for the program to end; sets rc to its exit code (or "hung").
await_end() {
  for _ in $(seq 40); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
  if kill -0 $pid 2>/dev/null; then
    kill -KILL $pid
    wait $pid 2>/dev/null || true
    rc=hung
    return
  fi
  rc=0
  wait $pid || rc=$?
}

# The window manager's close button: a WM_DELETE_WINDOW message to the window.
close_window() {
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.POINTER(Event)]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
e = Event()
e.xclient.type = 33
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, e.xclient.window, 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
PY
}

# Colour of a pixel of a screenshot as "R,G,B".
pixel() { convert "$1" -format "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]" -crop "1x1+$2+$3" info:; }
expect_pixel() {
  local got
  got=$(pixel "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "$5: pixel $2,$3 of $(basename "$1") is $got, expected $4"
}
size_of() { convert "$1" -format "%wx%h" info:; }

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
close_window "$win"
await_end
[ "$rc" = 0 ] || fail "closing the probe's window gave $rc, expected 0"
[ "$(grep -c '^key' "$trace")" = 1 ] || fail "F11 reached the program: $(grep '^key' "$trace" | tr '\n' '|')"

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

launch "$binary"
close_window "$win"
await_end
[ "$rc" = 0 ] || fail "closing the program's window gave $rc, expected 0"

for signal in TERM INT; do
  launch "$binary"
  kill -$signal $pid
  await_end
  [ "$rc" = 0 ] || fail "SIG$signal gave $rc, expected 0"
done

# --- No display: one line that points to the headless driver, exit code 1.
rc=0
(cd "$work/scratch" && env -u DISPLAY -u WAYLAND_DISPLAY "$binary") >/dev/null 2>"$work/err" || rc=$?
[ "$rc" = 1 ] || fail "without a display the exit code is $rc, expected 1"
[ "$(wc -l <"$work/err")" = 1 ] && grep -q 'LOGBOOK_VIDEO=headless' "$work/err" ||
  fail "without a display stderr is: $(cat "$work/err")"

[ $failures = 0 ] && echo "window: all checks passed"
exit $((failures > 0))
