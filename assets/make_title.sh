#!/bin/sh
# Draws assets/title.png, the title picture, once; the build only needs the PNG.
# Needs ImageMagick and the Thai TLWG fonts (Debian: imagemagick fonts-thai-tlwg).
set -eu
out=${1:-$(dirname "$0")/title.png}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The sixteen EGA colours, in index order.
set -- 'rgb(0,0,0)' 'rgb(0,0,170)' 'rgb(0,170,0)' 'rgb(0,170,170)' \
       'rgb(170,0,0)' 'rgb(170,0,170)' 'rgb(170,85,0)' 'rgb(170,170,170)' \
       'rgb(85,85,85)' 'rgb(85,85,255)' 'rgb(85,255,85)' 'rgb(85,255,255)' \
       'rgb(255,85,85)' 'rgb(255,85,255)' 'rgb(255,255,85)' 'rgb(255,255,255)'
palette=""
for c in "$@"; do palette="$palette xc:$c"; done
# shellcheck disable=SC2086
convert -size 1x1 $palette +append "$tmp/palette.png"
BLUE='rgb(0,0,170)' CYAN='rgb(0,170,170)' BROWN='rgb(170,85,0)' GREY='rgb(170,170,170)'
DARK='rgb(85,85,85)' LBLUE='rgb(85,85,255)' LCYAN='rgb(85,255,255)' LRED='rgb(255,85,85)'
YELLOW='rgb(255,255,85)' WHITE='rgb(255,255,255)' RED='rgb(170,0,0)' BLACK='rgb(0,0,0)'

thai=/usr/share/fonts/truetype/tlwg/Waree-Bold.ttf
latin=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# The emblem: a clock rising behind an open book.
convert -size 216x122 "xc:$BLUE" +antialias \
  -fill "$YELLOW" -stroke "$BROWN" -draw 'circle 38,25 38,7' \
  -fill "$WHITE" -stroke "$BROWN" -draw 'circle 38,25 38,10' \
  -stroke "$DARK" \
  -draw 'line 38,11 38,13' -draw 'line 52,25 50,25' -draw 'line 24,25 26,25' \
  -draw 'point 45,13' -draw 'point 50,18' -draw 'point 31,13' -draw 'point 26,18' \
  -draw 'point 50,32' -draw 'point 26,32' \
  -stroke "$BLACK" -draw 'line 38,25 31,21' -draw 'line 38,25 46,16' \
  -stroke "$LRED" -draw 'line 38,25 43,34' \
  -fill "$RED" -stroke "$RED" -draw 'rectangle 37,24 39,26' \
  -fill "$RED" -stroke "$RED" -draw 'polygon 5,44 38,50 71,44 71,75 38,81 5,75' \
  -fill "$WHITE" -stroke "$GREY" -draw 'polygon 8,40 37,46 37,76 8,71' \
  -fill "$WHITE" -stroke "$GREY" -draw 'polygon 39,46 68,40 68,71 39,76' \
  -stroke "$DARK" -draw 'line 38,46 38,78' \
  -stroke "$LBLUE" \
  -draw 'line 12,48 33,52' -draw 'line 12,53 33,57' -draw 'line 12,58 33,62' -draw 'line 12,63 27,66' \
  -draw 'line 43,52 64,48' -draw 'line 43,57 64,53' -draw 'line 43,62 64,58' -draw 'line 43,67 56,64' \
  -fill "$YELLOW" -stroke "$YELLOW" -draw 'polygon 40,76 43,76 43,85 41,83 40,85' \
  "$tmp/art.png"

# The name, centred over the space right of the emblem (x 76 to 212).
convert "$tmp/art.png" +antialias -gravity center -stroke none -font "$thai" -pointsize 23 \
  -fill "$YELLOW" -annotate +36-37 'สมุดบันทึก' \
  -fill "$LCYAN" -annotate +36-8 'ประจำวัน' \
  "$tmp/text.png"

convert "$tmp/text.png" +antialias \
  -stroke "$CYAN" -draw 'line 12,91 203,91' \
  -fill "$YELLOW" -stroke "$YELLOW" -draw 'polygon 22,105 25,102 28,105 25,108' -draw 'polygon 188,105 191,102 194,105 191,108' \
  -fill "$WHITE" -stroke none -font "$latin" -pointsize 18 -kerning 4 -gravity north -annotate +2+96 'LOG BOOK' \
  "$tmp/picture.png"

# The picture is drawn at (208, 120) over the sunken inner panel (195, 118)-(451, 237)
# of the cyan title panel, and its last rows reach below that panel. Its edge rows
# repeat what the panel has there, so the bevels run on unbroken: the black edge of the
# top bevel, then at the bottom the black, white and black lines of the lower bevel and
# the cyan face of the outer panel.
convert "$tmp/picture.png" +antialias -gravity northwest \
  -stroke "$BLACK" -draw 'line 0,0 215,0' -draw 'line 0,115 215,115' -draw 'line 0,117 215,117' \
  -stroke "$WHITE" -draw 'line 0,116 215,116' \
  -stroke none -fill "$CYAN" -draw 'rectangle 0,118 215,121' \
  +dither -remap "$tmp/palette.png" -type Palette "png8:$out"
