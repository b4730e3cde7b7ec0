# Starts an X server of our own (Xvfb, 1280 x 1024 x 24) at a random display number well
# clear of the ones people and other runs use, tried until one answers. Sets xvfb (its
# pid) and DISPLAY; the caller ends it. Sourced.
start_own_x_server() {
  xvfb=""
  local n
  for _ in $(seq 20); do
    n=$((100 + RANDOM % 800))
    [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] && continue
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=:$n
    for _ in $(seq 100); do
      kill -0 $xvfb 2>/dev/null || break
      xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
      sleep 0.05
    done
    kill $xvfb 2>/dev/null || true
    xvfb=""
  done
  echo "FAIL: Xvfb did not start"
  exit 1
}
