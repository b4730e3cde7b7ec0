#!/usr/bin/env bash
# A new user's first session, in the real window under Xvfb: create a month, type a day
# in Thai and Latin, print it, page through the month, read the help, and leave. Every
# main screen is captured and checked by a few of its colours; the month file and the
# printout are checked afterwards.
# Usage: walkthrough.test.sh LOGBOOK_BINARY BUILD_DIR
# WALKTHROUGH_SHOTS_DIR=DIR also keeps the screens (640 x 350) and a small printout there.
set -euo pipefail
binary=$(realpath "$1")
build=$(realpath "$2")
source "$(dirname "$0")/../support/xvfb.sh"
if [ -n "${WALKTHROUGH_SHOTS_DIR:-}" ]; then
  mkdir -p "$WALKTHROUGH_SHOTS_DIR"
  WALKTHROUGH_SHOTS_DIR=$(realpath "$WALKTHROUGH_SHOTS_DIR")
fi
command -v pdfinfo >/dev/null || { echo "FAIL: pdfinfo is not installed (poppler-utils)"; exit 1; }

home=$work/home
launch_dir=$home/LogBook
mkdir -p "$launch_dir"

blue=0,0,170 cyan=0,170,170 green=0,170,0 grey=170,170,170 magenta=170,0,170
orange=170,85,0 yellow=255,255,85 white=255,255,255
# Regions of the 640 x 350 page.
clock_digits=120x12+262+9
slot1_text=400x22+66+38
slot2_text=400x22+66+68
browser_title=400x20+120+4

# The window as a 640 x 350 picture: every page pixel is a 2 x 2 block of the window.
capture() {
  import -window "$win" "$work/window.png"
  convert "$work/window.png" -sample 640x350 "$1"
}

# One check of a capture: "X,Y=RGB" (that pixel), "ink:REGION=RGB>=N" (at least N pixels
# of that colour in the region), "blank:REGION=RGB" (none of it), "same:REGION=NAME" and
# "differs:REGION=NAME" (against the same region of the earlier capture NAME). Sets why
# when it does not hold.
holds() {
  local image=$1 check=$2 got
  case $check in
    ink:* | blank:*)
      local region=${check#*:}; region=${region%%=*}
      local want=${check#*=} colour least
      if [ "${check%%:*}" = ink ]; then colour=${want%>=*} least=${want#*>=}; else colour=$want least=0; fi
      got=$(convert "$image" -crop "$region" +repage -format %c histogram:info:- |
            awk -v c="($colour)" '$2 == c {sub(":", "", $1); print $1}')
      if [ "${check%%:*}" = ink ]; then
        [ "${got:-0}" -ge "$least" ] || { why="$region has ${got:-0} pixels of $colour, expected at least $least"; return 1; }
      else
        [ -z "$got" ] || { why="$region has $got pixels of $colour, expected none"; return 1; }
      fi
      ;;
    same:* | differs:*)
      local kind=${check%%:*} region=${check#*:}; region=${region%%=*}
      local other=$work/${check#*=}.png
      convert "$image" -crop "$region" +repage "$work/this-region.png"
      convert "$other" -crop "$region" +repage "$work/that-region.png"
      got=$(compare -metric AE "$work/this-region.png" "$work/that-region.png" null: 2>&1 || true)
      [[ $got =~ ^[0-9]+$ ]] || { why="comparing $region: $got"; return 1; }
      if [ "$kind" = same ]; then
        [ "$got" = 0 ] || { why="$region differs from $(basename "$other") in $got pixels"; return 1; }
      else
        [ "$got" != 0 ] || { why="$region is the same as in $(basename "$other")"; return 1; }
      fi
      ;;
    *)
      local xy=${check%%=*}
      got=$(pixel "$image" "${xy%,*}" "${xy#*,}")
      [ "$got" = "${check#*=}" ] || { why="pixel $xy is $got, expected ${check#*=}"; return 1; }
      ;;
  esac
}

# Captures the window as NAME until every check holds; 30 s without that ends the run
# (what follows would only fail in its wake), keeping the last capture beside the build.
await_screen() {
  local name=$1 what=$2 deadline=$((SECONDS + 30)) check ok
  shift 2
  while :; do
    ok=1
    if capture "$work/$name.png" 2>"$work/capture-err"; then
      for check in "$@"; do holds "$work/$name.png" "$check" || { ok=0; break; }; done
    else
      ok=0 why="no capture of the window: $(head -1 "$work/capture-err")"
    fi
    [ $ok = 1 ] && return 0
    if ! kill -0 $pid 2>/dev/null || [ $SECONDS -ge $deadline ]; then
      cp "$work/$name.png" "$build/walkthrough-$name.png" 2>/dev/null || true
      fail "$what: $why (the last capture: $build/walkthrough-$name.png)"
      exit 1
    fi
    sleep 0.2
  done
}

keep() { [ -z "${WALKTHROUGH_SHOTS_DIR:-}" ] || cp "$work/$1.png" "$WALKTHROUGH_SHOTS_DIR/$2.png"; }
press() { xdotool key --delay 30 "$@"; }
typed() { xdotool type --delay 30 "$1"; }

HOME=$home LOGBOOK_DATA_DIR=$build/data LOGBOOK_VIDEO=sdl launch "$binary" || exit 1
import -window "$win" "$work/window.png"
[ "$(size_of "$work/window.png")" = 1280x700 ] ||
  { fail "the window is $(size_of "$work/window.png"), expected 1280x700"; exit 1; }

# The menu comes up playing the tune; a key stops it and the clock starts.
menu=("320,340=$grey" "320,20=$grey" "320,200=$blue" "190,115=$cyan")
await_screen menu-tune "the menu" "${menu[@]}"
press space
await_screen menu "the menu's clock" "${menu[@]}" "ink:$clock_digits=$blue>=50"
keep menu menu

# Item 3: the month's name; a new file of empty days.
press Right Right Return
await_screen open "the month prompt" "320,200=$grey" "320,340=$grey"
typed jan2026
press Return
await_screen menu-month "the menu with JAN2026 open" "${menu[@]}" "ink:120x12+62+9=$blue>=50"

# Item 1, day 5: a pass over the slots, Thai in slot 1 (the national layout), ASCII after
# the backquote in slot 2, Enter past the rest.
day_form=("320,5=$grey" "65,200=$grey" "320,340=$grey" "190,115=$blue")
press Left Left Return
await_screen day-prompt "the day prompt" "320,5=$green" "320,340=$green"
press 5 Return
await_screen day-empty "the empty day form" "${day_form[@]}" "blank:$slot1_text=$white"
press 1 space l semicolon y l f u Return space grave
typed "Meeting at 10"
press Return Return Return Return Return Return Return Return Return
await_screen day-typed "the day form as typed" "${day_form[@]}" \
  "ink:$slot1_text=$white>=60" "ink:$slot2_text=$white>=60"
press ctrl+c
await_screen day-prompt-2 "the day prompt after Ctrl-C" "320,5=$green" "320,340=$green"

# The same day again, read back from the file, and printed.
press 5 Return
await_screen day-form "the day form read back" "${day_form[@]}" \
  "ink:$slot1_text=$yellow>=60" "ink:$slot2_text=$yellow>=60"
keep day-form day-form
press ctrl+p
printout=$launch_dir/PRINTOUT/printout-0001
for _ in $(seq 600); do
  [ -s "$printout.png" ] && [ -s "$printout.pdf" ] && break
  sleep 0.1
done
[ -s "$printout.png" ] || fail "no $printout.png"
[ -s "$printout.pdf" ] || fail "no $printout.pdf"
await_screen day-prompt-3 "the day prompt after printing" "320,5=$green" "320,340=$green"
if [ -s "$printout.pdf" ]; then
  info=$(pdfinfo "$printout.pdf")
  grep -q '^Pages: *1$' <<<"$info" && grep -q '^Page size:.*(A4)' <<<"$info" ||
    fail "the printout is not one A4 page: $(tr '\n' '|' <<<"$info")"
fi
if [ -n "${WALKTHROUGH_SHOTS_DIR:-}" ] && [ -s "$printout.png" ]; then
  convert "$printout.png" -filter Box -resize 50% "$WALKTHROUGH_SHOTS_DIR/printout.png"
fi
press 0 Return
await_screen menu-back "the menu after the day" "${menu[@]}"

# Item 2, the browser: day 1, on to day 5 with its entries, the last day, the first
# again, and out through its closing box.
browser=("320,5=$cyan" "65,200=$cyan" "320,340=$cyan")
press Right Return
await_screen browser-first "the browser" "${browser[@]}" "320,200=$blue"
press Next Next Next Next
await_screen browser "the browser at day 5" "${browser[@]}" "ink:$slot1_text=$yellow>=60" \
  "differs:$browser_title=browser-first"
keep browser browser
press End
await_screen browser-end "the browser's last day" "${browser[@]}" "blank:$slot1_text=$yellow" \
  "differs:$browser_title=browser-first" "differs:$browser_title=browser"
press Home
await_screen browser-home "the browser's first day" "${browser[@]}" "same:$browser_title=browser-first"
press Escape
await_screen browser-done "the browser's closing box" "320,5=$cyan" "320,200=$magenta"
press Return
await_screen menu-back-2 "the menu after the browser" "${menu[@]}"

# F1: the question, two pages of help, and the box on the way out.
press F1
await_screen help-question "the help question" "320,200=$orange" "320,130=$orange" "320,340=$grey"
press Return
await_screen help "the help page" "320,200=$magenta" "320,340=$white" "5,5=$magenta"
keep help help
press Next
await_screen help-2 "the second help page" "320,200=$magenta" "320,340=$white" "differs:600x300+20+18=help"
press Escape
await_screen help-done "the help's closing box" "320,175=$grey" "100,175=$magenta"
press Return
await_screen menu-back-3 "the menu after the help" "${menu[@]}"

# Esc asks, Esc again leaves through the closing screen.
press Escape
await_screen exit "the exit question" "320,200=$orange" "320,130=$yellow" "320,340=$grey"
keep exit exit
press Escape
await_end 20
[ "$rc" = 0 ] || fail "leaving gave exit code $rc, expected 0"
# Where the printout went is the one thing the program may say there.
saved='logbook: printout saved in PRINTOUT: printout-0001.prn, .png, .pdf'
[ "$(cat "$work/err")" = "$saved" ] || fail "stderr is not just the line saying where the printout went: $(cat "$work/err")"

month=$launch_dir/JAN2026.DTA
[ "$(stat -c %s "$month" 2>/dev/null || echo none)" = $((31 * 1310)) ] ||
  fail "JAN2026.DTA is $(stat -c %s "$month" 2>/dev/null || echo missing) bytes, expected 31 x 1310"
entries=$("$build/logbook-tool" export "$month" --format csv | tr -d '\r' | tail -n +2 | cut -d, -f4-)
[ "$entries" = "$(printf '5,1,06.00,07.59,สวัสดี\n5,2,08.00,09.59,Meeting at 10')" ] ||
  fail "the month holds: $(tr '\n' '|' <<<"$entries")"

[ $failures = 0 ] && echo "walkthrough: all checks passed"
exit $((failures > 0))
