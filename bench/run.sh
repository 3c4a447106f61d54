#!/usr/bin/env bash
# Runs the benchmarks under Wine on a virtual display and prints their figures.
#   bench/run.sh [runs]                   start-up time, Veyra against a minimal window
#   bench/run.sh details [seconds] [N...] the Details table at a 0.5 s tick against
#                                         the floor program, with N extra processes
#                                         (default 10 s each, N = 20 and 200)
#   bench/run.sh processes [seconds] [N...] the same for the Processes tab
#   bench/run.sh performance [seconds]    one sampling tick of the Performance tab,
#                                         shown and hidden, against its floor program
#   bench/run.sh budget [options]         Veyra's own cost against the floor programs
#                                         and Wine's taskmgr, N = 0, 100, 200 and 500 idle
#                                         helpers, with the budget lines met or not
#                                         (bench/budget.py --help for the options);
#                                         then Veyra's wineserver requests by name at
#                                         each N, in a session whose server traces them
#   bench/run.sh filter [keys|tick] [...]   the search box: one keystroke's re-filtering of
#                                         500 rows, or Veyra's tick with an empty box and with
#                                         a filter (bench/filter_bench.cpp for the options)
#   bench/run.sh history [N] [E]          the process history's memory for N processes
#                                         (default 500) over the hour, E of them ended
#                                         and started anew each minute (default 0), and
#                                         the processor time of one second's sample
#   bench/run.sh soak [minutes]           churn at High speed for an hour (or minutes),
#                                         Veyra's resources printed every minute
# VEYRA_BUILD_DIR names another build folder than build/win.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ ${1:-} == soak ]]; then
    shift
    exec "$root/bench/soak.sh" "$@"
fi
mode=startup
if [[ ${1:-} == details || ${1:-} == processes || ${1:-} == performance || ${1:-} == budget ||
      ${1:-} == filter || ${1:-} == history ]]; then
    mode=$1
    shift
fi
"$root/tools/setup.sh"
b=${VEYRA_BUILD_DIR:-$root/build/win}
cmake -S "$root" -B "$b" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
w="Z:${b//\//\\}"
if [[ $mode == budget ]]; then
    cmake --build "$b" -j2 --target bench_probe >/dev/null
    # One private session (prefix copy, display, wineserver) for the whole run;
    # removing it ends every Wine process the run started.
    # The session functions expect a plain shell: with errexit a failing
    # step inside the cleanup would end it halfway and leave the display behind.
    set +eu
    unset DISPLAY
    . "$root/tools/wine-env.sh"
    trap veyra_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    veyra_start_session || exit 1
    timeout 120 wine cmd.exe /c exit >/dev/null 2>&1 </dev/null
    python3 "$root/bench/budget.py" --build "$b" "$@"
    status=$?
    if [[ " $* " == *" --no-requests "* || " $* " == *" --help "* || " $* " == *" -h "* ]]; then
        exit $status
    fi
    # The request phase runs in a session of its own, whose wineserver traces
    # every request (which slows it: the processor figures above come from the
    # untraced one). The trace goes through a filter that only counts.
    veyra_cleanup
    veyra_use_private_prefix && veyra_start_display || exit 1
    trace=$(mktemp -d)
    mkfifo "$trace/fifo"
    python3 "$root/bench/request_trace.py" "$trace/counts.json" <"$trace/fifo" &
    filter=$!
    wineserver -f -p -d2 >/dev/null 2>"$trace/fifo" </dev/null &
    VEYRA_WINESERVER_PID=$!
    export VEYRA_WINE_SESSION=1
    timeout 120 wine cmd.exe /c exit >/dev/null 2>&1 </dev/null
    python3 "$root/bench/budget.py" --build "$b" "$@" --requests \
        --trace-dump "$trace/counts.json" --trace-filter-pid "$filter"
    rstatus=$?
    veyra_cleanup
    wait "$filter" 2>/dev/null
    rm -rf "$trace"
    ((status == 0)) && status=$rstatus
    exit $status
elif [[ $mode == history ]]; then
    cmake --build "$b" -j2 --target history_bench >/dev/null
    "$root/tools/winrun" "$b/bench/history_bench.exe" "${1:-500}" "${2:-0}"
elif [[ $mode == performance ]]; then
    cmake --build "$b" -j2 --target perf_bench >/dev/null
    "$root/tools/winrun" "$b/bench/perf_bench.exe" "$w\\Veyra.exe" "$w\\bench\\floor_perf.exe" "${1:-10}"
elif [[ $mode == filter ]]; then
    cmake --build "$b" -j2 --target filter_bench >/dev/null
    if [[ ${1:-keys} == tick ]]; then
        shift
        "$root/tools/winrun" "$b/bench/filter_bench.exe" tick "$w\\Veyra.exe" \
            "$w\\tests\\helpers\\vhelper.exe" "$@"
    else
        "$root/tools/winrun" "$b/bench/filter_bench.exe" keys "${2:-500}"
    fi
elif [[ $mode == details || $mode == processes ]]; then
    cmake --build "$b" -j2 --target ${mode}_bench >/dev/null
    seconds=${1:-10}
    shift || true
    "$root/tools/winrun" "$b/bench/${mode}_bench.exe" "$w\\Veyra.exe" \
        "$w\\tests\\helpers\\vhelper.exe" "$w\\bench\\floor_snapshot.exe" "$seconds" "$@"
else
    cmake --build "$b" -j2 --target startup_bench >/dev/null
    "$root/tools/winrun" "$b/bench/startup_bench.exe" "$w\\Veyra.exe" \
        "$w\\bench\\minimal_window.exe" "${1:-10}"
fi
