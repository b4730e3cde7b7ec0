#!/usr/bin/env bash
# Every setting the program and its launcher read is named in README.md, the man page
# and `logbook --help`; the keys and settings of the window are also on the help pages
# (assets/help.txt), which a user reads with F1. Each manual page names what its
# program's --help names.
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
# Each program's manual page, as a reader sees it, names every command and option its
# --help names (the pages rendered at a great line length without hyphenation, so that no
# option is broken over a line).
command -v groff >/dev/null || fail "groff is not installed"
render() { groff -man -Tascii -P-cbou -rLL=1000n -rHY=0 "$root/man/$1.1" 2>/dev/null; }
options() { grep -oE -- '--[a-z][a-z-]*' | sort -u; }
tool=$2/logbook-tool
render logbook-tool >"$work/logbook-tool.page"
commands=$("$tool" --help | awk '/^  [a-z]/ {print $1}')
[ "$(wc -w <<<"$commands")" -gt 8 ] || fail "found too few commands in logbook-tool --help: $commands"
for command in $commands; do
  # A command is a tag of its own in COMMANDS.
  grep -qE "^ {7}$command( |\$)" "$work/logbook-tool.page" || fail "logbook-tool(1) has no entry for $command"
  for option in $("$tool" "$command" --help | options); do
    grep -qF -- "$option" "$work/logbook-tool.page" || fail "logbook-tool(1) does not name $command's $option"
  done
done
for option in $("$tool" --help | options); do
  grep -qF -- "$option" "$work/logbook-tool.page" || fail "logbook-tool(1) does not name $option"
done
for program in logbook logbook-launch; do
  render "$program" >"$work/$program.page"
  case $program in
    logbook) "$1" --help >"$work/$program.help" ;;
    *) sh "$root/assets/logbook-launch" --help >"$work/$program.help" ;;
  esac
  for word in $(options <"$work/$program.help") $(grep -oE 'LOGBOOK_[A-Z_]+' "$work/$program.help" | sort -u); do
    grep -qF -- "$word" "$work/$program.page" || fail "$program(1) does not name $word of $program --help"
  done
done

[ "$failures" -eq 0 ] && echo "documented: all passed"
exit $((failures > 0))
