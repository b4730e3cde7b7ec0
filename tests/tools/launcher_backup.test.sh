#!/usr/bin/env bash
# The launcher's daily backup: one a day in backups/ beside the month files, none when
# nothing changed, the last 30 kept, and a failure that never keeps the log book shut.
# Usage: launcher_backup.test.sh LOGBOOK_BINARY BUILD_DIR
set -u
build=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# The launcher beside a log book that only says it started, and the real tool.
bin=$work/bin
mkdir -p "$bin"
cp "$source_dir/assets/logbook-launch" "$bin/"
ln -s "$build/logbook-tool" "$bin/logbook-tool"
cat >"$bin/logbook" <<'EOF'
#!/bin/sh
echo started >>started
EOF
chmod +x "$bin/logbook"
home=$work/LogBook
today=logbook-$(date +%Y-%m-%d).lbk

launch() {
  rm -f "$home/started"
  LOGBOOK_HOME=$home "$bin/logbook-launch" >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" -eq 0 ] || fail "$1: the launcher ended with $code: $(cat "$work/err")"
  [ -s "$home/started" ] || fail "$1: the log book did not start"
}
dated() { ls "$home/backups" 2>/dev/null | grep -c '^logbook-.*\.lbk$'; }

launch "first start"
[ -e "$home/backups" ] && fail "first start: a backup of no month files"

head -c 40610 /dev/urandom >"$home/JAN2026.DTA"
head -c 36680 /dev/urandom >"$home/FEB2026.DTA"
launch "with two months"
[ -s "$home/backups/$today" ] || fail "no backup $today"
"$build/logbook-tool" verify "$home/backups/$today" >/dev/null || fail "today's backup does not verify"
[ "$(cat "$work/err")" = "" ] || fail "a sound backup says: $(cat "$work/err")"

# Once a day: a second start leaves today's archive as it is, even after a change.
before=$(stat -c %Y.%i "$home/backups/$today")
echo changed >>"$home/JAN2026.DTA"
sleep 1
launch "second start today"
[ "$(stat -c %Y.%i "$home/backups/$today")" = "$before" ] || fail "today's backup was made again"

# The next day with nothing changed: no new archive.
mv "$home/backups/$today" "$home/backups/logbook-2000-01-01.lbk"
"$build/logbook-tool" backup "$home" --to "$home/backups/logbook-2000-01-01.lbk" >/dev/null
launch "unchanged"
[ -e "$home/backups/$today" ] && fail "a backup although nothing changed"

# A change, and 35 older archives besides a file of the user's: 30 dated ones stay.
for y in $(seq 1901 1935); do cp "$home/backups/logbook-2000-01-01.lbk" "$home/backups/logbook-$y-01-01.lbk"; done
echo mine >"$home/backups/notes.txt"
echo again >>"$home/FEB2026.DTA"
launch "changed"
[ -s "$home/backups/$today" ] || fail "no backup after a change"
[ "$(dated)" -eq 30 ] || fail "$(dated) dated backups kept, expected 30"
[ -e "$home/backups/logbook-1907-01-01.lbk" ] && fail "logbook-1907-01-01.lbk is one of the 7 oldest, not removed"
[ -e "$home/backups/logbook-1908-01-01.lbk" ] || fail "logbook-1908-01-01.lbk was removed"
[ -e "$home/backups/notes.txt" ] || fail "a file that is not a dated backup was removed"
"$build/logbook-tool" restore "$home/backups/$today" --into "$work/restored" >/dev/null || fail "restore"
cmp -s "$home/FEB2026.DTA" "$work/restored/FEB2026.DTA" || fail "the restored FEB2026.DTA differs"

# Failures are told, and the log book starts: backups/ that cannot be written, no tool.
rm -rf "$home/backups"
echo "not a folder" >"$home/backups"
launch "backups is a file"
grep -q "daily backup .* failed" "$work/err" || fail "a failed backup is not reported: $(cat "$work/err")"
rm -f "$home/backups" "$bin/logbook-tool"
PATH=/usr/bin:/bin launch "no logbook-tool"
grep -q "logbook-tool is not installed" "$work/err" || fail "a missing tool is not reported: $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "launcher_backup: all passed"
exit "$failures"
