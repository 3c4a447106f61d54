#!/usr/bin/env bash
# The soak: Veyra in full mode at High speed over every tab in turn while helper
# processes start and end a few times a second, for MINUTES (default 60). Its
# handle, GDI and USER object counts and private bytes are printed every minute
# and compared at the end (the churn test's allowed drift).
#   bench/soak.sh [MINUTES]        (or: bench/run.sh soak [MINUTES])
# Veyra's handles are also printed by object type every minute (processes and
# threads split into live and ended). VEYRA_BUILD_DIR names another build folder
# than build/win. The test's output is kept in <build>/soak.log, the figures with
# the load average in <build>/soak-figures.log.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-60}
"$root/tools/setup.sh" >/dev/null || exit 1
b=${VEYRA_BUILD_DIR:-$root/build/win}
cmake -S "$root" -B "$b" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build "$b" -j2 --target veyra_ui_tests >/dev/null || exit 1

cd "$root"
. tools/wine-env.sh
log=$b/soak.log
wine_pid=
finish() {
    [[ -n $wine_pid ]] && kill "$wine_pid" 2>/dev/null
    veyra_cleanup
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
veyra_start_session || exit 1
timeout 120 wine cmd.exe /c exit >/dev/null 2>&1 </dev/null

echo "soak: $minutes minutes, figures in ${log#"$root"/}"
# Wine's services inherit the program's output and outlive it: a file, not a pipe.
: >"$log"
VEYRA_SOAK_MINUTES=$minutes wine "$b/tests/ui/veyra_ui_tests.exe" \
    --gtest_filter=Churn.Soak >"$log" 2>&1 </dev/null &
wine_pid=$!
# Each minute's figures with the load average beside them (the machine may be shared), also kept
# in soak-figures.log.
tail -n +1 -f --pid="$wine_pid" "$log" |
    grep --line-buffered -E '^(minute|handles|named|    [+-]|end|peak|slow|\[ +(OK|FAILED|SKIPPED)|.*Failure)' |
    while IFS= read -r line; do
        [[ $line == minute* ]] && line+=", load $(cut -d' ' -f1-3 /proc/loadavg)"
        printf '%s\n' "$line"
    done | tee "$b/soak-figures.log"
wait "$wine_pid"
status=$?
wine_pid=
exit "$status"
