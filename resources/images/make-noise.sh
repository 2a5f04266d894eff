#!/usr/bin/env bash
# Makes Noise.png, the grain drawn over the page background (multiplied in at 6 %).
# Independent random pixels tile without seams; the fixed seed keeps the file reproducible.
# Needs ImageMagick; run once, the PNG is committed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
convert -seed 20240517 -size 128x128 xc:gray50 +noise Random \
    -colorspace Gray +level 35%,100% -depth 8 -strip \
    -define png:color-type=0 -define png:exclude-chunks=date,time \
    "$here/Noise.png"
