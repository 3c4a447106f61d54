#!/usr/bin/env bash
# Builds and tests both sides of Veyra:
#   native   the pure code and its unit tests, with ASan and UBSan (build/native)
#   windows  Veyra.exe and the tests that run under Wine on Xvfb (build/win)
#   clang    the whole Windows tree built again with clang (build/clang)
#   fuzz     the parsers' fuzz targets, a few seconds each (build/fuzz)
# Build output goes to build/logs/; its tail is printed when a build fails.
# Exits non-zero and names the failed layers when anything failed.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

logs=$root/build/logs
mkdir -p "$logs"
failed=()

echo "== setup (log: build/logs/setup.log)"
if ! bash "$root/tools/setup.sh" >"$logs/setup.log" 2>&1; then
    tail -n 30 "$logs/setup.log"
    echo "test: FAILED: setup"
    exit 1
fi

. "$root/tools/wine-env.sh"
. "$root/tools/wine-slots.sh"
trap 'veyra_cleanup_slots; veyra_cleanup' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Processors this run may use (taskset and cgroup limits included).
jobs=$(nproc 2>/dev/null || echo 2)
((jobs >= 1)) || jobs=1
# Windows tests side by side, one Wine session each. A test keeps several
# processes busy at once (the test, Veyra, the wineserver, Xvfb, the desktop),
# and tests that click and wait miss their moment on a machine with fewer
# processors than that: one session per two processors (one alone on two) keeps
# each test's share of the machine near what it has when they run one by one.
# VEYRA_TEST_SLOTS overrides.
slots=${VEYRA_TEST_SLOTS:-$((jobs / 2 > 1 ? jobs / 2 : 1))}

# build NAME BUILD_DIR [cmake configure args...]
build() {
    local name=$1 dir=$2 log=$logs/$1-build.log
    shift 2
    echo "== $name: building (log: ${log#"$root"/})"
    if ! { cmake -S . -B "$dir" "$@" && cmake --build "$dir" -j"$jobs"; } >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "== $name: build FAILED (full log: ${log#"$root"/})"
        failed+=("$name build")
        return 1
    fi
}

# run_tests NAME BUILD_DIR [ctest args...]
run_tests() {
    local name=$1 dir=$2
    shift 2
    echo "== $name: testing"
    # A layer whose tests all vanished has not passed.
    ctest --test-dir "$dir" --output-on-failure --no-tests=error "$@" ||
        failed+=("$name tests")
}

# The end-to-end tests drive Veyra with real input on a shared display, through
# Wine's taskbar and window manager, on a machine other jobs load too: a click
# can land before the window under it has settled. When only such tests failed,
# each runs once more, alone, and the run names them; any other failure, or a
# second failure of the same test, fails the layer.
retry_ui_failures() {
    local dir=$1 list=$1/Testing/Temporary/LastTestsFailed.log name
    [[ -s $list ]] || return 1
    local ui
    ui=$(ctest --test-dir "$dir" -N -L '^ui$' | sed -n 's/^ *Test *#[0-9]*: //p')
    local names=()
    while IFS=: read -r _ name; do
        grep -qxF -- "$name" <<<"$ui" || return 1
        names+=("$name")
    done <"$list"
    ((${#names[@]} <= 3)) || return 1
    echo "== windows: trying again, once: ${names[*]}"
    ctest --test-dir "$dir" --output-on-failure --rerun-failed || return 1
    echo "== windows: passed on the second try: ${names[*]}"
}

if build native build/native -DCMAKE_BUILD_TYPE=Debug; then
    run_tests native build/native -j"$jobs"
fi

if build windows build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=Release; then
    echo "== windows: preparing $slots Wine sessions"
    # Each session is a private prefix copy, a display and a persistent
    # wineserver; tools/winrun takes a free one for every test. Tests that
    # measure time or load are marked RUN_SERIAL and run with the machine to
    # themselves.
    if veyra_start_slots "$slots" "$root/build/win/slots"; then
        echo "== windows: testing, $slots at a time"
        if ! ctest --test-dir build/win --output-on-failure --no-tests=error -j"$slots"; then
            retry_ui_failures build/win || failed+=("windows tests")
        fi
    else
        failed+=("windows Wine setup")
    fi
    veyra_cleanup_slots
fi

# The same tree with clang: it must build, warning-free, with a second
# compiler. Its programs are the GCC ones over again, so no second test run.
build clang build/clang -DCMAKE_TOOLCHAIN_FILE=cmake/clang-mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=Release

# The fuzz targets of the pure parsers, a few seconds each (clang with
# libFuzzer; tools/fuzz.sh runs them for longer). Skipped without clang.
if command -v clang++ >/dev/null 2>&1; then
    if CC=clang CXX=clang++ build fuzz build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEYRA_FUZZ=ON; then
        run_tests fuzz build/fuzz -j"$jobs"
    fi
else
    echo "== fuzz: skipped (no clang++)"
fi

if ((${#failed[@]})); then
    list=$(printf '%s, ' "${failed[@]}")
    echo "test: FAILED: ${list%, }"
    exit 1
fi
