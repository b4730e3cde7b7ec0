#!/usr/bin/env bash
# export --format html in a real browser: headless Chromium shows the Thai shaped (marks
# stacked on their consonants, not boxes), keeps runs of typed spaces, draws the year at
# a glance, and prints the page on A4 with page numbers.
# A second run with only a typeface that lacks Thai shows what a failure looks like,
# so the checks are known to tell the two apart.
# Usage: document_browser.test.sh LOGBOOK_BINARY BUILD_DIR
# DOCUMENT_SHOTS_DIR=DIR keeps the screenshots there to look at.
set -u
tool=$(realpath "$2")/logbook-tool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
command -v chromium >/dev/null || { echo "FAIL chromium is not installed (scripts/deps test)"; exit 1; }

cd "$work" || exit 1
cat >diary.csv <<'EOF'
file,date,date_be,day,slot,from,to,text
JAN2026.DTA,2026-01-01,2569-01-01,1,1,06.00,07.59,กกกกกกกกกกกกกกกกกกกก
FEB2026.DTA,2026-02-01,2569-02-01,1,1,06.00,07.59,ก้ก้ก้ก้ก้ก้ก้ก้ก้ก้ก้ก้ก้ก้ก้ก้ก้ก้ก้ก้
MAR2026.DTA,2026-03-05,2569-03-05,5,1,06.00,07.59,ตื่นนอน ดื่มน้ำ ออกกำลังกาย
MAR2026.DTA,2026-03-05,2569-03-05,5,4,12.00,13.59,กินข้าวกลางวันกับเพื่อนที่ร้านก๋วยเตี๋ยว
APR2026.DTA,2026-04-01,2569-04-01,1,1,06.00,07.59,กกกก กกกก
MAY2026.DTA,2026-05-01,2569-05-01,1,1,06.00,07.59,กกกก            กกกก
EOF
"$tool" import diary.csv --into . >/dev/null || { echo "FAIL import"; exit 1; }
for month in JAN FEB MAR APR MAY; do
  "$tool" export "${month}2026.DTA" --format html >"$month.html" || fail "export $month"
  # The same page with only its title and days on screen: the entries then stand where
  # the ink is measured, below the day's heading.
  sed 's|</body>|<style>p.range, nav, section.year > h2, figure, section.month > h3 { display: none }\
h1 { margin-bottom: 1rem } h4 { border: 0 }</style></body>|' "$month.html" >"$month-days.html"
done

mkdir -p notthai/cache
cat >notthai/fonts.conf <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>$work/notthai/cache</cachedir></fontconfig>
EOF
[ -z "$(FONTCONFIG_FILE=$work/notthai/fonts.conf fc-list :lang=th)" ] || fail "the reference set of typefaces has Thai"

# A new profile each time, nothing fetched, no sandbox only for root (Chromium refuses
# to run as root with it).
browse() {
  local profile
  profile=$(mktemp -d -p "$work")
  local flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
               --disable-component-update --disable-sync --user-data-dir="$profile" --hide-scrollbars)
  [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
  timeout 60 chromium "${flags[@]}" "$@" >>chromium.log 2>&1
}
shot() { browse --window-size=800,600 --screenshot="$work/$2" "file://$work/$1"; }

shot JAN-days.html plain.png; shot FEB-days.html marks.png; shot MAR-days.html day.png
shot APR-days.html space.png; shot MAY-days.html spaces.png
FONTCONFIG_FILE=$work/notthai/fonts.conf shot JAN-days.html plain-boxes.png
FONTCONFIG_FILE=$work/notthai/fonts.conf shot FEB-days.html marks-boxes.png
FONTCONFIG_FILE=$work/notthai/fonts.conf shot MAR-days.html day-boxes.png
browse --window-size=800,1400 --screenshot="$work/glance.png" "file://$work/MAR.html"
for png in plain marks day space spaces plain-boxes marks-boxes day-boxes glance; do
  [ -s "$png.png" ] || { fail "no screenshot $png.png"; cat chromium.log; exit 1; }
done
[ -n "${DOCUMENT_SHOTS_DIR:-}" ] && mkdir -p "$DOCUMENT_SHOTS_DIR" && cp ./*.png "$DOCUMENT_SHOTS_DIR"

# The entry column below the day's heading holds nothing but the entries: the ink's
# width and height there.
ink() { convert "$1" -crop 650x460+140+120 +repage -fuzz 25% -trim -format '%w %h' info:; }
# Shaped, a mark above each consonant adds no width and raises the line's ink; as boxes
# or unshaped marks it does neither.
shaped() {
  local pw ph mw mh
  read -r pw ph <<<"$(ink "$1")"
  read -r mw mh <<<"$(ink "$2")"
  echo "$1: ${pw}x${ph}; $2: ${mw}x${mh}"
  [ $((mw * 100)) -ge $((pw * 95)) ] && [ $((mw * 100)) -le $((pw * 105)) ] && [ "$mh" -ge $((ph + 4)) ]
}
shaped plain.png marks.png || fail "the tone marks are not stacked on their consonants"
if shaped plain-boxes.png marks-boxes.png; then fail "the check passes without a Thai typeface too"; fi

# The diary page is not blank, and it is not what the browser draws without a Thai face.
read -r dw dh <<<"$(ink day.png)"
[ "${dw:-0}" -ge 200 ] && [ "${dh:-0}" -ge 40 ] || fail "the entries of the day are not drawn (${dw}x${dh})"
differing=$(compare -metric AE -fuzz 10% day.png day-boxes.png null: 2>&1)
[ "${differing%%.*}" -ge 2000 ] 2>/dev/null || fail "the page looks the same without a Thai typeface ($differing pixels differ)"

# Twelve spaces typed between two words stay twelve: the line is wider by far more
# than the one space of the other entry.
read -r sw _ <<<"$(ink space.png)"
read -r mw _ <<<"$(ink spaces.png)"
echo "one space: ${sw}px; twelve spaces: ${mw}px"
[ "${mw:-0}" -ge $(( ${sw:-0} + 40 )) ] || fail "runs of spaces collapse (${sw}px and ${mw}px wide)"

# The year at a glance is drawn: March's five days with an entry in the lightest green
# of a filled day, and the other days of the year in the grey of a day without one.
light=$(convert glance.png -fill black +opaque '#9be9a8' -fill white -opaque '#9be9a8' -format '%[fx:int(mean*w*h)]' info:)
grey=$(convert glance.png -fill black +opaque '#ebedf0' -fill white -opaque '#ebedf0' -format '%[fx:int(mean*w*h)]' info:)
echo "year at a glance: $light px of a filled day, $grey px of an empty one"
[ "${light:-0}" -ge 200 ] && [ "${grey:-0}" -ge 5000 ] || fail "the year at a glance is not drawn"

# The print style sheet: A4 pages with their numbers, the Thai as text.
browse --no-pdf-header-footer --print-to-pdf="$work/MAR.pdf" "file://$work/MAR.html"
pdfinfo MAR.pdf 2>/dev/null | grep -q 'Page size:.*(A4)' || fail "the printed page is not A4"
pages=$(pdfinfo MAR.pdf 2>/dev/null | awk '/^Pages:/ {print $2}')
text=$(pdftotext -raw MAR.pdf - 2>/dev/null)
for want in "หน้า 1 จาก $pages" "หน้า $pages จาก $pages" "สารบัญ" "ปี พ.ศ. 2569" "มีนาคม พ.ศ. 2569" \
            "วันพฤหัสบดีที่ 5 มีนาคม พ.ศ. 2569" "ตื่นนอน ดื่มน้ำ ออกกำลังกาย"; do
  grep -qF "$want" <<<"$text" || fail "the printed page lacks '$want'"
done

[ "$failures" -eq 0 ] && echo "ok" || exit 1
