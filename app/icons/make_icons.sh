#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the program's icon, 音 in black brush strokes on beige paper, in the hicolor sizes
# (velkaro-SIZE.png) and as a scalable picture (velkaro.svg), into this folder. The files are
# committed; run this only to change them.
# Usage: app/icons/make_icons.sh [FONT, default AR PL UKai (fonts-arphic-ukai)]
#        app/icons/make_icons.sh --maskable   (the web edition's maskable icon alone, from velkaro.svg)
# Needs ImageMagick and potrace (both in setup.sh).
set -euo pipefail

icons=$(cd "$(dirname "$0")" && pwd)

# The web edition's maskable icon: the paper to every edge, the character within the middle
# circle that every mask keeps (four fifths of the width).
maskable() {
  sed 's|^  <g transform="|  <g transform="translate(307 307) scale(0.7) |' "$icons/velkaro.svg" \
    > "$icons/velkaro-maskable.svg"
}
[ "${1:-}" = --maskable ] && { maskable; exit 0; }

font=${1:-/usr/share/fonts/truetype/arphic/ukai.ttc}
[ -f "$font" ] || { echo "no such font: $font" >&2; exit 1; }

paper=ecdcb4 light=f4e8c8 dark=d4ba86 ink=15110c taper=6b5a3e

# The paper of one size: noise and a radial gradient, drawn at 512 × 512 and scaled down.
paper() {
  convert -size 512x512 "xc:#$paper" \
    -seed 3 -attenuate 0.3 +noise Multiplicative -blur 0x1.5 \
    "(" -size 512x512 "radial-gradient:#$light-#$dark" ")" -compose multiply -composite "$@"
}

# From 22 pixels up, the character drawn from the font at 512 × 512 and scaled down. Small sizes
# get thicker strokes so the character stays legible.
for size in 22 24 32 48 64 128 256; do
  paper -font "$font" -fill "#$ink" -stroke "#$ink" -strokewidth $((448 / size)) \
    -pointsize 440 -gravity center -annotate +0+12 音 \
    -resize "${size}x${size}" -strip "PNG24:$icons/velkaro-$size.png"
done

# At 16 pixels a scaled drawing is a blur: the character is drawn by hand, pixel by pixel, one
# pixel a stroke (# ink, + the lighter ink of a stroke's tapering end), 立 over 日.
sixteen=(
  "................"
  ".......#........"
  "........#+......"
  "..############+."
  ".....#....#....."
  ".....+#..#+....."
  "......#..#......"
  ".##############+"
  "................"
  "...##########..."
  "...#........#..."
  "...##########..."
  "...#........#..."
  "...#........#..."
  "...##########..."
  "................"
)
draw=()
for y in "${!sixteen[@]}"; do
  row=${sixteen[$y]}
  for ((x = 0; x < 16; ++x)); do
    case ${row:x:1} in
      "#") draw+=(-fill "#$ink" -draw "point $x,$y") ;;
      "+") draw+=(-fill "#$taper" -draw "point $x,$y") ;;
    esac
  done
done
paper -resize 16x16 "${draw[@]}" -strip "PNG24:$icons/velkaro-16.png"

# The scalable picture: the character traced from a 2048 × 2048 drawing (four times the size
# above, so the same place and stroke), over the paper's gradient.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 2048x2048 xc:white -font "$font" -fill black -stroke black -strokewidth 4 \
  -pointsize 1760 -gravity center -annotate +0+48 音 -threshold 50% "$work/glyph.pbm"
potrace --svg --flat --turdsize 8 --alphamax 1.0 --opttolerance 0.2 --resolution 72 \
  --output "$work/glyph.svg" "$work/glyph.pbm"
# potrace's one path, and the transform that maps its coordinates onto the 2048 × 2048 page.
transform=$(grep -o 'transform="[^"]*"' "$work/glyph.svg" | head -n 1)
path=$(tr '\n' ' ' < "$work/glyph.svg" | grep -o '<path d="[^"]*"' | sed 's/^<path d="//; s/"$//')
# The multiply of the gradient's ends with the paper, as in the bitmaps, whose gradient reaches
# the corners.
mix() {
  local a=$1 b=$2 out="" i
  for i in 0 2 4; do
    out+=$(printf '%02x' $(( 16#${a:i:2} * 16#${b:i:2} / 255 )))
  done
  echo "$out"
}
cat > "$icons/velkaro.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 2048 2048">
  <defs>
    <radialGradient id="paper" cx="50%" cy="50%" r="71%">
      <stop offset="0" stop-color="#$(mix $light $paper)"/>
      <stop offset="1" stop-color="#$(mix $dark $paper)"/>
    </radialGradient>
  </defs>
  <rect width="2048" height="2048" fill="url(#paper)"/>
  <g $transform fill="#$ink" stroke="none">
    <path d="$path"/>
  </g>
</svg>
SVG
maskable
echo "wrote $icons/velkaro-{16,22,24,32,48,64,128,256}.png, $icons/velkaro.svg and $icons/velkaro-maskable.svg"
