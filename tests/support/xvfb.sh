# Shared by the tests that drive the real window: an X server of their own, the program
# started in it, keys and screenshots through the X server, and a clean end.
# Sourced after `set -euo pipefail`; sets work (a scratch directory removed at exit).
for tool in Xvfb xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (xvfb, xdotool, imagemagick, python3)"; exit 1; }
done

work=$(mktemp -d)
pid=""
source "$(dirname "${BASH_SOURCE[0]}")/own_x_server.sh"
start_own_x_server
cleanup() {
  # A program left running by a failed check goes first, then our X server.
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; wait "$pid" 2>/dev/null || true; fi
  [ -n "$xvfb" ] && kill $xvfb 2>/dev/null && wait $xvfb 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# A command that fails outside a check ends the test at once (set -e); say which, so a
# failure under load is not a silent one.
set -E
trap 'echo "FAIL: line $LINENO of ${BASH_SOURCE[0]##*/} ended the test: $BASH_COMMAND (exit $?)"' ERR

failures=0
fail() {
  echo "FAIL: $*"
  [ -s "$work/err" ] && sed 's/^/  stderr: /' "$work/err" | head -20
  failures=$((failures + 1))
}

# Starts "$@" in launch_dir (default $work/scratch); sets pid, win and trace.
launch() {
  # Under a fully loaded ctest -j the X connection is now and then refused at start
  # ("x11 not available"); a second start tells that apart from a real failure.
  for attempt in 1 2; do
    trace=$work/trace.$RANDOM
    (cd "${launch_dir:-$work/scratch}" && LOGBOOK_TRACE_PRESENT=$trace exec "$@") >"$work/out" 2>"$work/err" &
    pid=$!
    win=""
    for _ in $(seq 400); do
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

# Waits up to SECONDS (default 2) for the program to end; sets rc to its exit code
# (or "hung").
await_end() {
  for _ in $(seq $((${1:-2} * 20))); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
  if kill -0 $pid 2>/dev/null; then
    kill -KILL $pid
    wait $pid 2>/dev/null || true
    rc=hung
  else
    rc=0
    wait $pid || rc=$?
  fi
  # Reaped: the number may now belong to someone else.
  pid=""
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
