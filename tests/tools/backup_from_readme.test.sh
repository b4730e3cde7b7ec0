#!/usr/bin/env bash
# Archives built by a reader written from README alone, restored by logbook-tool.
# Usage: backup_from_readme.test.sh LOGBOOK_BINARY BUILD_DIR
exec /usr/bin/python3 "$(dirname "$0")/backup_from_readme.py" "$(realpath "$2")/logbook-tool"
