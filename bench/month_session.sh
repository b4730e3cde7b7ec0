#!/usr/bin/env bash
# A whole month typed in one headless session: a new month of 31 days, every day's ten
# slots filled with 60 characters each, then the program ends. Prints the wall time,
# CPU time and peak memory of the run as /usr/bin/time measures them.
# Usage: bench/month_session.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
line="Meeting with the team about the plan, notes kept in the book"  # 60 characters
[ ${#line} -eq 60 ] || { echo "the sample line is ${#line} characters"; exit 1; }
{
  # The first key stops the tune; open JAN2026 through menu item 3.
  printf 'x<Right><Right><Enter>jan2026<Enter><Left><Left><Enter>'
  for day in $(seq 1 31); do
    printf '%s<Enter>1' "$day"
    # The layout starts national: the backquote switches to ASCII for the line.
    for slot in $(seq 1 10); do printf '<Space>`%s<Enter>' "$line"; done
    printf '<Ctrl+C>'
  done
  printf '0<Enter><Esc><Esc>'
} > keys
/usr/bin/time -f '%e s wall, %U s user, %S s system, %M KB peak' \
  env LOGBOOK_VIDEO=headless LOGBOOK_KEYS=keys LOGBOOK_DATA_DIR="$build/data" \
  LOGBOOK_CLOCK="2026-01-05 09:00:00" "$build/logbook"
size=$(stat -c %s JAN2026.DTA)
[ "$size" -eq $((31 * 1310)) ] || { echo "JAN2026.DTA is $size bytes"; exit 1; }
"$build/logbook-tool" export JAN2026.DTA --format csv | grep -c "$line" | sed 's/$/ entries written/'
