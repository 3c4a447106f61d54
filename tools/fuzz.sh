#!/usr/bin/env bash
# Builds the fuzz targets (build/fuzz, clang with libFuzzer, ASan and UBSan)
# and runs each one in turn for SECONDS (default 600) on a copy of its seed
# corpus. The grown corpus, the logs and any finding stay in
# build/fuzz/runs/<target>/; copy a finding into tests/fuzz/corpus/<target>/
# with its fix and a unit test.
#   tools/fuzz.sh [SECONDS] [TARGET...]
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-600}
shift || true

CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEYRA_FUZZ=ON \
    >/dev/null || exit 1
cmake --build build/fuzz -j2 >build/fuzz/build.log 2>&1 || {
    tail -n 40 build/fuzz/build.log
    exit 1
}

targets=("$@")
if ((${#targets[@]} == 0)); then
    for source in tests/fuzz/*_fuzz.cpp; do
        name=$(basename "$source" .cpp)
        targets+=("${name%_fuzz}")
    done
fi

failed=()
for short in "${targets[@]}"; do
    exe=build/fuzz/tests/fuzz/${short}_fuzz
    corpus=tests/fuzz/corpus/$short
    [[ -d tests/fuzz/corpus/${short}_fuzz ]] && corpus=tests/fuzz/corpus/${short}_fuzz
    out=build/fuzz/runs/$short
    rm -rf "$out"
    echo "== $short: ${seconds}s"
    start=$(date +%s)
    if tests/fuzz/run_fuzz.sh "$exe" "$corpus" "$seconds" "$out"; then
        echo "   $(($(date +%s) - start))s, no finding"
    else
        echo "   FINDING: see $out/findings"
        failed+=("$short")
    fi
done
if ((${#failed[@]})); then
    echo "fuzz: findings in: ${failed[*]}"
    exit 1
fi
