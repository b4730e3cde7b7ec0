#!/usr/bin/env bash
# logbook-tool search --regex against patterns that make a backtracking matcher take
# time exponential in the entry: (a+)+$, (a|a)+$ and (a|aa)*b over a month whose every
# entry is 61 to 67 letters a followed by '!' (the widest an entry shows) (no match is possible, so a backtracker
# tries every way to split the run). Each pattern runs over the month RUNS times; prints
# each run's wall time and peak memory as /usr/bin/time measures them, and fails when a
# run takes longer than LIMIT seconds (default 1).
# Usage: bench/search_regex.sh BUILD_DIR [RUNS] [LIMIT]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-3}
limit=${3:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
{
  echo "file,date,date_be,day,slot,from,to,text"
  for day in $(seq 1 31); do
    for slot in $(seq 1 10); do
      length=$(( 61 + (day * 10 + slot) % 7 ))
      echo "JAN2026.DTA,,,${day},${slot},,,$(printf 'a%.0s' $(seq 1 "$length"))!"
    done
  done
} >month.csv
"$build/logbook-tool" import month.csv --into . >/dev/null
slow=0
for pattern in '(a+)+$' '(a|a)+$' '(a|aa)*b'; do
  for run in $(seq 1 "$runs"); do
    status=0
    /usr/bin/time -o time.txt -f '%e %M' timeout 60 "$build/logbook-tool" search --regex "$pattern" . >/dev/null || status=$?
    read -r wall peak < <(tail -n 1 time.txt)  # after "Command exited with non-zero status"
    echo "$pattern run $run: $wall s wall, $peak KB peak, exit $status (1: no entry matches)"
    [ "$status" -eq 1 ] || slow=1
    awk -v w="$wall" -v l="$limit" 'BEGIN { exit !(w > l) }' && slow=1
  done
done
[ "$slow" -eq 0 ] || { echo "a pattern took longer than $limit s or did not answer 1"; exit 1; }
echo "every pattern answered within $limit s over 310 entries of 61-67 letters"
