#!/usr/bin/env bash
# Injected file faults at every file operation of a session, and SIGTERM during day
# entry: nothing typed is lost, and each failure ends the run as it should.
# Usage: faults.test.sh LOGBOOK_BINARY BUILD_DIR
set -eu
exec python3 "$(dirname "$0")/faults.py" "$1" "$2"
