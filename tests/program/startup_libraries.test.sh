#!/usr/bin/env bash
# The program starts without cairo and the libraries it brings (about 1 MB of memory):
# they are opened at the first PDF. A link that names them again fails here.
# Usage: startup_libraries.test.sh LOGBOOK_BINARY BUILD_DIR
set -euo pipefail
needed=$(readelf -d "$1" | awk '/\(NEEDED\)/ {print $5}')
[ -n "$needed" ] || { echo "FAIL: readelf found no libraries in $1"; exit 1; }
for library in libcairo pixman freetype fontconfig pango; do
  if grep -q "$library" <<<"$needed"; then
    echo "FAIL: $1 is linked against $library:"; echo "$needed"; exit 1
  fi
done
echo "ok"
