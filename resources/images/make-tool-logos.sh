#!/usr/bin/env bash
# Makes the 28 tool tiles "AILogo_<name>.png" of the onboarding's tools page (128 px squares; the
# page rounds their corners). Where the npm package simple-icons (CC0, its licence is kept beside
# as LICENSE-simple-icons.md) has the tool, the tile is the tool's mark in white (black on a light
# colour) on the colour the package gives for it; every other tool gets a monogram tile of our own.
# Needs npm, ImageMagick and rsvg-convert (librsvg2-bin); run once after changing it, the PNGs are
# committed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
font="$here/../fonts/BricolageGrotesque-VariableFont_opsz,wdth,wght.ttf"
version=16.37.0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
png=(-depth 8 -strip -define png:exclude-chunks=date,time)

(cd "$tmp" && npm pack --silent "simple-icons@$version" >/dev/null && tar xzf "simple-icons-$version.tgz")
cp "$tmp/package/LICENSE.md" "$here/LICENSE-simple-icons.md"

# The package's colour for a slug, as "#RRGGBB".
brand_hex() {
    node -e 'const d = require(process.argv[1]); const i = d.find(x => x.slug === process.argv[2]);
             if (!i) process.exit(1); console.log("#" + i.hex);' \
        "$tmp/package/data/simple-icons.json" "$1"
}

# Black marks on light colours, white on the others (relative luminance above 0.6).
mark_colour() {
    local hex=${1#\#}
    local r=$((16#${hex:0:2})) g=$((16#${hex:2:2})) b=$((16#${hex:4:2}))
    if (( (2126 * r + 7152 * g + 722 * b) / 10000 > 153 )); then echo black; else echo white; fi
}

mark_tile() { # asset slug
    local hex mark
    hex=$(brand_hex "$2")
    mark=$(mark_colour "$hex")
    rsvg-convert -w 68 -h 68 "$tmp/package/icons/$2.svg" -o "$tmp/glyph.png"
    convert "$tmp/glyph.png" -fill "$mark" -colorize 100 "$tmp/glyph-tinted.png"
    convert -size 128x128 "xc:$hex" "$tmp/glyph-tinted.png" -gravity center -composite \
        "${png[@]}" "$here/AILogo_$1.png"
}

monogram_tile() { # asset letters colour
    local size=64
    (( ${#2} == 2 )) && size=54
    (( ${#2} >= 3 )) && size=42
    convert -size 128x128 "xc:$3" -font "$font" -pointsize "$size" -fill white -gravity center \
        -annotate +0+2 "$2" "${png[@]}" "$here/AILogo_$1.png"
}

mark_tile Claude claude
mark_tile Gemini googlegemini
mark_tile DeepSeek deepseek
mark_tile Perplexity perplexity
mark_tile Mistral mistralai
mark_tile Cursor cursor
mark_tile Windsurf windsurf
mark_tile Replit replit
mark_tile v0 v0
mark_tile ElevenLabs elevenlabs
mark_tile Suno suno
mark_tile SemrushAI semrush
mark_tile NotionAI notion
mark_tile Grammarly grammarly
mark_tile LoomAI loom

monogram_tile ChatGPT GPT '#0F766E'
monogram_tile Grok Gk '#27272A'
monogram_tile Copilot Co '#2563EB'
monogram_tile Bolt B '#1E3A8A'
monogram_tile Runway R '#111827'
monogram_tile Midjourney Mj '#334155'
monogram_tile KlingAI K '#0E7490'
monogram_tile CanvaAI Ca '#7C3AED'
monogram_tile Jasper J '#9333EA'
monogram_tile CopyAI C '#4338CA'
monogram_tile AdCreative Ad '#DB2777'
monogram_tile InstantlyAI In '#0284C7'
monogram_tile OtterAI Ot '#1D4ED8'
