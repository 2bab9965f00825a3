#!/usr/bin/env bash
# Draws every embedded picture onto one PNG for review: the main window's pictures laid
# out as the window shows them, the large cards at half size, every other picture at
# twice its size over a dark checker board, each with its resource path.
# Usage: scripts/contact-sheet.sh [output.png]   (build folder: $VY_BUILD_DIR or build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VY_BUILD_DIR:-build-test}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVY_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target vy_art >/dev/null
art=$(realpath "$build/src/vy/art")
out=$(realpath -m "${1:-$build/contact-sheet.png}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sheet_bg='#1A1F26'
label_args=(-font DejaVu-Sans -pointsize 12 -fill '#E8ECF0' -background "$sheet_bg")

# One picture over a checker board, scaled, labelled with its resource path.
tile() {
    local picture=$1 scale=$2 name=$3
    local size
    size=$(identify -format '%wx%h' "$art/$picture")
    convert -size "$size" tile:pattern:checkerboard -fill '#20262E' -colorize 88% \
        "$art/$picture" -composite -filter Lanczos -resize "$scale" \
        -bordercolor '#39424D' -border 1 "$work/$name.png"
    labels+=(-label ":/vy/$picture ($size)" "$work/$name.png")
}

# A titled row of tiles.
section() {
    local title=$1 scale=$2 columns=$3
    shift 3
    labels=()
    for picture in "$@"; do
        tile "$picture" "$scale" "$(echo "$picture" | tr '/.' '__')"
    done
    montage "${label_args[@]}" "${labels[@]}" -tile "${columns}x" -geometry '+14+10' "$work/tiles.png"
    convert "$work/tiles.png" -background "$sheet_bg" -fill '#5ED8E2' -font DejaVu-Sans-Bold \
        -pointsize 18 label:"$title" +swap -gravity west -append "$work/section_$(ls "$work" | grep -c '^section_').png"
}

# The main window as its parts place the pictures (half size).
convert "$art/backgroud/home.png" "$art/backgroud/top_bar_bg.png" -geometry +0+0 -composite \
    "$art/home/icon.png" -geometry +40+15 -composite \
    "$art/home/logo_en.png" -geometry +38+73 -composite \
    \( "$art/backgroud/news_bg.png" \) -geometry +778+65 -composite \
    "$art/home/bg_light.png" -geometry +816+89 -composite \
    \( -size 454x240 gradient:'#2A4A55-#10191F' \) -geometry +778+297 -composite \
    "$art/home/move_right.png" -geometry +1168+393 -composite \
    "$art/home/paged.png" -geometry +1176+517 -composite \
    "$art/home/unpage.png" -geometry +1200+517 -composite \
    "$art/button/startup_normal.png" -geometry +778+647 -composite \
    "$art/button/btn_repair_28_normal.png" -geometry +1103+15 -composite \
    "$art/button/btn_setting_28_normal.png" -geometry +1151+15 -composite \
    "$art/button/btn_mini_28_nor.png" -geometry +1199+15 -composite \
    "$art/button/btn_close_28_hover.png" -geometry +1247+15 -composite \
    -resize 50% "$work/window.png"
montage "${label_args[@]}" -label "main window mock-up (half size)" "$work/window.png" -geometry '+14+10' "$work/section_0.png"

cd "$art"
section "Cards (half size)" 50% 3 backgroud/setting.png backgroud/placard.png backgroud/error.png \
    backgroud/notify_bg.png backgroud/news_bg.png backgroud/top_bar_bg.png
section "Top bar buttons: normal, hover, pressed (x2)" 200% 12 button/btn_*_28_*.png
section "Round buttons (x2)" 200% 10 button/btn_*_40_*.png
section "Caption buttons" 100% 4 button/startup_*.png button/installBlueBg.png button/disableBg.png \
    button/alert_btn_*.png button/error_bg.png setting/cancel.png setting/confirm.png
section "Icons and marks (x2)" 200% 8 button/btn_close_24.png setting/close.png button/open_folder.png \
    button/more.png button/warn.png home/icon.png home/icon_88.png home/logo_en.png home/scroll_line.png \
    home/move_*.png home/paged.png home/unpage.png home/bg_light.png placard/corner.png setting/arrow*.png \
    setting/select_btn.png setting/gray_btn.png
section "Strips and pop-ups (x2)" 200% 10 issuetracking/*.png social/*.png setting/priacy_bg.png \
    setting/item_bg.png
section "Dividers" 100% 2 placard/newline.png setting/*divide_line.png
cd - >/dev/null
convert -background "$sheet_bg" "$work"/section_*.png -append -bordercolor "$sheet_bg" -border 16 -depth 8 "$out"
echo "$out"
