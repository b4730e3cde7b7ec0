#!/usr/bin/env bash
# Every setting the program and its launcher read is named in README.md, the man page
# and `logbook --help`; the keys and settings of the window are also on the help pages
# (assets/help.txt), which a user reads with F1.
# Usage: documented.test.sh LOGBOOK_BINARY BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$1" --help >"$work/usage"
docs=("$root/README.md" "$root/man/logbook.1" "$work/usage")
read_by_program=$( (grep -rhoE '(get|getenv)\("LOGBOOK_[A-Z_]+"\)' "$root/src"
                    grep -hoE '\$\{?LOGBOOK_[A-Z_]+' "$root/assets/logbook-launch") |
                  grep -oE 'LOGBOOK_[A-Z_]+' | sort -u)
[ "$(wc -l <<<"$read_by_program")" -gt 5 ] || fail "found too few settings in the sources: $read_by_program"
for name in $read_by_program; do
  for doc in "${docs[@]}"; do grep -qF "$name" "$doc" || fail "$name is not in $(basename "$doc")"; done
done
for name in F11 'Alt[-+]Enter' LOGBOOK_ASPECT LOGBOOK_HOME LOGBOOK_TRACE_PRESENT; do
  for doc in "${docs[@]}" "$root/assets/help.txt"; do
    grep -qE "$name" "$doc" || fail "$name is not in $(basename "$doc")"
  done
done
[ "$failures" -eq 0 ] && echo "documented: all passed"
exit $((failures > 0))
