#!/usr/bin/env bash
# `cmake --install` lays out a desktop program under the prefix it is given, and the
# launcher starts the installed log book in ~/LogBook.
# Usage: install.test.sh LOGBOOK_BINARY BUILD_DIR
set -u
build=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# DESTDIR keeps a destination that ignores the prefix inside $work, where the
# manifest check below catches it.
prefix=$work/prefix
stage=$work/stage
if ! DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"; fail "cmake --install"; exit 1
fi
root=$stage$prefix
while read -r path; do
  case $path in "$prefix"/*) ;; *) fail "installed outside the prefix: $path" ;; esac
done <"$build/install_manifest.txt"

for f in bin/logbook bin/logbook-tool bin/logbook-launch; do
  [ -x "$root/$f" ] || fail "$f is not an installed program"
done
for f in share/logbook/TITLE6.FIG share/logbook/HELP.VGA share/applications/logbook.desktop \
         share/icons/hicolor/scalable/apps/logbook.svg share/icons/hicolor/64x64/apps/logbook.png \
         share/icons/hicolor/48x48/apps/logbook.png share/logbook/logbook.png \
         share/man/man1/logbook.1.gz share/man/man1/logbook-tool.1.gz share/man/man1/logbook-launch.1.gz \
         share/doc/logbook/copyright share/doc/logbook/changelog.gz \
         share/bash-completion/completions/logbook-tool \
         share/metainfo/org.logbook.LogBook.metainfo.xml; do
  [ -s "$root/$f" ] || fail "$f is missing"
done

desktop=$root/share/applications/logbook.desktop
exec_cmd=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/bin/$exec_cmd" ] || fail "the desktop entry runs '$exec_cmd', which is not installed"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -e "$root/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon '$icon' is not installed"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/share/metainfo/org.logbook.LogBook.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "appstreamcli validate"; }
fi
if command -v groff >/dev/null; then
  for page in logbook logbook-tool logbook-launch; do
    out=$(zcat "$root/share/man/man1/$page.1.gz" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$out" ] || fail "man page $page: $out"
  done
fi

"$root/bin/logbook" --version | grep -q '^logbook ' || fail "logbook --version"
"$root/bin/logbook-tool" --help | grep -q 'export' || fail "logbook-tool --help"

# Installed anywhere: an installed tree moved elsewhere, with the build tree gone, still
# finds its data beside bin/. The build tree is hidden from the run under an empty folder
# in a mount namespace of its own, so the build stays for the other tests; where no
# namespace can be made, a fresh build of the programs is installed and removed instead.
# The launcher, found through the desktop entry's name alone, with neither program on
# the PATH and no LOGBOOK_DATA_DIR, makes ~/LogBook and runs the log book there.
mkdir -p "$work/empty" "$work/home" "$work/built"
without_build=(unshare --map-root-user --mount sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh
               "$work/empty" "$build")
installed=$root
if ! "${without_build[@]}" true 2>/dev/null; then
  echo "note: no mount namespace here; installing from a fresh build that is then removed"
  fresh=$work/fresh
  cmake -S "$(dirname "$0")/../.." -B "$fresh" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOGBOOK_BENCH=OFF >/dev/null &&
    cmake --build "$fresh" --target logbook logbook-tool data >/dev/null &&
    DESTDIR=$work/fresh-stage cmake --install "$fresh" --prefix "$prefix" >/dev/null || fail "the fresh build"
  rm -rf "$fresh"
  installed=$work/fresh-stage$prefix
  without_build=()
fi
moved=$work/moved
mv "$installed" "$moved"
printf '%s' '<Esc><shot menu><F1><Enter><shot help>' >"$work/keys"
session=(LOGBOOK_VIDEO=headless LOGBOOK_CLOCK="2024-01-15 10:00:00" LOGBOOK_KEYS="$work/keys")
(cd / && env -u LOGBOOK_DATA_DIR HOME="$work/home" PATH=/usr/bin:/bin "${session[@]}" \
    "${without_build[@]}" "$moved/bin/$exec_cmd" >"$work/launch.out" 2>"$work/launch.err")
code=$?
[ "$code" -eq 3 ] || { fail "launcher: exit code $code, expected 3 (key script ended)"; cat "$work/launch.err"; }
[ -d "$work/home/LogBook" ] || fail "the launcher did not make ~/LogBook"
[ -s "$work/home/LogBook/final.png" ] || fail "the log book did not run in ~/LogBook"
[ "$(stat -c %s "$work/home/LogBook/JAN2024.DTA" 2>/dev/null)" = 40610 ] ||
  fail "the launcher did not open the current month (--month this)"
# The same session from the build tree (as the launcher starts it) shows the same title panel and help page.
(cd "$work/built" && env "${session[@]}" LOGBOOK_DATA_DIR="$build/data" "$build/logbook" --month this >/dev/null 2>&1)
for shot in menu help; do
  cmp -s "$work/home/LogBook/$shot.png" "$work/built/$shot.png" ||
    fail "the moved install shows another $shot screen than the build tree"
done
(cd / && env -u LOGBOOK_DATA_DIR HOME="$work/home" LOGBOOK_HOME="$work/elsewhere" LOGBOOK_VIDEO=headless \
    "${without_build[@]}" "$moved/bin/logbook-launch" >/dev/null 2>&1)
[ -s "$work/elsewhere/final.png" ] || fail "the launcher did not honour LOGBOOK_HOME"

[ "$failures" -eq 0 ] && echo "install: all passed"
exit "$failures"
