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

# The first window of a freshly started prefix can take several seconds.
window=
deadline=$((SECONDS + 60))
while [[ -z $window ]] && ((SECONDS < deadline)); do
    if ! kill -0 "$veyra_pid" 2>/dev/null; then
        wait "$veyra_pid"
        echo "run: Veyra exited ($?) before showing its window; output:" >&2
        cat veyra.log >&2
        veyra_pid=
        exit 1
    fi
    window=$(xdotool search --name "$title" 2>/dev/null | head -n 1)
    [[ -n $window ]] || sleep 0.2
done
if [[ -z $window ]]; then
    echo "run: no window titled \"$title\" within 60 s" >&2
    exit 1
fi

# No window manager gives focus under Xvfb: hand it over, so the caption is
# drawn active and keys reach Veyra.
xdotool windowfocus "$window" 2>/dev/null

# Mapped is not painted: take screenshots until two in a row are the same.
prev=$(mktemp --suffix=.png) && next=$(mktemp --suffix=.png) || exit 1
import -window root "$prev"
deadline=$((SECONDS + 15))
while ((SECONDS < deadline)); do
    sleep 0.5
    import -window root "$next"
    compare -metric AE "$prev" "$next" null: 2>/dev/null && break
    mv "$next" "$prev"
done
mv "$next" "$shot"
chmod 644 "$shot"
rm -f "$prev"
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
