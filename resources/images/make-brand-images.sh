#!/usr/bin/env bash
# Makes the two brand pictures the window shows (our own artwork; the PNGs are committed):
#   ZeredLogo.png        the app mark: a rounded "Z" in the brand gradient on the night gradient
#   BrandGradientBG.png  the backdrop of the sign-in screen and of the welcome page's dark half:
#                        brand-colour light on the night colour
# Needs ImageMagick; run once after changing it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
png=(-depth 8 -strip -define png:exclude-chunks=date,time)

# The brand diagonal: #A8F26B 0, #C9CCEF .25, #F23FC9 .55, #FFB082 .8, #D6FF6B 1, as a strip that
# is then turned 45 degrees so it runs from the top-leading to the bottom-trailing corner.
strip() { convert -size "$2"x"$1" gradient:"$3"-"$4" -rotate -90 "$tmp/$5.png"; }
strip 181 724 '#A8F26B' '#C9CCEF' s1
strip 217 724 '#C9CCEF' '#F23FC9' s2
strip 181 724 '#F23FC9' '#FFB082' s3
strip 145 724 '#FFB082' '#D6FF6B' s4
convert "$tmp/s1.png" "$tmp/s2.png" "$tmp/s3.png" "$tmp/s4.png" +append +repage \
    -rotate 45 +repage -gravity center -crop 512x512+0+0 +repage "$tmp/brand.png"

# The night gradient, top-leading #0F0A1E to bottom-trailing #1A1040.
convert -size 724x724 gradient:'#0F0A1E'-'#1A1040' -rotate -45 +repage -gravity center \
    -crop 512x512+0+0 +repage "$tmp/night.png"

# The mark: a "Z" of one rounded stroke.
convert -size 512x512 xc:black -fill none -stroke white -strokewidth 64 \
    -draw "stroke-linejoin round stroke-linecap round polyline 156,160 356,160 156,352 356,352" \
    "$tmp/z-mask.png"
convert "$tmp/brand.png" "$tmp/z-mask.png" -alpha off -compose CopyOpacity -composite "$tmp/z.png"
convert "$tmp/z.png" -channel A -evaluate multiply 0.55 +channel -blur 0x22 "$tmp/z-glow.png"
convert "$tmp/night.png" "$tmp/z-glow.png" -compose over -composite \
    "$tmp/z.png" -compose over -composite "${png[@]}" "$here/ZeredLogo.png"

# The backdrop: brand colours as broad light on the night colour, drawn small, blurred, then
# enlarged. It stays dark where text sits on it: the onboarding's welcome writes white on it
# (under a light black veil), the sign-in screen writes black on it under a white veil.
convert -size 300x200 xc:'#1E1245' \
    -fill '#A8F26B' -draw "circle 0,0 55,0" \
    -fill '#C9CCEF' -draw "circle 300,0 300,60" \
    -fill '#F23FC9' -draw "circle 255,200 255,300" \
    -fill '#FFB082' -draw "circle 20,200 20,250" \
    -fill '#5A2DB8' -draw "circle 140,90 140,150" \
    -fill '#C9CCEF' -draw "circle 150,20 150,62" \
    -blur 0x45 -resize 1200x800 "${png[@]}" "$here/BrandGradientBG.png"
