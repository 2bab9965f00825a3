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

# One picture over a checker board (dark, or light for the pictures meant for the light
# cards), scaled, at least 196 px wide and as high as its section's tallest, labelled with its file name and size.
tile() {
    local picture=$1 scale=$2 name=$3
    local size width height
    size=$(identify -format '%wx%h' "$art/$picture")
    width=$(( ${size%x*} * ${scale%\%} / 100 + 2 ))
    height=$(( ${size#*x} * ${scale%\%} / 100 + 2 ))
    convert -size "$size" tile:pattern:checkerboard -fill "$checker" -colorize 88% \
        "$art/$picture" -composite -filter Lanczos -resize "$scale" \
        -bordercolor '#39424D' -border 1 -background "$sheet_bg" -gravity center \
        -extent "$(( width > 196 ? width : 196 ))x$(( height > tile_height ? height : tile_height ))" \
        "$work/$name.png"
    labels+=(-label "$(basename "$picture") $size" "$work/$name.png")
}

# A titled row of tiles: title, scale, columns, checker colour, pictures.
section() {
    local title=$1 scale=$2 columns=$3
    checker=$4
    shift 4
    # Tiles of one height, so that montage keeps every row's labels.
    tile_height=0
    for picture in "$@"; do
        local height=$(( $(identify -format '%h' "$art/$picture") * ${scale%\%} / 100 + 2 ))
        tile_height=$(( height > tile_height ? height : tile_height ))
    done
    labels=()
    for picture in "$@"; do
        tile "$picture" "$scale" "$(echo "$picture" | tr '/.' '__')"
    done
    montage "${label_args[@]}" "${labels[@]}" -tile "${columns}x" -geometry '+10+8' "$work/tiles.png"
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
    -font DejaVu-Sans-Bold -fill white -pointsize 24 -annotate +970+690 'Enter' \
    -resize 50% "$work/window.png"
montage "${label_args[@]}" -label "main window mock-up (half size)" "$work/window.png" -geometry '+14+10' "$work/section_0.png"

# The settings dialog and an alert on the light card, a toast and the failure card, as their windows place the
# pictures (texts drawn here only to judge contrast).
text_args=(-font DejaVu-Sans -fill '#333333')
convert "$art/backgroud/setting.png" \
    "$art/button/btn_close_24.png" -geometry +486+26 -composite \
    "$art/placard/newline.png" -geometry +36+84 -composite \
    "$art/placard/newline.png" -geometry +36+251 -composite \
    "$art/button/alert_btn_cancel.png" -geometry +102+276 -composite \
    "$art/button/alert_btn_confirm.png" -geometry +270+276 -composite \
    "${text_args[@]}" -pointsize 24 -annotate +34+58 'Notice' \
    -pointsize 18 -annotate +92+170 'The game files are complete.' \
    -fill white -pointsize 18 -annotate +150+306 'Cancel' -annotate +314+306 'Confirm' "$work/alert.png"
convert "$art/backgroud/notify_bg.png" "$art/home/icon_88.png" -geometry +16+16 -composite \
    "$art/button/btn_close_28_nor.png" -geometry +418+10 -composite \
    -font DejaVu-Sans-Bold -fill white -pointsize 22 -annotate +128+54 'Installation complete' \
    -font DejaVu-Sans -fill '#FFFFFF99' -pointsize 20 -annotate +128+92 'Trevanis: Ashmoor' "$work/toast.png"
convert "$art/backgroud/error.png" "$art/button/btn_close_28_nor.png" -geometry +672+20 -composite \
    "$art/button/warn.png" -geometry +258+192 -composite \
    -font DejaVu-Sans -fill white -pointsize 24 -annotate +288+212 'Download failed' \
    -pointsize 16 -annotate +160+262 'The file download failed. Check the network.' \
    \( "$art/button/installBlueBg.png" -resize '280x48!' \) -geometry +220+360 -composite \
    -pointsize 18 -annotate +334+390 'Retry' "$work/error.png"
convert \( "$art/backgroud/setting.png" -resize '600x466!' \) \
    "$art/setting/close.png" -geometry +544+28 -composite \
    "$art/setting/setting_divide_line.png" -geometry +36+72 -composite \
    "$art/setting/setting_divide_line.png" -geometry +36+374 -composite \
    "$art/setting/item_bg.png" -geometry +52+110 -composite "$art/setting/item_bg.png" -geometry +52+160 -composite \
    "$art/setting/item_bg.png" -geometry +52+210 -composite "$art/setting/item_bg.png" -geometry +52+260 -composite \
    "$art/setting/select_btn.png" -geometry +226+160 -composite "$art/setting/gray_btn.png" -geometry +226+210 -composite \
    "$art/setting/select_btn.png" -geometry +390+210 -composite "$art/setting/arrow.png" -geometry +470+118 -composite \
    "$art/setting/priacy_bg.png" -geometry +226+260 -composite "$art/setting/priacy_bg.png" -geometry +398+260 -composite \
    "$art/setting/cancel.png" -geometry +240+396 -composite "$art/setting/confirm.png" -geometry +408+396 -composite \
    "${text_args[@]}" -font DejaVu-Sans-Bold -pointsize 24 -annotate +34+52 'Setting' -pointsize 15 \
    -annotate +52+128 'Launcher language:' -annotate +52+178 'Launch setting:' \
    -annotate +52+228 'When closed:' -annotate +52+278 'About:' -font DejaVu-Sans \
    -annotate +226+128 'English' -annotate +256+178 'Launch on startup' -annotate +256+228 'Exit' \
    -annotate +420+228 'Minimize to tray' -fill '#3884E0' -annotate +226+278 'Terms of Service' \
    -annotate +398+278 'Privacy Policy' -fill white -pointsize 16 -annotate +296+426 'Cancel' -annotate +458+426 'Confirm' \
    "$work/settings.png"
montage "${label_args[@]}" -label 'settings on setting.png (stretched)' "$work/settings.png" \
    -label 'alert on setting.png' "$work/alert.png" -label 'toast on notify_bg.png' "$work/toast.png" \
    -label 'error dialog on error.png (stretched button)' "$work/error.png" -tile 4x -geometry '+14+10' "$work/section_0b.png"

cd "$art"
dark='#20262E'
light='#E9ECEF'
section "Cards (half size)" 50% 3 "$dark" backgroud/setting.png backgroud/placard.png backgroud/error.png \
    backgroud/notify_bg.png backgroud/news_bg.png backgroud/top_bar_bg.png
section "Top bar buttons: normal, hover, pressed (x2)" 200% 6 "$dark" button/btn_repair_28_{normal,hover,press}.png \
    button/btn_setting_28_{normal,hover,press}.png button/btn_mini_28_{nor,hover,press}.png \
    button/btn_close_28_{nor,hover,press}.png
section "Round buttons: normal, hover, pressed, disabled (x2)" 200% 8 "$dark" button/btn_start_40_{nor,hover,press}.png \
    button/btn_stop_40_{nor,hover,press}.png button/btn_cancel_40_{nor,hover,press,disable}.png
section "Caption buttons" 100% 4 "$dark" button/startup_*.png button/installBlueBg.png button/disableBg.png \
    button/alert_btn_*.png button/error_bg.png setting/cancel.png setting/confirm.png
section "Marks on dark pictures (x2)" 200% 8 "$dark" button/btn_close_28_nor.png button/open_folder.png \
    button/more.png button/warn.png home/icon.png home/icon_88.png home/logo_en.png home/scroll_line.png \
    home/move_*.png home/paged.png home/unpage.png home/bg_light.png
section "Top bar strips and their white pop-ups (x2)" 200% 9 "$dark" issuetracking/*.png social/*.png
section "Marks on the light cards (x2)" 200% 10 "$light" button/btn_close_24.png setting/close.png \
    button/warn.png placard/corner.png setting/arrow*.png setting/select_btn.png setting/gray_btn.png \
    setting/priacy_bg.png setting/item_bg.png
section "Dividers on the light cards" 100% 2 "$light" placard/newline.png setting/*divide_line.png
cd - >/dev/null
convert -background "$sheet_bg" "$work"/section_*.png -append -bordercolor "$sheet_bg" -border 16 -depth 8 "$out"
echo "$out"
