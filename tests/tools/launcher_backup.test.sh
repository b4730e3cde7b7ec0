#!/usr/bin/env bash
# The launcher's daily backup over faked days: one a day, named for the machine, none
# when nothing changed, this machine's last 30 kept and nothing else ever removed, odd
# entries told but no reason to fail, and a failure that never keeps the log book shut.
# Usage: launcher_backup.test.sh LOGBOOK_BINARY BUILD_DIR
set -u
source "$(dirname "$0")/../support/launcher_bin.sh"

# The launcher beside a log book that only says it started, and the real tool; `date`
# and `uname -n` answer the day and the machine the test sets.
cat >"$bin/logbook" <<'SH'
#!/bin/sh
echo started >>started
SH
cat >"$bin/date" <<'SH'
#!/bin/sh
[ "$*" = "+%Y-%m-%d" ] && { echo "$FAKE_DAY"; exit 0; }
exec /bin/date "$@"
SH
cat >"$bin/uname" <<'SH'
#!/bin/sh
[ "$*" = "-n" ] && { echo "$FAKE_HOST"; exit 0; }
exec /bin/uname "$@"
SH
chmod +x "$bin/logbook" "$bin/date" "$bin/uname"
home=$work/LogBook
export FAKE_DAY=2026-01-05 FAKE_HOST=desk
# No desktop keyring here unless the test starts one, and nothing kept in the real home.
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
unset XDG_STATE_HOME DBUS_SESSION_BUS_ADDRESS DISPLAY
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

launch() {
  rm -f "$home/started"
  PATH=$bin:$PATH LOGBOOK_HOME=$home "$bin/logbook-launch" >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" -eq 0 ] || fail "$1: the launcher ended with $code: $(cat "$work/err")"
  [ -s "$home/started" ] || fail "$1: the log book did not start"
}
mine() { ls "$home/backups" 2>/dev/null | grep -c "^logbook-$FAKE_HOST-.*\.lbk$"; }
archive() { echo "$home/backups/logbook-$FAKE_HOST-$FAKE_DAY.lbk"; }

launch "first start"
[ -e "$home/backups" ] && fail "first start: a backup folder for no month files"

# A month file that is a link leading nowhere, first in the folder's order: told, and
# the rest backed up.
ln -s /nowhere/at/all "$home/APR2025.DTA"
head -c 40610 /dev/urandom >"$home/JAN2026.DTA"
head -c 36680 /dev/urandom >"$home/FEB2026.DTA"
launch "a dangling link and two months"
[ -s "$(archive)" ] || fail "no backup $(archive)"
"$build/logbook-tool" verify "$(archive)" >"$work/verify" || fail "today's backup does not verify"
grep -q "sound, 2 month files" "$work/verify" || fail "the backup holds: $(tail -n 1 "$work/verify")"
grep -q "APR2025.DTA is a symbolic link that leads nowhere" "$work/err" || fail "the link is not told: $(cat "$work/err")"
grep -q "failed" "$work/err" && fail "an odd entry made the backup fail: $(cat "$work/err")"
rm "$home/APR2025.DTA"

# Only a link leading nowhere: nothing to back up, said, and no archive.
mkdir -p "$work/only" && ln -s /nowhere "$work/only/MAY2025.DTA"
LOGBOOK_HOME=$work/only PATH=$bin:$PATH "$bin/logbook-launch" >/dev/null 2>"$work/err" || fail "only a dangling link"
ls "$work/only/backups" 2>/dev/null | grep -q . && fail "an archive of nothing"
grep -q "leads nowhere" "$work/err" || fail "the only month's link is not told: $(cat "$work/err")"

# Once a day: a second start leaves today's archive as it is, even after a change.
before=$(stat -c %Y.%i "$(archive)")
echo changed >>"$home/JAN2026.DTA"
launch "second start today"
[ "$(stat -c %Y.%i "$(archive)")" = "$before" ] || fail "today's backup was made again"

# The next day with nothing changed since: no new archive.
FAKE_DAY=2026-01-06 launch "changed, next day"
FAKE_DAY=2026-01-07 launch "unchanged"
[ -e "$home/backups/logbook-desk-2026-01-07.lbk" ] && fail "a backup although nothing changed"

# A folder named as a month: told, the archive made, and pruning goes on. Beside this
# machine's 35 older archives lie another machine's, a user's file and link in the
# launcher's old naming, and a user's file in this machine's naming that is no archive:
# only this machine's archives are pruned, to 30.
mkdir "$home/MAR2026.DTA"
for d in $(seq -w 1 35); do cp "$home/backups/logbook-desk-2026-01-06.lbk" "$home/backups/logbook-desk-2025-01-$d.lbk"; done
for d in 01 02; do cp "$home/backups/logbook-desk-2026-01-06.lbk" "$home/backups/logbook-laptop-2024-01-$d.lbk"; done
echo mine >"$home/backups/logbook-2019-05-05.lbk"
ln -s "$home/JAN2026.DTA" "$home/backups/logbook-2019-05-06.lbk"
echo "my notes" >"$home/backups/logbook-desk-2000-01-01.lbk"
ln -s "$home/backups/logbook-desk-2025-01-01.lbk" "$home/backups/logbook-desk-2000-01-02.lbk"
echo again >>"$home/FEB2026.DTA"
FAKE_DAY=2026-02-01 launch "changed, with a folder named as a month"
[ -s "$home/backups/logbook-desk-2026-02-01.lbk" ] || fail "no backup beside a folder named as a month"
grep -q "MAR2026.DTA is a directory" "$work/err" || fail "the folder is not told: $(cat "$work/err")"
grep -q "failed" "$work/err" && fail "a folder named as a month made the backup fail"
[ "$(mine)" -eq 32 ] || fail "$(mine) of this machine's names kept, expected 30 archives and 2 of the user's"
[ -e "$home/backups/logbook-desk-2025-01-08.lbk" ] && fail "logbook-desk-2025-01-08.lbk is one of the 8 oldest, not removed"
[ -e "$home/backups/logbook-desk-2025-01-09.lbk" ] || fail "logbook-desk-2025-01-09.lbk was removed"
for kept in logbook-laptop-2024-01-01.lbk logbook-2019-05-05.lbk logbook-2019-05-06.lbk logbook-desk-2000-01-01.lbk \
  logbook-desk-2000-01-02.lbk; do
  [ -e "$home/backups/$kept" ] || [ -L "$home/backups/$kept" ] || fail "$kept is not the launcher's, and was removed"
done
"$build/logbook-tool" restore "$home/backups/logbook-desk-2026-02-01.lbk" --into "$work/restored" >/dev/null ||
  fail "restore"
cmp -s "$home/FEB2026.DTA" "$work/restored/FEB2026.DTA" || fail "the restored FEB2026.DTA differs"
rmdir "$home/MAR2026.DTA"

# The other machine, the same day on the same synchronised folder: its own archive,
# compared with its own last, and none of this machine's pruned.
FAKE_HOST=laptop FAKE_DAY=2026-02-01 launch "another machine"
[ -s "$home/backups/logbook-laptop-2026-02-01.lbk" ] || fail "the other machine made no archive of its own"
[ "$(mine)" -eq 32 ] || fail "the other machine pruned this one's archives: $(mine) left"

# The backup folder can be elsewhere.
echo later >>"$home/FEB2026.DTA"
FAKE_DAY=2026-02-02 LOGBOOK_BACKUP_DIR=$work/elsewhere launch "LOGBOOK_BACKUP_DIR"
[ -s "$work/elsewhere/logbook-desk-2026-02-02.lbk" ] || fail "no archive in LOGBOOK_BACKUP_DIR"
[ -e "$home/backups/logbook-desk-2026-02-02.lbk" ] && fail "LOGBOOK_BACKUP_DIR was not used alone"

# Without a keyring the daily backup is plain and says so once; with a passphrase kept
# in a keyring (a private session bus and an unlocked keyring of this test's own) it is
# encrypted, compared with the last encrypted one, and the passphrase is in no file.
[ -e "$HOME/.local/state/logbook/plain-backup-told" ] || fail "the first plain backup was not told"
rm "$HOME/.local/state/logbook/plain-backup-told"
echo "day 3" >>"$home/FEB2026.DTA"
FAKE_DAY=2026-02-03 launch "no keyring"
grep -q "the daily backup is not encrypted" "$work/err" || fail "a plain backup is not told: $(cat "$work/err")"
[ "$(head -c 10 "$home/backups/logbook-desk-2026-02-03.lbk" | tail -c 1 | od -An -tu1 | tr -d ' ')" = 0 ] ||
  fail "without a keyring the archive is not plain"
echo "day 4" >>"$home/FEB2026.DTA"
FAKE_DAY=2026-02-04 launch "no keyring, again"
[ -s "$home/backups/logbook-desk-2026-02-04.lbk" ] || fail "no plain backup on the second day without a keyring"
grep -q "not encrypted" "$work/err" && fail "the plain backup is told again"
if ! command -v dbus-launch >/dev/null || ! command -v gnome-keyring-daemon >/dev/null ||
  ! command -v secret-tool >/dev/null; then
  echo "SKIP the keyring part: dbus-launch, gnome-keyring-daemon or secret-tool is missing"
elif ! eval "$(dbus-launch --sh-syntax)" || ! printf 'keyring password' | gnome-keyring-daemon --unlock \
  --components=secrets >/dev/null || ! printf x | secret-tool store --label=probe probe yes 2>/dev/null; then
  echo "SKIP the keyring part: no session bus or keyring can be started here"
else
  secret-tool clear probe yes
  printf 'a daily passphrase\n' >"$work/daily-pass"
  "$build/logbook-tool" keyring set --passphrase-fd 3 3<"$work/daily-pass" >/dev/null || fail "keyring set"
  "$build/logbook-tool" keyring status | grep -q "a passphrase is kept" || fail "keyring status after set"
  echo "day 5" >>"$home/FEB2026.DTA"
  FAKE_DAY=2026-02-05 launch "a passphrase in the keyring"
  sealed=$home/backups/logbook-desk-2026-02-05.lbk
  [ "$(head -c 10 "$sealed" | tail -c 1 | od -An -tu1 | tr -d ' ')" = 1 ] || fail "the daily backup is not encrypted"
  "$build/logbook-tool" verify "$sealed" --passphrase-fd 3 3<"$work/daily-pass" >/dev/null ||
    fail "the encrypted daily backup does not verify with the passphrase"
  [ -s "$work/err" ] && fail "an encrypted backup says: $(cat "$work/err")"
  FAKE_DAY=2026-02-06 launch "encrypted, unchanged"
  [ -e "$home/backups/logbook-desk-2026-02-06.lbk" ] && fail "an encrypted backup although nothing changed"
  grep -rlF "a daily passphrase" "$HOME" "$home" "$XDG_RUNTIME_DIR" 2>/dev/null | grep -q . &&
    fail "the passphrase is in a file in the clear: $(grep -rlF "a daily passphrase" "$HOME" "$home" "$XDG_RUNTIME_DIR")"
  "$build/logbook-tool" keyring forget >/dev/null || fail "keyring forget"
  "$build/logbook-tool" keyring status | grep -q "no passphrase is kept" || fail "keyring status after forget"
  kill "$DBUS_SESSION_BUS_PID"
  unset DBUS_SESSION_BUS_ADDRESS
fi

# Failures are told, and the log book starts: a backup folder that cannot be written, no tool.
FAKE_DAY=2026-02-07 LOGBOOK_BACKUP_DIR=$work/notafolder
echo "not a folder" >"$LOGBOOK_BACKUP_DIR"
LOGBOOK_BACKUP_DIR=$LOGBOOK_BACKUP_DIR launch "the backup folder is a file"
grep -q "daily backup .* failed" "$work/err" || fail "a failed backup is not reported: $(cat "$work/err")"
rm -f "$bin/logbook-tool"
PATH=/usr/bin:/bin launch "no logbook-tool"
grep -q "logbook-tool is not installed" "$work/err" || fail "a missing tool is not reported: $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "launcher_backup: all passed"
exit "$failures"
