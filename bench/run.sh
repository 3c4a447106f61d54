#!/usr/bin/env bash
# Runs the benchmarks under Wine on a virtual display and prints their figures.
#   bench/run.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
cmake -S "$root" -B "$root/build/win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/win" -j2 --target startup_bench >/dev/null
b="$root/build/win"
"$root/tools/winrun" "$b/bench/startup_bench.exe" "Z:${b//\//\\}\\Veyra.exe" \
    "Z:${b//\//\\}\\bench\\minimal_window.exe" "${1:-10}"
