#!/usr/bin/python3
"""How well an outside reader reads our Thai face.

Imports a page of everyday diary prose (thai_prose.txt, ten lines a day) into a month,
shows each day in the day form of a headless run, cuts out the slot lines and has
tesseract (Thai model) read them. The same lines, set with the same 28-pixel line
spacing, are read in Debian's Thai bitmap faces for comparison. Prints each face's
character error rate (spaces left out on both sides) and the letters we miss most.

  bench/thai_ocr.py BUILD_DIR [--keep DIR]

Every picture is enlarged by the same whole factor (nearest neighbour, so pixels stay
pixels) and read with one page mode; both are fixed below.
"""

import argparse
import collections
import csv
import gzip
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image, ImageOps

UPSCALE = 2
PAGE_MODE = 6  # one uniform block of text
LINE_SPACING = 28  # as the day form spaces its slots
MARGIN = 24

HERE = os.path.dirname(os.path.abspath(__file__))
FONTS = "/usr/share/fonts/X11/misc"
# The Debian faces nearest our cell (8 pixels wide, letters 9 rows tall).
ANCHORS = [
    ("etl 16 (xfonts-thai-etl)", "etl16-thai"),
    ("manop 8x16 (xfonts-thai-manop)", "thai8x16"),
    ("manop 7x18 (xfonts-thai-manop)", "thai7x18"),
    ("poonlap emacs 18 (xfonts-thai-poonlap)", "thai18_emacs"),
    ("vor 8x13 (xfonts-thai-vor)", "thai8x13"),
]


# --- PCF bitmap fonts -------------------------------------------------------------------

def read_pcf(path):
    """Glyphs of a PCF font by encoding: code -> (lsb, width, ascent, rows of bools)."""
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    assert data[:4] == b"\x01fcp"
    (count,) = struct.unpack_from("<i", data, 4)
    tables = {}
    for i in range(count):
        kind, fmt, size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
        tables[kind] = (fmt, offset)

    def table(kind):
        fmt, offset = tables[kind]
        (fmt,) = struct.unpack_from("<i", data, offset)
        order = ">" if fmt & 4 else "<"
        return fmt, offset + 4, order

    fmt, pos, o = table(1 << 2)  # metrics
    metrics = []
    if fmt & 0x100:
        (n,) = struct.unpack_from(o + "h", data, pos)
        pos += 2
        for i in range(n):
            lsb, rsb, width, asc, desc = (b - 0x80 for b in data[pos + 5 * i:pos + 5 * i + 5])
            metrics.append((lsb, rsb, width, asc, desc))
    else:
        (n,) = struct.unpack_from(o + "i", data, pos)
        pos += 4
        for i in range(n):
            metrics.append(struct.unpack_from(o + "hhhhh", data, pos + 12 * i))

    fmt, pos, o = table(1 << 3)  # bitmaps
    (n,) = struct.unpack_from(o + "i", data, pos)
    offsets = struct.unpack_from(o + "%di" % n, data, pos + 4)
    base = pos + 4 + 4 * n + 16
    pad = 1 << (fmt & 3)
    msb_bits = bool(fmt & 8)
    unit = 1 << ((fmt >> 4) & 3)
    msb_bytes = bool(fmt & 4)
    glyphs = []
    for i, (lsb, rsb, width, asc, desc) in enumerate(metrics):
        w, h = rsb - lsb, asc + desc
        stride = (w + 8 * pad - 1) // (8 * pad) * pad
        raw = bytearray(data[base + offsets[i]:base + offsets[i] + stride * h])
        if unit > 1 and msb_bytes != msb_bits:
            for k in range(0, len(raw), unit):
                raw[k:k + unit] = raw[k:k + unit][::-1]
        rows = []
        for r in range(h):
            row = []
            for c in range(w):
                byte = raw[r * stride + c // 8]
                bit = (byte >> (7 - c % 8)) & 1 if msb_bits else (byte >> (c % 8)) & 1
                row.append(bool(bit))
            rows.append(row)
        glyphs.append((lsb, width, asc, rows))

    fmt, pos, o = table(1 << 5)  # encodings
    min2, max2, min1, max1, _ = struct.unpack_from(o + "hhhhh", data, pos)
    span = max2 - min2 + 1
    n = span * (max1 - min1 + 1)
    index = struct.unpack_from(o + "%dH" % n, data, pos + 10)
    font = {}
    for k, g in enumerate(index):
        if g != 0xFFFF and min1 == 0:
            font[min2 + k] = glyphs[g]
    return font


MARKS = {0xD1, *range(0xD4, 0xDB), *range(0xE7, 0xEF)}


def set_line(font, text, image, x, baseline):
    """Draws text (TIS-620) pen by pen. A mark lands on the letter before: in the faces
    that give it no width by its own bearings, in the character-cell faces (whose marks
    are as wide as a letter) by going back one cell."""
    previous = 0
    for ch in text.encode("tis-620"):
        glyph = font.get(ch)
        if glyph is None:
            continue
        lsb, width, asc, rows = glyph
        at = x
        if ch in MARKS and width > 0:
            at, width = x - previous, 0
        elif width > 0:
            previous = width
        for r, row in enumerate(rows):
            for c, ink in enumerate(row):
                if ink:
                    px, py = at + lsb + c, baseline - asc + r
                    if 0 <= px < image.width and 0 <= py < image.height:
                        image.putpixel((px, py), 0)
        x += width


def anchor_page(font, lines):
    ascent = max(g[2] for code, g in font.items() if 0xA1 <= code <= 0xCE)
    image = Image.new("L", (8 * 80, LINE_SPACING * len(lines) + 20), 255)
    for i, line in enumerate(lines):
        set_line(font, line, image, 8, 12 + ascent + LINE_SPACING * i)
    return image


# --- our face, from the program -----------------------------------------------------------

def our_pages(build, lines, work):
    run = os.path.join(work, "run")
    os.makedirs(os.path.join(run, "shots"), exist_ok=True)
    with open(os.path.join(run, "diary.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["file", "day", "slot", "text"])
        for i, line in enumerate(lines):
            w.writerow(["JAN2026.DTA", i // 10 + 1, i % 10 + 1, line])
    with open(os.path.join(run, "TITLE6.FIG"), "wb") as f:
        f.write(bytes(13950))
    subprocess.run([os.path.join(build, "logbook-tool"), "import", "diary.csv", "--into", "."], cwd=run,
                   check=True, stdout=subprocess.DEVNULL)
    days = (len(lines) + 9) // 10
    keys = "<wait 20000><Enter>" + "".join("%d<Enter><shot day%d><Enter>" % (d, d) for d in range(1, days + 1))
    with open(os.path.join(run, "keys.txt"), "w") as f:
        f.write(keys + "0<Enter><Esc><Esc>")
    env = dict(os.environ, LOGBOOK_VIDEO="headless", LOGBOOK_KEYS="keys.txt", LOGBOOK_SHOTS="shots",
               LOGBOOK_CLOCK="2026-01-15 10:00:00")
    env.pop("LOGBOOK_DATA_DIR", None)
    subprocess.run([os.path.join(build, "logbook"), "--month", "JAN2026"], cwd=run, env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pages = []
    for d in range(1, days + 1):
        shot = Image.open(os.path.join(run, "shots", "day%d.png" % d)).convert("RGB")
        background = shot.getpixel((300, 40))
        # The slot texts start at x = 78, the first on y = 45; a line with its marks is
        # 9 rows over and 17 under that.
        top, bottom = 28 + 17 - 9, 28 * 10 + 17 + 18
        page = Image.new("L", (640 - 76, bottom - top), 255)
        for y in range(top, bottom):
            for x in range(76, 638):
                if shot.getpixel((x, y)) != background:
                    page.putpixel((x - 76, y - top), 0)
        pages.append(page)
    return pages


# --- reading and scoring ----------------------------------------------------------------

def read(image, work, name):
    big = image.resize((image.width * UPSCALE, image.height * UPSCALE), Image.NEAREST)
    framed = Image.new("L", (big.width + 2 * MARGIN, big.height + 2 * MARGIN), 255)
    framed.paste(big, (MARGIN, MARGIN))
    path = os.path.join(work, name + ".png")
    framed.save(path)
    out = subprocess.run(["tesseract", path, "-", "-l", "tha", "--psm", str(PAGE_MODE)], check=True,
                         capture_output=True, text=True).stdout
    return [l for l in out.splitlines() if l.strip()]


def alignment(ref, hyp):
    """Edit distance and the reference letters it changes, as (letter, read as) pairs."""
    n, m = len(ref), len(hyp)
    d = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n + 1):
        d[i][0] = i
    for j in range(m + 1):
        d[0][j] = j
    for i in range(1, n + 1):
        for j in range(1, m + 1):
            d[i][j] = min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1]))
    missed = []
    i, j = n, m
    while i > 0 or j > 0:
        if i > 0 and j > 0 and d[i][j] == d[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1]):
            if ref[i - 1] != hyp[j - 1]:
                missed.append((ref[i - 1], hyp[j - 1]))
            i, j = i - 1, j - 1
        elif i > 0 and d[i][j] == d[i - 1][j] + 1:
            missed.append((ref[i - 1], ""))
            i -= 1
        else:
            j -= 1
    return d[n][m], missed


def score(lines, pages_read):
    """Character error rate of the whole page read as one text without spaces."""
    ref = "".join("".join(lines).split())
    hyp = "".join("".join("".join(p) for p in pages_read).split())
    errors, missed = alignment(ref, hyp)
    return errors / len(ref), missed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--prose", default=os.path.join(HERE, "thai_prose.txt"))
    parser.add_argument("--keep", help="keep the pictures read in this folder")
    parser.add_argument("--picture", help="write the first day in every face, one under the other, to this PNG")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    lines = [l.strip() for l in open(args.prose, encoding="utf-8") if l.strip()]
    work = args.keep or tempfile.mkdtemp()
    os.makedirs(work, exist_ok=True)

    results = []
    ours = our_pages(args.build, lines, work)
    shown = [ours[0]]
    ours_read = [read(p, work, "ours-%d" % i) for i, p in enumerate(ours)]
    rate, missed = score(lines, ours_read)
    results.append(("our face", rate))
    for label, name in ANCHORS:
        font = read_pcf(os.path.join(FONTS, name + ".pcf.gz"))
        pages = [anchor_page(font, lines[k:k + 10]) for k in range(0, len(lines), 10)]
        shown.append(pages[0])
        results.append((label, score(lines, [read(p, work, "%s-%d" % (name, i)) for i, p in enumerate(pages)])[0]))

    print("tesseract %s, Thai model, %d lines, upscale %dx, page mode %d" %
          (subprocess.run(["tesseract", "--version"], capture_output=True, text=True).stdout.split()[1],
           len(lines), UPSCALE, PAGE_MODE))
    print()
    print("| face | character error rate |")
    print("|---|---|")
    for label, rate in results:
        print("| %s | %.3f |" % (label, rate))
    print()
    print("Letters of ours read wrong most (read as):")
    by_letter = collections.defaultdict(collections.Counter)
    for letter, got in missed:
        by_letter[letter][got or "nothing"] += 1
    worst = sorted(by_letter.items(), key=lambda kv: -sum(kv[1].values()))[:15]
    for letter, got in worst:
        print("  %s %3d  %s" % (letter, sum(got.values()), ", ".join("%s %d" % kv for kv in got.most_common(4))))
    if args.picture:
        # The faces in the order of the table, each page at the reader's scale.
        pages = []
        for i, p in enumerate(shown):
            if i == 0:  # the day form's frame is no text
                p = p.crop((0, 0, p.width, LINE_SPACING * min(len(lines), 10)))
            left, top, right, bottom = ImageOps.invert(p).getbbox()
            p = p.crop((0, max(top - 4, 0), 8 * 64, bottom + 4))
            pages.append(p.resize((p.width * UPSCALE, p.height * UPSCALE), Image.NEAREST))
        sheet = Image.new("L", (max(p.width for p in pages), sum(p.height + 8 for p in pages)), 160)
        y = 0
        for p in pages:
            sheet.paste(p, (0, y))
            y += p.height + 8
        sheet.save(args.picture)
    if not args.keep:
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    sys.exit(main())
