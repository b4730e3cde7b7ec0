#!/usr/bin/env bash
# The month document on the data it is made for, each run one `logbook-tool` under
# /usr/bin/time (wall time, CPU time, peak memory):
#  - a year of months printed as one PDF: the twelve month files of 2026, every one of
#    the 365 days with all ten slots filled (Thai with marks and Latin, about 100 bytes
#    in the log book's code each): `logbook-tool print DIR --out year.pdf`;
#  - ten years (2017-2026) of a diary with about 30 500 entries of 10 to 68 cells, about
#    eight of a day's ten slots filled (made with a fixed seed, so every run prints the
#    same days), as one PDF; then how full its pages of days are: for each, how far down
#    from the running header to the page number its lowest line of text reaches
#    (pdftotext -bbox), and the median of that over the pages;
#  - the year picture alone (`logbook-tool overview`) as PNG, SVG and PDF.
# Prints every run, then the medians.
# Usage: bench/year_document.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-5}
tool=$build/logbook-tool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

median() { sort -n | sed -n "$(( (runs + 1) / 2 ))p"; }
# Runs "$@" RUNS times; prints each run and leaves the median wall time and peak in
# $wall and $peak.
measure() {
  local name=$1 walls=() peaks=()
  shift
  for run in $(seq 1 "$runs"); do
    /usr/bin/time -o time.txt -f '%e %U %S %M' "$@"
    read -r w user system p <time.txt
    echo "$name, run $run: $w s wall, $user s user, $system s system, $p KB peak"
    walls+=("$w")
    peaks+=("$p")
  done
  wall=$(printf '%s\n' "${walls[@]}" | median)
  peak=$(printf '%s\n' "${peaks[@]}" | median)
}

mkdir year ten
thai="ประชุมทีมเรื่องแผนงานปีหน้า ผู้ใหญ่บ้านมาด้วย ก๋วยเตี๋ยวเที่ยง"
{
  echo "file,date,date_be,day,slot,from,to,text"
  for month in 1 2 3 4 5 6 7 8 9 10 11 12; do
    code=$(date -d "2026-$month-01" +%b | tr a-z A-Z)
    days=$(date -d "2026-$month-01 +1 month -1 day" +%d)
    for day in $(seq 1 "$days"); do
      for slot in $(seq 1 10); do
        echo "${code}2026.DTA,2026-$(printf %02d "$month")-$(printf %02d "$day"),,${day},${slot},,,$thai day $day slot $slot"
      done
    done
  done
} >year.csv
"$tool" import year.csv --into year >/dev/null
[ "$(ls year/*.DTA | wc -l)" -eq 12 ] || { echo "the twelve month files were not made"; exit 1; }

python3 - >ten.csv <<'PY'
import datetime, random
random.seed(29)
marks = {0x0E31, *range(0x0E34, 0x0E3B), *range(0x0E47, 0x0E4F)}
def cells(text): return sum(1 for c in text if ord(c) not in marks)
words = ("ประชุม ทีม เรื่อง แผนงาน ปีหน้า ผู้ใหญ่บ้าน มาด้วย ก๋วยเตี๋ยว เที่ยง ตื่นนอน ดื่มน้ำ ออกกำลังกาย "
         "ไปตลาด ซื้อผัก ทำกับข้าว อ่านหนังสือ เขียนจดหมาย โทรหาแม่ ไปวัด ทำบุญ รดน้ำต้นไม้ ล้างรถ "
         "เดี๋ยวนี้ ที่นี่ ปู่ย่าตายาย ฝนตกหนัก อากาศดี นอนหลับ ทำงาน ส่งรายงาน ตรวจบัญชี ลูกค้า "
         "meeting at 9 call Bob bus 42 ธนาคาร ไปรษณีย์ หมอฟัน ร้านกาแฟ เพื่อนเก่า งานแต่ง").split()
print("file,date,date_be,day,slot,from,to,text")
day = datetime.date(2017, 1, 1)
while day.year <= 2026:
    for slot in range(1, 11):
        if random.random() < 0.8356:
            target, text = random.randint(10, 68), random.choice(words)
            while True:
                word = random.choice(words)
                if cells(text) + 1 + cells(word) > target: break
                text += " " + word
            print(f"{day.strftime('%b').upper()}{day.year}.DTA,{day.isoformat()},,{day.day},{slot},,,{text}")
    day += datetime.timedelta(days=1)
PY
"$tool" import ten.csv --into ten >/dev/null
entries=$(( $(wc -l <ten.csv) - 1 ))

measure "a year, 3650 entries" "$tool" print year --out year.pdf
year_wall=$wall year_peak=$peak
year_pages=$(pdfinfo year.pdf | awk '/^Pages:/ {print $2}')
measure "ten years, $entries entries" "$tool" print ten --out ten.pdf
ten_wall=$wall ten_peak=$peak
ten_pages=$(pdfinfo ten.pdf | awk '/^Pages:/ {print $2}')
pdftotext -bbox ten.pdf ten.html
# The text of a page of days lies between the running header (66.5 pt from the top of
# the page) and the page number (777.4 pt); a page of days is one with a day's heading.
fill=$(python3 - ten.html <<'PY'
import re, statistics, sys
top, bottom = 66.52, 777.37
fills = []
for page in re.split(r'<page ', open(sys.argv[1], encoding='utf-8').read())[1:]:
    words = re.findall(r'yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)<', page)
    if not any(re.match(r'วัน.+ที่ ', text) for _, _, text in words): continue
    body = [float(y1) for y0, y1, _ in words if float(y0) > top - 1 and float(y1) < bottom + 1]
    fills.append((max(body) - top) / (bottom - top))
fills.sort()
print(f"{len(fills)} pages of days: the median page {statistics.median(fills) * 100:.1f} % full, "
      f"a quarter of them less than {fills[len(fills) // 4] * 100:.1f} %")
PY
)
for format in png svg pdf; do
  measure "the year picture as $format" "$tool" overview year --out "glance.$format"
  eval "glance_$format=\$wall"
done

echo
echo "a year (365 days, 3650 entries): median $year_wall s wall, $year_peak KB peak; $year_pages pages, $(( $(stat -c %s year.pdf) / 1024 )) KB"
echo "ten years ($entries entries): median $ten_wall s wall, $ten_peak KB peak; $ten_pages pages, $(( $(stat -c %s ten.pdf) / 1024 )) KB"
echo "ten years: $fill"
echo "the year picture: median $glance_png s as PNG, $glance_svg s as SVG, $glance_pdf s as PDF"
