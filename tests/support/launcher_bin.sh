# Shared by the launcher's tests: a scratch folder removed at exit, a failure count, and
# a folder bin/ holding the launcher as installed beside the real logbook-tool. Sourced
# with the test's own arguments (LOGBOOK_BINARY BUILD_DIR) after `set -u`; sets build,
# source_dir, work and bin. The test puts a log book of its choice in bin/.
build=$(realpath "$2")
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

bin=$work/bin
mkdir -p "$bin"
cp "$source_dir/assets/logbook-launch" "$bin/"
ln -s "$build/logbook-tool" "$bin/logbook-tool"
