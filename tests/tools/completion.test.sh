#!/usr/bin/env bash
# logbook-tool's bash completion, loaded in bash with bash-completion's helpers: the
# commands, each command's options (read from its --help), values, month files and folders.
# Usage: completion.test.sh LOGBOOK_BINARY BUILD_DIR
set -u
build=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
helpers=/usr/share/bash-completion/bash_completion
[ -r "$helpers" ] || { echo "FAIL bash-completion is not installed ($helpers)"; exit 1; }

mkdir -p "$work/bin" "$work/dir/logs"
ln -s "$build/logbook-tool" "$work/bin/logbook-tool"
touch "$work/dir/JAN2026.DTA" "$work/dir/feb2026.dta" "$work/dir/notes.txt" "$work/dir/in.csv" \
      "$work/dir/day.json" "$work/dir/old.lbk"

# LINE: the words typed so far (the last one, maybe empty, is being completed) -> the
# completions, sorted, one a line.
cat >"$work/complete.sh" <<'EOF'
source "$1"
source "$2"
read -r -a COMP_WORDS <<<"$3"
[[ $3 == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE=$3
COMP_POINT=${#COMP_LINE}
_logbook_tool logbook-tool "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}" | sort
EOF
failures=0
# expect LINE WANTED...: every WANTED among the completions; a WANTED of !WORD must not be.
expect() {
  local line=$1; shift
  local got
  got=$(cd "$work/dir" && PATH="$work/bin:$PATH" bash "$work/complete.sh" "$helpers" \
          "$source_dir/assets/logbook-tool.bash-completion" "$line" 2>&1)
  for want in "$@"; do
    if [[ $want == !* ]]; then
      grep -qx -- "${want#!}" <<<"$got" && { echo "FAIL \"$line\": offers ${want#!}: $got"; failures=$((failures + 1)); }
    else
      grep -qx -- "$want" <<<"$got" || { echo "FAIL \"$line\": no $want in: $got"; failures=$((failures + 1)); }
    fi
  done
}
expect "logbook-tool "              export import search help help-file backup --version
expect "logbook-tool ex"            export '!import'
expect "logbook-tool export --"     --format --all-days --help '!--into'
expect "logbook-tool search x --c"  --case --color '!--regex'
expect "logbook-tool search x --color " auto always never
expect "logbook-tool export J.DTA --format " csv json text '!xml'
expect "logbook-tool export "       JAN2026.DTA feb2026.dta logs '!notes.txt' '!in.csv'
expect "logbook-tool import "       in.csv day.json logs '!JAN2026.DTA'
expect "logbook-tool import - --into " logs '!JAN2026.DTA'
expect "logbook-tool restore "      old.lbk '!notes.txt'
expect "logbook-tool help "         export search help-file '!help'
[ "$failures" -eq 0 ] && echo "completion: all passed"
exit $((failures > 0))
