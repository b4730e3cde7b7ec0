#!/usr/bin/env bash
# The launcher and conflict copies: told at every start while any exist, on stderr and in
# one notification, never merged by the launcher; nothing said once they are merged.
# Usage: launcher_conflicts.test.sh LOGBOOK_BINARY BUILD_DIR
set -u
build=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# The launcher beside a log book that only says it started, the real tool, and a
# notify-send that writes down what it was asked to show.
bin=$work/bin
mkdir -p "$bin"
cp "$source_dir/assets/logbook-launch" "$bin/"
ln -s "$build/logbook-tool" "$bin/logbook-tool"
printf '#!/bin/sh\necho started >>started\n' >"$bin/logbook"
printf '#!/bin/sh\necho "$*" >>"$NOTIFIED"\n' >"$bin/notify-send"
chmod +x "$bin/logbook" "$bin/notify-send"
home=$work/LogBook
export HOME=$work/home NOTIFIED=$work/notified DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
export LOGBOOK_BACKUP_DIR=$work/backups
mkdir -p "$HOME" "$home"

launch() {
  rm -f "$home/started" "$NOTIFIED"
  PATH=$bin:$PATH LOGBOOK_HOME=$home "$bin/logbook-launch" >"$work/out" 2>"$work/err" ||
    fail "$1: the launcher failed: $(cat "$work/err")"
  [ -s "$home/started" ] || fail "$1: the log book did not start"
}

head -c 40610 /dev/zero >"$home/JAN2026.DTA"
launch "no copies"
grep -q "conflict" "$work/err" && fail "no copies, yet told: $(cat "$work/err")"
[ -e "$NOTIFIED" ] && fail "no copies, yet a notification: $(cat "$NOTIFIED")"

cp "$home/JAN2026.DTA" "$home/JAN2026.sync-conflict-20260105-120000-ABCDEFG.DTA"
cp "$home/JAN2026.DTA" "$home/JAN2026 (1).DTA"
for start in first second; do
  launch "$start start with two copies"
  grep -q "2 conflict copies .* logbook-tool merge --conflicts $home" "$work/err" ||
    fail "$start start: not told: $(cat "$work/err")"
  [ "$(wc -l <"$NOTIFIED" 2>/dev/null)" = 1 ] || fail "$start start: not one notification: $(cat "$NOTIFIED" 2>&1)"
  [ -e "$home/JAN2026 (1).DTA" ] || fail "$start start: the launcher took a copy away"
done

PATH=$bin:$PATH logbook-tool merge --conflicts "$home" >/dev/null || fail "the copies do not merge"
launch "after the merge"
grep -q "conflict" "$work/err" && fail "merged, yet told: $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "launcher_conflicts: all passed"
exit "$failures"
