#!/usr/bin/env bash
# Years of full month files (ten years, 120 months, unless told) backed up, verified and
# restored, plain and encrypted, and the launcher's daily check when nothing changed.
# Prints the wall time, CPU time and peak memory of each step as /usr/bin/time measures
# them. Usage: bench/backup.sh BUILD_DIR [MONTHS]   (a multiple of 12: 1200 is a century)
set -euo pipefail
build=$(realpath "${1:-build}")
months=${2:-120}
tool=$build/logbook-tool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir diary
for year in $(seq $((2026 - months / 12)) 2025); do
  for month in JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC; do
    head -c $((31 * 1310)) /dev/urandom >"diary/$month$year.DTA"
  done
done
printf 'a passphrase for the benchmark\n' >pass
step() {
  local what=$1
  shift
  /usr/bin/time -o times -f "$what: %e s wall, %U s user, %S s system, %M KB peak" "$@" >/dev/null
  cat times
}
echo "$(ls diary | wc -l) month files, $(du -sk diary | cut -f1) KB"
step "backup" "$tool" backup diary --to plain.lbk
step "verify" "$tool" verify plain.lbk
step "restore" "$tool" restore plain.lbk --into restored
step "backup, unchanged since the last" "$tool" backup diary --to next.lbk --unless-same-as plain.lbk
step "backup --encrypt" "$tool" backup diary --to sealed.lbk --encrypt --passphrase-fd 3 3<pass
step "verify, encrypted" "$tool" verify sealed.lbk --passphrase-fd 3 3<pass
step "restore, encrypted" "$tool" restore sealed.lbk --into restored2 --passphrase-fd 3 3<pass
diff -r diary restored >/dev/null && diff -r diary restored2 >/dev/null && echo "both restores equal the diary"
[ ! -e next.lbk ] || { echo "an unchanged folder was backed up again"; exit 1; }
