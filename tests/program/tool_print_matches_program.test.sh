#!/usr/bin/env bash
# A day typed and printed in the program, then printed again by logbook-tool from the
# month file: the two printer byte streams must be the same.
# Usage: tool_print_matches_program.test.sh LOGBOOK_BINARY BUILD_DIR
set -eu
bin=$(realpath "$1")
build=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Open JAN2026, type two slots of day 5 (Thai, then ASCII after the layout switch),
# print it, and leave.
cat > keys <<'KEYS'
x<Right><Right><Enter>jan2026<Enter><wait 3000>
<Left><Left><Enter>5<Enter>1
<Space>l;ylfu<Enter>
<Space>`Meeting at 10<Enter>
<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Ctrl+C>
5<Enter><Ctrl+P><wait 8000>0<Enter><Esc><Esc>
KEYS
LOGBOOK_VIDEO=headless LOGBOOK_KEYS=keys LOGBOOK_DATA_DIR="$build/data" \
  LOGBOOK_CLOCK="2026-01-05 09:00:00" "$bin" 2>err || { echo "program failed: $(cat err)"; exit 1; }
[ "$(stat -c %s JAN2026.DTA)" -eq $((31 * 1310)) ] || { echo "JAN2026.DTA has the wrong size"; exit 1; }
[ -s PRINTOUT/printout-0001.prn ] || { echo "no printout"; exit 1; }
[ -s PRINTOUT/printout-0001.png ] && [ -s PRINTOUT/printout-0001.pdf ] || { echo "no PNG/PDF"; exit 1; }
"$build/logbook-tool" print JAN2026.DTA 5 --out tool.prn
cmp tool.prn PRINTOUT/printout-0001.prn
"$build/logbook-tool" export JAN2026.DTA --format csv | grep -q ',5,1,06.00,07.59,สวัสดี' || { echo "export lacks the Thai entry"; exit 1; }
echo "the tool prints what the program prints"
