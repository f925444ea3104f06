#!/usr/bin/env bash
# Regenerates the application icons from icon.svg. The results are committed;
# run this only after changing the drawing. Needs ImageMagick (convert) and
# icnsutils (png2icns).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ImageMagick's own SVG renderer draws hard edges, so render at 4x the target
# size and scale down for smooth anti-aliasing.
render() { # size output
  convert -background none -density $((72 * 4 * $1 / 256)) icon.svg \
    -resize "$1x$1" -depth 8 -strip "PNG32:$2"
}

for size in 16 32 48 64 128 256 512; do
  render "$size" "$work/$size.png"
done

cp "$work/32.png" 32x32.png
cp "$work/128.png" 128x128.png
cp "$work/256.png" 128x128@2x.png
convert "$work/16.png" "$work/32.png" "$work/48.png" "$work/64.png" "$work/128.png" "$work/256.png" icon.ico
png2icns icon.icns "$work/16.png" "$work/32.png" "$work/48.png" "$work/128.png" "$work/256.png" "$work/512.png" >/dev/null
