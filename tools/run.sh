#!/usr/bin/env bash
# Builds Veyra.exe and runs it under Wine from build/run/, where its settings
# file Veyra.CFG stays from one run to the next. Arguments go to Veyra.
#
# With a DISPLAY, Veyra runs in the foreground on it. Without one, Veyra runs
# on a private Xvfb: once its window is up and drawn the screen is saved to
# build/run/screenshot.png, then Veyra is closed and Xvfb stopped; with
# VEYRA_KEEP=1 it keeps running until Ctrl-C.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

mkdir -p build/logs
if ! bash "$root/tools/setup.sh" >build/logs/setup.log 2>&1; then
    tail -n 30 build/logs/setup.log
    echo "run: setup FAILED (full log: build/logs/setup.log)" >&2
    exit 1
fi
. "$root/tools/wine-env.sh"

log=build/logs/run-build.log
echo "run: building Veyra.exe (log: $log)"
if ! {
    cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
        -DCMAKE_BUILD_TYPE=Release &&
        cmake --build build/win --target Veyra -j2
} >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "run: build FAILED (full log: $log)" >&2
    exit 1
fi

rundir=$root/build/run
mkdir -p "$rundir"
cp build/win/Veyra.exe "$rundir/"
cd "$rundir"

veyra_pid=
finish() {
    if [[ -n $veyra_pid ]]; then
        kill "$veyra_pid" 2>/dev/null
        wait "$veyra_pid" 2>/dev/null
    fi
    veyra_cleanup
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [[ -n ${DISPLAY:-} ]]; then
    veyra_use_private_prefix || exit 1
    wine ./Veyra.exe "$@"
    exit
fi

title='任务管理器'
shot=$rundir/screenshot.png

veyra_start_session || exit 1

wine ./Veyra.exe "$@" >veyra.log 2>&1 &
veyra_pid=$!

# Mapped is not drawn: an empty desktop, or a frame whose inside is still the
# desktop's colour, looks settled too. The shot is taken once the window's own
# rectangle on the screen no longer shows the desktop's colour and shows a
# picture (many colours, not a flat fill), and two shots of that rectangle
# half a second apart agree.
deadline=$((SECONDS + 30))
prev=$(mktemp --suffix=.png) && next=$(mktemp --suffix=.png) || exit 1
trap 'rm -f "$prev" "$next" "$prev.crop.png" "$next.crop.png" "$next.flat.png"; finish' EXIT
fail() {
    echo "run: $1 within 30 s (log: $rundir/veyra.log)" >&2
    if [[ -s $next ]]; then
        cp "$next" "$rundir/screenshot-failed.png"
        echo "run: the screen at the time: $rundir/screenshot-failed.png" >&2
    fi
    exit 1
}

# "ID W H X Y" of the first visible window titled $title, from X.
window_rect() {
    local id geometry X Y WIDTH HEIGHT
    for id in $(xdotool search --onlyvisible --name "$title" 2>/dev/null); do
        geometry=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null) || continue
        X= Y= WIDTH= HEIGHT=
        eval "$(grep -E '^(X|Y|WIDTH|HEIGHT)=-?[0-9]+$' <<<"$geometry")"
        if [[ -n $WIDTH && -n $HEIGHT ]] && ((WIDTH > 40 && HEIGHT > 40)); then
            echo "$id $WIDTH $HEIGHT $X $Y"
            return 0
        fi
    done
    return 1
}

# The desktop's colour in screenshot $1 of size $2 x $3: a top corner of the
# screen that the window (x $4, width $5, top $6) leaves free, else the
# middle of the left edge.
desktop_colour() {
    local cx
    for cx in 0 $(($2 - 1)); do
        if ((cx < $4 || cx >= $4 + $5 || $6 > 0)); then
            convert "$1" -format "%[pixel:p{$cx,0}]" info:
            return
        fi
    done
    convert "$1" -format "%[pixel:p{0,$(($3 / 2))}]" info:
}

window= focused= settled=
while :; do
    if ! kill -0 "$veyra_pid" 2>/dev/null; then
        wait "$veyra_pid"
        echo "run: Veyra exited ($?) before showing its window; output:" >&2
        cat veyra.log >&2
        veyra_pid=
        exit 1
    fi
    ((SECONDS < deadline)) || break
    if ! found=$(window_rect); then
        sleep 0.2
        continue
    fi
    read -r window w h x y <<<"$found"
    if [[ -z $focused ]]; then
        # No window manager gives focus under Xvfb: hand it over, so the
        # caption is drawn active and keys reach Veyra.
        xdotool windowfocus "$window" 2>/dev/null
        focused=1
    fi
    if ! import -window root "$next" 2>/dev/null; then
        sleep 0.2
        continue
    fi
    # Only the part of the window on the screen counts.
    read -r sw sh < <(identify -format '%w %h\n' "$next")
    ((x < 0)) && { w=$((w + x)); x=0; }
    ((y < 0)) && { h=$((h + y)); y=0; }
    ((x + w > sw)) && w=$((sw - x))
    ((y + h > sh)) && h=$((sh - y))
    if ((w <= 40 || h <= 40)); then
        sleep 0.2
        continue
    fi
    crop=${w}x${h}+${x}+${y}
    desktop=$(desktop_colour "$next" "$sw" "$sh" "$x" "$w" "$y")
    convert "$next" -crop "$crop" +repage "$next.crop.png" 2>/dev/null
    # Pixels of the window in the desktop's colour, and the window's colours.
    convert -size "${w}x${h}" "xc:$desktop" "$next.flat.png" 2>/dev/null
    other=$(compare -metric AE "$next.crop.png" "$next.flat.png" null: 2>&1)
    other=${other%% *}
    colours=$(identify -format '%k' "$next.crop.png" 2>/dev/null)
    if [[ $other =~ ^[0-9]+$ && $colours =~ ^[0-9]+$ && -s $prev.crop.png ]] &&
        (((w * h - other) * 50 <= w * h && colours >= 16)); then
        # Pixels that changed since the shot before: a figure that ticked is
        # some dozens, a window still being drawn thousands.
        changed=$(compare -metric AE -fuzz 2% "$prev.crop.png" "$next.crop.png" null: 2>&1)
        changed=${changed%% *}
        if [[ $changed =~ ^[0-9]+$ ]] && ((changed * 200 <= w * h)); then
            settled=1
            break
        fi
    fi
    mv "$next.crop.png" "$prev.crop.png"
    sleep 0.5
done
if [[ -z $settled ]]; then
    [[ -n $window ]] || fail "no window titled \"$title\" was mapped"
    fail "the window titled \"$title\" was mapped but never drawn"
fi
mv "$next" "$shot"
chmod 644 "$shot"
echo "run: screenshot saved to $shot"

if [[ ${VEYRA_KEEP:-} == 1 ]]; then
    echo "run: Veyra runs on DISPLAY=$DISPLAY (log: $rundir/veyra.log); Ctrl-C stops it"
    wait "$veyra_pid"
    veyra_pid=
    exit 0
fi

# Close it as a user would, so it saves its settings on the way out.
xdotool key --clearmodifiers alt+F4 2>/dev/null
deadline=$((SECONDS + 15))
while kill -0 "$veyra_pid" 2>/dev/null && ((SECONDS < deadline)); do
    sleep 0.1
done
if kill -0 "$veyra_pid" 2>/dev/null; then
    echo "run: Veyra did not close on Alt+F4; stopping it" >&2
else
    wait "$veyra_pid"
    veyra_pid=
fi
exit 0
