#!/usr/bin/env bash
# A year of months printed as one PDF document: twelve month files of 2026, every one of
# the 365 days with all ten slots filled (Thai with marks and Latin, about 100 bytes in
# the log book's code each), then `logbook-tool print DIR --out year.pdf`, RUNS times.
# Prints each run's wall time, CPU time and peak memory as /usr/bin/time measures them,
# then the median wall time and the document's pages and size.
# Usage: bench/year_document.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
thai="ประชุมทีมเรื่องแผนงานปีหน้า ผู้ใหญ่บ้านมาด้วย ก๋วยเตี๋ยวเที่ยง"
{
  echo "file,date,date_be,day,slot,from,to,text"
  for month in 1 2 3 4 5 6 7 8 9 10 11 12; do
    code=$(date -d "2026-$month-01" +%b | tr a-z A-Z)
    days=$(date -d "2026-$month-01 +1 month -1 day" +%d)
    for day in $(seq 1 "$days"); do
      for slot in $(seq 1 10); do
        echo "${code}2026.DTA,2026-$(printf %02d "$month")-$(printf %02d "$day"),,${day},${slot},,,$thai day $day slot $slot"
      done
    done
  done
} >year.csv
"$build/logbook-tool" import year.csv --into . >/dev/null
[ "$(ls ./*.DTA | wc -l)" -eq 12 ] || { echo "the twelve month files were not made"; exit 1; }
walls=()
for run in $(seq 1 "$runs"); do
  /usr/bin/time -o time.txt -f '%e %U %S %M' "$build/logbook-tool" print . --out year.pdf
  read -r wall user system peak <time.txt
  echo "run $run: $wall s wall, $user s user, $system s system, $peak KB peak"
  walls+=("$wall")
done
median=$(printf '%s\n' "${walls[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
pages=$(pdfinfo year.pdf | awk '/^Pages:/ {print $2}')
echo "median $median s wall for 365 days, 3650 entries: $pages pages, $(( $(stat -c %s year.pdf) / 1024 )) KB"
